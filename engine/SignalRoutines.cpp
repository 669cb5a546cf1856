// Kept on purpose off the plug-in's processing path: the engine's signal toolkit, tested on its own.

#include "engine/SignalRoutines.h"

#include "engine/Units.h"

#include <cmath>
#include <functional>
#include <utility>

namespace
{
constexpr double kTwoPi = 2.0 * kPi;

// I0(z) = Σ ((z/2)^k / k!)², summed until a term falls below 1e-21 of the sum. The loop condition
// is the negation of "term < sum·1e-21" written so that a NaN argument (n = 1 windows) ends the
// series at once instead of never satisfying the stopping rule.
double BesselI0(double z)
{
  const double half = 0.5 * z;
  double term = 1.0;
  double sum = 1.0;
  double k = 0.0;
  do
  {
    k += 1.0;
    const double r = half / k;
    term = term * (r * r);
    sum = sum + term;
  } while (term >= sum * 1e-21);
  return sum;
}

double KaiserBeta(EWindowType kind)
{
  switch (kind)
  {
  case kWindowKaiser4:
    return 4.0;
  case kWindowKaiser5:
    return 5.0;
  case kWindowKaiser6:
    return 6.0;
  default:
    return 8.0;
  }
}

bool IsPowerOfTwo(int32_t n)
{
  return n > 0 && (n & (n - 1)) == 0;
}

// One pair at a time, read whole before either result is written, so that in-place and overlapping
// conversions stay exact.
template <typename Convert>
void ConvertPairs(const double* src, int32_t srcOffset, double* dst, int32_t dstOffset, int32_t count,
                  Convert convert)
{
  const int32_t pairs = count / 2;
  if (pairs < 1)
    return;
  const double* from = src + srcOffset;
  double* to = dst + dstOffset;
  // std::less gives a total order over pointers, also for pointers into different arrays.
  const bool backwards = std::less<const double*>()(from, to);
  for (int32_t p = 0; p < pairs; ++p)
  {
    const int32_t k = 2 * (backwards ? pairs - 1 - p : p);
    const double a = from[k];
    const double b = from[k + 1];
    double x, y;
    convert(a, b, x, y);
    to[k] = x;
    to[k + 1] = y;
  }
}
} // namespace

double Sinc(double x)
{
  if (std::fabs(x) < 1e-14)
    return 1.0;
  return std::sin(x) / x;
}

double* MakeWindow(int32_t n, EWindowType kind, int32_t normalize)
{
  if (n < 0)
    return nullptr;
  if (kind < kWindowBlackman || kind > kWindowBlackmanHarris7)
    kind = kWindowHamming;

  double* w = new double[n];
  const double span = static_cast<double>(n - 1);
  const bool kaiser = kind >= kWindowKaiser4 && kind <= kWindowKaiser8;
  const double beta = kaiser ? KaiserBeta(kind) : 0.0;
  const double i0Beta = kaiser ? BesselI0(beta) : 1.0;
  const int32_t centre = n / 2;

  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i)
  {
    const double t = static_cast<double>(i) * kTwoPi / span;
    double v = 0.0;
    switch (kind)
    {
    case kWindowBlackman:
      v = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
      break;
    case kWindowKaiser4:
    case kWindowKaiser5:
    case kWindowKaiser6:
    case kWindowKaiser8:
    {
      const double x = static_cast<double>(i - centre) / span;
      v = BesselI0(beta * std::sqrt(1.0 - x * x)) / i0Beta;
      break;
    }
    case kWindowRectangular:
      v = 1.0;
      break;
    case kWindowHann:
      v = 0.5 - 0.5 * std::cos(t);
      break;
    case kWindowBartlett:
      v = 1.0 - 2.0 * std::fabs(static_cast<double>(i) - span / 2.0) / span;
      break;
    case kWindowBlackmanHarris:
      v = 0.358750287312166 - 0.4882901074726 * std::cos(t) + 0.141279712970519 * std::cos(2.0 * t) -
          0.011679892244715 * std::cos(3.0 * t);
      break;
    case kWindowFlatTop:
      v = 1.0 - 1.93 * std::cos(t) + 1.29 * std::cos(2.0 * t) - 0.388 * std::cos(3.0 * t) +
          0.028 * std::cos(4.0 * t);
      break;
    case kWindowHannSquared:
    {
      const double h = 0.5 - 0.5 * std::cos(t);
      v = h * h;
      break;
    }
    case kWindowSinc:
      v = Sinc((static_cast<double>(i) - 0.5 * static_cast<double>(n)) / kPi * 0.25);
      break;
    case kWindowBlackmanHarris7:
      v = 0.2712203605850388 - 0.4334446123274422 * std::cos(t) + 0.2180041228929303 * std::cos(2.0 * t) -
          0.06578534329560609 * std::cos(3.0 * t) + 0.01076186730534183 * std::cos(4.0 * t) -
          0.0007700127105808265 * std::cos(5.0 * t) + 1.368088305992921e-5 * std::cos(6.0 * t);
      break;
    default:
      v = 0.53836 - 0.46164 * std::cos(t);
      break;
    }
    w[i] = v;
    sum += v;
  }

  if (normalize != 0 && n >= 1)
  {
    const double scale = 1.0 / sum;
    for (int32_t i = 0; i < n; ++i)
      w[i] *= scale;
  }
  return w;
}

