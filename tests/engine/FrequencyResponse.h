#pragma once

// Frequency responses computed from designed coefficients, a straightforward reference evaluation
// of a section, and a small FFT, for the filter tests.

#include "engine/Biquad.h"
#include "engine/LinkwitzRileyFilter.h"
#include "engine/Units.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace talvo_test
{

using Complex = std::complex<double>;

// The bit pattern of a double: bit-identity tests compare these, not values (NaN, -0).
inline uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Normalised angular frequency of f Hz at sample rate fs.
inline double Omega(double f, double fs)
{
  return 2.0 * kPi * f / fs;
}

// H(e^jω) = (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²) of one section's coefficients.
inline Complex SectionResponse(const IBiquad& b, double w)
{
  const Complex z1 = std::polar(1.0, -w);
  const Complex z2 = z1 * z1;
  const double* c = b.mCoeffs;
  return (c[kB0] + c[kB1] * z1 + c[kB2] * z2) / (1.0 + c[kA1] * z1 + c[kA2] * z2);
}

// Number of sections ILinkwitzRileyFilter::Process runs for a slope index.
inline int RunSections(int32_t slopeIndex)
{
  return 2 * (std::min(std::max(slopeIndex, int32_t(0)), int32_t(7)) + 1);
}

// The cascade of the sections a slope index runs.
inline Complex FilterResponse(const ILinkwitzRileyFilter& f, int32_t slopeIndex, double w)
{
  Complex h = 1.0;
  for (int i = 0; i < RunSections(slopeIndex); ++i)
    h *= SectionResponse(f.mSections[i], w);
  return h;
}

// The straightforward evaluation of the section's formula, written independently of IBiquad::Process:
// y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, summed in that order, plus the offsets; kBiquadLowPass2x and
// kBiquadFirstOrderLowPass2x run twice per sample.
struct ReferenceSection
{
  double c[6] = {};
  uint32_t type = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Takes the coefficients, type and state of a section.
  static ReferenceSection Of(const IBiquad& b)
  {
    ReferenceSection r;
    for (int i = 0; i < 6; ++i)
      r.c[i] = b.mCoeffs[i];
    r.type = b.mType;
    r.x1 = b.mX1;
    r.x2 = b.mX2;
    r.y1 = b.mY1;
    r.y2 = b.mY2;
    return r;
  }

  double Step(double x)
  {
    double y = c[kB0] * x;
    y = y + c[kB1] * x1;
    y = y + c[kB2] * x2;
    y = y - c[kA1] * y1;
    y = y - c[kA2] * y2;
    y = y + 1e-24;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  double Process(double input)
  {
    const double x = input + 1e-24;
    const double y = Step(x);
    if (type == 12)
    {
      Step(1e-24);
      return 2.0 * y;
    }
    if (type == 15)
      return Step(x);
    return y;
  }
};

inline double Db(double magnitude)
{
  return 20.0 * std::log10(magnitude);
}

// In-place iterative radix-2 FFT (forward, no scaling); the size must be a power of two. The twiddle
// factors are computed directly for each index (no recurrence), so the error stays near machine
// precision also for long transforms.
inline void Fft(std::vector<Complex>& a)
{
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i)
  {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(a[i], a[j]);
  }
  std::vector<Complex> twiddle(n / 2);
  for (size_t k = 0; k < n / 2; ++k)
    twiddle[k] = std::polar(1.0, -2.0 * kPi * static_cast<double>(k) / static_cast<double>(n));
  for (size_t len = 2; len <= n; len <<= 1)
  {
    const size_t stride = n / len;
    for (size_t i = 0; i < n; i += len)
    {
      for (size_t k = 0; k < len / 2; ++k)
      {
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * twiddle[k * stride];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Spectrum of a real signal (all n bins).
inline std::vector<Complex> Spectrum(const std::vector<double>& x)
{
  std::vector<Complex> a(x.begin(), x.end());
  Fft(a);
  return a;
}

} // namespace talvo_test