bool ComplexFFT(double* data, int32_t n, int32_t sign)
{
  if (!IsPowerOfTwo(n))
    return false;

  // Positions below are counted from 1, as in the classic formulation; d(p) is data[p - 1]. They run
  // to 2n, which for the largest power of two of n no longer fits in 32 bits.
  const int64_t nn = 2 * static_cast<int64_t>(n);
  auto d = [data](int64_t p) -> double& { return data[p - 1]; };

  // Bit reversal: j runs through the bit-reversed counterparts of i, one pair (two positions) at a
  // time; each exchange happens once, from the lower position.
  int64_t j = 1;
  for (int64_t i = 1; i < nn; i += 2)
  {
    if (j > i)
    {
      std::swap(d(j), d(i));
      std::swap(d(j + 1), d(i + 1));
    }
    int64_t m = n;
    while (m >= 2 && j > m)
    {
      j -= m;
      m /= 2;
    }
    j += m;
  }

  // Danielson-Lanczos butterflies. The twiddle w = e^(iθm) advances by the recurrence
  // w' = w + w·(wpr + i·wpi) with wpr = cos θ − 1 = −2 sin²(θ/2), which keeps its accuracy for small
  // θ where cos θ − 1 computed directly would cancel.
  int64_t mmax = 2;
  while (nn > mmax)
  {
    const int64_t step = 2 * mmax;
    const double theta = static_cast<double>(sign) * kTwoPi / static_cast<double>(mmax);
    const double wt = std::sin(0.5 * theta);
    const double wpr = -2.0 * wt * wt;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (int64_t m = 1; m < mmax; m += 2)
    {
      for (int64_t i = m; i <= nn; i += step)
      {
        const int64_t k = i + mmax;
        const double tr = wr * d(k) - wi * d(k + 1);
        const double ti = wr * d(k + 1) + wi * d(k);
        d(k) = d(i) - tr;
        d(k + 1) = d(i + 1) - ti;
        d(i) += tr;
        d(i + 1) += ti;
      }
      const double wrOld = wr;
      wr = wr + wpr * wr - wpi * wi;
      wi = wi + wpr * wi + wpi * wrOld;
    }
    mmax = step;
  }

  if (sign == -1)
  {
    const double scale = 1.0 / static_cast<double>(n);
    for (int64_t i = 0; i < nn; ++i)
      data[i] *= scale;
  }
  return true;
}

bool RealFFT(double* data, int32_t n, int32_t sign)
{
  if (n < 2 || !IsPowerOfTwo(n))
    return false;

  // The n real values are transformed as h complex values z = even + i·odd; the two half spectra
  // are then separated with the conjugate-symmetric split X[k] = E[k] + e^(2πik/n)·O[k].
  const int32_t h = n / 2;
  const double theta = static_cast<double>(sign) * kPi / static_cast<double>(h);
  const double wt = std::sin(0.5 * theta);
  const double wpr = -2.0 * wt * wt;
  const double wpi = std::sin(theta);
  const double c2 = -0.5 * static_cast<double>(sign);

  if (sign == 1)
    ComplexFFT(data, h, 1);

  if (n >= 6)
  {
    double wr = 1.0 + wpr;
    double wi = wpi;
    for (int32_t p = 2; p < h; p += 2)
    {
      const int32_t q = n - p;
      const double h1r = 0.5 * (data[p] + data[q]);
      const double h1i = 0.5 * (data[p + 1] - data[q + 1]);
      const double h2r = -c2 * (data[p + 1] + data[q + 1]);
      const double h2i = c2 * (data[p] - data[q]);
      data[p] = h1r + wr * h2r - wi * h2i;
      data[p + 1] = h1i + wr * h2i + wi * h2r;
      data[q] = h1r - wr * h2r + wi * h2i;
      data[q + 1] = -h1i + wr * h2i + wi * h2r;
      const double wrOld = wr;
      wr = wr + wpr * wr - wpi * wi;
      wi = wi + wpr * wi + wpi * wrOld;
    }
  }

  if (sign == 1)
  {
    // Bin 0 and bin n/2 are both real; the half-size transform delivers them packed as E[0] ± O[0].
    const double d0 = data[0];
    const double d1 = data[1];
    data[0] = d0 + d1;
    data[n] = d0 - d1;
    data[1] = 0.0;
    data[n + 1] = 0.0;
  }
  else if (sign == -1)
  {
    const double d0 = data[0];
    const double dn = data[n];
    data[0] = 0.5 * (d0 + dn);
    data[1] = 0.5 * (d0 - dn);
    data[n] = 0.0;
    data[n + 1] = 0.0;
    ComplexFFT(data, h, -1);
  }
  return true;
}

void RectToPolar(const double* src, int32_t srcOffset, double* dst, int32_t dstOffset, int32_t count)
{
  ConvertPairs(src, srcOffset, dst, dstOffset, count,
               [](double re, double im, double& mag, double& phase)
               {
                 mag = std::sqrt(re * re + im * im);
                 phase = std::atan2(im, re);
               });
}

void PolarToRect(const double* src, int32_t srcOffset, double* dst, int32_t dstOffset, int32_t count)
{
  ConvertPairs(src, srcOffset, dst, dstOffset, count,
               [](double mag, double phase, double& re, double& im)
               {
                 re = mag * std::cos(phase);
                 im = mag * std::sin(phase);
               });
}
