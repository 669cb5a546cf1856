// Kept on purpose: the crossover runs the low- and high-pass types; the other types are tested alike.

#include "engine/Biquad.h"

#include "engine/BiquadPassDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace talvo_biquad;

// ---------------------------------------------------------------------------------------------------
// kNyquistQCorrection
//
// Ten rows of the table are given (k: multiplier):
//   0: 0.951, 1000: 0.953, 2000: 0.959, 4000: 0.974, 8000: 1.023, 11015: 1.077, 15000: 1.191,
//   20000: 1.54, 22000: 1.877, 22040: 1.886
// and the entries between them follow a nondecreasing curve through them. The curve is a monotone piecewise
// cubic Hermite interpolation of these ten points over k (Fritsch and Carlson; the tangents as in Moler's
// "pchip": at an inner row the weighted harmonic mean of the slopes of the two neighbouring segments, (w1 +
// w2) / (w1/d_left + w2/d_right) with w1 = 2h_right + h_left and w2 = h_right + 2h_left, and at the two end
// rows the slope of the end segment). The rows rise strictly, so every tangent is positive and within three
// times the slopes of its segments, which keeps each cubic piece nondecreasing. The interpolated value at
// each k is rounded to three decimals (m / 1000 for the nearest integer m; rounding keeps the order, and at
// the rows it gives the row value exactly), and a running maximum guards the order against rounding noise in
// the last bit.
//
// The first value of entry k is (k + 10) / 44100 rounded to six decimals (m / 10^6 with m the
// integer nearest to (k + 10) × 10^6 / 44100, computed in integers).
//
// The table (22041 × 16 bytes) is built once, on first use, inside a function-local static
// initialisation, which C++11 makes thread-safe; it lives in static storage (no heap, no big stack
// frame).

namespace
{

struct INyquistRow
{
  int k;
  int milli; // multiplier × 1000
};

constexpr INyquistRow kNyquistRows[] = {{0, 951},      {1000, 953},   {2000, 959},   {4000, 974},
                                        {8000, 1023},  {11015, 1077}, {15000, 1191}, {20000, 1540},
                                        {22000, 1877}, {22040, 1886}};
constexpr int kNumNyquistRows = sizeof(kNyquistRows) / sizeof(kNyquistRows[0]);

static_assert(kNyquistRows[kNumNyquistRows - 1].k == kNyquistQCorrectionSize - 1, "rows span the table");

void BuildNyquistQCorrection(INyquistQEntry* table)
{
  double x[kNumNyquistRows], y[kNumNyquistRows], h[kNumNyquistRows - 1], d[kNumNyquistRows - 1];
  double m[kNumNyquistRows];
  for (int i = 0; i < kNumNyquistRows; ++i)
  {
    x[i] = kNyquistRows[i].k;
    y[i] = kNyquistRows[i].milli / 1000.0;
  }
  for (int i = 0; i + 1 < kNumNyquistRows; ++i)
  {
    h[i] = x[i + 1] - x[i];
    d[i] = (y[i + 1] - y[i]) / h[i];
  }
  m[0] = d[0];
  m[kNumNyquistRows - 1] = d[kNumNyquistRows - 2];
  for (int i = 1; i + 1 < kNumNyquistRows; ++i)
  {
    const double hl = h[i - 1], hr = h[i], dl = d[i - 1], dr = d[i];
    if (dl * dr <= 0.0)
    {
      m[i] = 0.0;
    }
    else
    {
      const double w1 = 2.0 * hr + hl;
      const double w2 = hr + 2.0 * hl;
      m[i] = (w1 + w2) / (w1 / dl + w2 / dr);
    }
  }

  long long prevMilli = 0;
  int seg = 0;
  for (int k = 0; k < kNyquistQCorrectionSize; ++k)
  {
    while (seg + 2 < kNumNyquistRows && k >= kNyquistRows[seg + 1].k)
      ++seg;
    const double t = (k - x[seg]) / h[seg];
    const double t2 = t * t, t3 = t2 * t;
    const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    const double h10 = t3 - 2.0 * t2 + t;
    const double h01 = -2.0 * t3 + 3.0 * t2;
    const double h11 = t3 - t2;
    const double p = h00 * y[seg] + h10 * h[seg] * m[seg] + h01 * y[seg + 1] + h11 * h[seg] * m[seg + 1];
    long long milli = std::llround(p * 1000.0);
    milli = std::max(milli, prevMilli);
    prevMilli = milli;

    const long long num = static_cast<long long>(k + 10) * 1000000LL;
    const long long micro = (2 * num + 44100) / (2 * 44100); // nearest integer (no ties occur)
    table[k].normFreq = static_cast<double>(micro) / 1e6;
    table[k].multiplier = static_cast<double>(milli) / 1000.0;
  }
  // The rows themselves hold exactly.
  for (const INyquistRow& row : kNyquistRows)
    table[row.k].multiplier = row.milli / 1000.0;
}

} // namespace

const INyquistQEntry* NyquistQCorrection()
{
  static INyquistQEntry table[kNyquistQCorrectionSize];
  static const bool built = (BuildNyquistQCorrection(table), true);
  (void)built;
  return table;
}

int NyquistQIndex(double frequency, double sampleRate)
{
  const double v = frequency / sampleRate * 44100.0 - 10.0;
  // Truncation toward zero to a 32-bit integer; outside the 32-bit range (and NaN) counts as below 0.
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return 0;
  const int32_t k = static_cast<int32_t>(v);
  return std::min(std::max(k, int32_t(0)), int32_t(kNyquistQCorrectionSize - 1));
}

// ---------------------------------------------------------------------------------------------------
// IBiquad

ISinCos talvo_biquad::BiquadSinCos(double w0)
{
  return {std::sin(w0), std::cos(w0)};
}

void IBiquad::Reset()
{
  mX1 = 0.0;
  mX2 = 0.0;
  mY1 = 0.0;
  mY2 = 0.0;
  for (double& c : mCoeffs)
    c = 0.0;
  mType = 0;
}

namespace
{

// kBiquadPeakNyquist, kBiquadBandPassNyquist and kBiquadNotchNyquist: Orfanidis' design with a prescribed
// gain at the Nyquist frequency, Q corrected by kNyquistQCorrection. Writes the raw coefficients a0, a1, a2,
// b0, b1, b2.
void DesignNyquist(uint32_t type, double frequency, double gain, double q, double sampleRate, double w0,
                   double* raw)
{
  const int k = NyquistQIndex(frequency, sampleRate);
  const double Qc = q * NyquistQCorrection()[k].multiplier;
  const double pi2 = kPi * kPi;
  const double w02 = w0 * w0;
  const double wd = w02 - pi2;
  const double wd2 = wd * wd;

  double G0, G, GB2, G1, dw;
  double F, G00, F00;
  if (type == kBiquadPeakNyquist)
  {
    double g = gain;
    if (std::fabs(g) < 0.001)
      g = 0.001;
    G = std::pow(10.0, g / 20.0);
    G0 = 1.0;
    G1 = std::sqrt((wd2 + pi2 * w02 * G / (Qc * Qc)) / (wd2 + pi2 * w02 / (G * (Qc * Qc))));
    GB2 = G * G1;
    dw = (w0 / (Qc * std::sqrt(G))) * std::sqrt((GB2 - G * G) / (1.0 - GB2));
    F = std::fabs(G * G - GB2);
    G00 = std::fabs(G * G - G0 * G0);
    F00 = std::fabs(GB2 - G0 * G0);
  }
  else
  {
    if (type == kBiquadBandPassNyquist)
    {
      G0 = 0.0;
      G = 1.0;
    }
    else
    {
      G0 = 1.0;
      G = 0.0;
    }
    const double GB = std::sqrt(0.5);
    GB2 = GB * GB;
    dw = 2.0 * std::atan(std::sin(w0 / 2.0) / Qc);
    F = std::fabs(G * G - GB2);
    G00 = std::fabs(G * G - G0 * G0);
    F00 = std::fabs(GB2 - G0 * G0);
    G1 = std::sqrt((G0 * G0 * wd2 + G * G * pi2 * (dw * dw) * F00 / F) / (wd2 + pi2 * (dw * dw) * F00 / F));
  }
  const double G01 = std::fabs(G * G - G0 * G1);
  const double G11 = std::fabs(G * G - G1 * G1);
  const double F01 = std::fabs(GB2 - G0 * G1);
  const double F11 = std::fabs(GB2 - G1 * G1);

  const double tw = std::tan(w0 / 2.0);
  const double W2 = std::sqrt(G11 / G00) * (tw * tw);
  const double tdw = std::tan(dw / 2.0);
  const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * tdw;

  const double U = F11 * (DW * DW) - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
  const double V = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));

  const double Ra = std::sqrt((U + V) / F);
  const double Rb = std::sqrt((G * G * U + GB2 * V) / F);

  raw[kA0] = 1.0 + W2 + Ra;
  raw[kA1] = -2.0 * (1.0 - W2);
  raw[kA2] = 1.0 + W2 - Ra;
  raw[kB0] = G1 + G0 * W2 + Rb;
  raw[kB1] = -2.0 * (G1 - G0 * W2);
  raw[kB2] = G1 + G0 * W2 - Rb;
}

// kBiquadPeakMatched, kBiquadHighPassMatched, kBiquadLowPassMatched and kBiquadBandPassMatched:
// designs matched to the analog magnitude.
void DesignMatched(uint32_t type, double frequency, double gain, double q, double sampleRate, double* raw)
{
  const double fn = frequency / (0.5 * sampleRate);
  double a, z;
  bool test;
  double G = 0.0;
  if (type == kBiquadPeakMatched)
  {
    G = std::pow(10.0, gain / 20.0);
    a = std::exp(-(kPi / 2.0) * fn / (std::sqrt(std::max(G, 0.0)) * q));
    z = 4.0 * G * (q * q);
    test = z > 1.0;
  }
  else
  {
    a = std::exp(-(kPi / 2.0) * fn / q);
    z = 4.0 * (q * q);
    test = 2.0 * q > 1.0;
  }
  double c;
  if (test)
    c = std::cos(kPi * fn * std::sqrt(std::max(0.0, 1.0 - 1.0 / z)));
  else
    c = std::cosh(kPi * fn * std::sqrt(std::max(0.0, 1.0 / z - 1.0)));
  const double a0 = 1.0;
  const double a1 = -2.0 * a * c;
  const double a2 = a * a;

  const double s0 = 1.0 + a1 + a2;
  const double s1 = 1.0 - a1 + a2;
  const double A0 = s0 * s0;
  const double A1 = s1 * s1;
  const double A2 = -4.0 * a2;
  const double sh = std::sin(kPi * fn / 2.0);
  const double phi1 = sh * sh;
  const double phi0 = 1.0 - phi1;
  const double phi2 = 4.0 * phi0 * phi1;
  const double S = 1.0 + a1 + a2;
  const double P = A0 * phi0 + A1 * phi1 + A2 * phi2;

  double b0, b1, b2;
  switch (type)
  {
  case kBiquadPeakMatched:
  {
    const double R1 = P * (G * G);
    const double R2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * (G * G);
    const double B2 = (R1 - R2 * phi1 - A0) / (4.0 * (phi1 * phi1));
    const double B1 = R2 + A0 + 4.0 * (phi1 - phi0) * B2;
    b1 = (S - std::sqrt(std::max(0.0, B1))) / 2.0;
    const double W = S - b1;
    b0 = (W + std::sqrt(std::max(0.0, W * W + B2))) / 2.0;
    b2 = -B2 / (4.0 * b0);
    break;
  }
  case kBiquadHighPassMatched:
    b0 = q * std::sqrt(std::max(0.0, P)) / (4.0 * phi1);
    b1 = -2.0 * b0;
    b2 = b0;
    break;
  case kBiquadLowPassMatched:
  {
    const double B1 = (P * (q * q) - A0 * phi0) / phi1;
    b0 = (S + std::sqrt(std::max(0.0, B1))) / 2.0;
    b1 = S - b0;
    b2 = 0.0;
    break;
  }
  default: // kBiquadBandPassMatched
  {
    const double R2 = A1 - A0 + 4.0 * (phi0 - phi1) * A2;
    const double B2 = (P - R2 * phi1) / (4.0 * (phi1 * phi1));
    const double B1 = R2 + 4.0 * (phi1 - phi0) * B2;
    b1 = -std::sqrt(std::max(0.0, B1)) / 2.0;
    b0 = (std::sqrt(std::max(0.0, b1 * b1 + B2)) - b1) / 2.0;
    b2 = -b0 - b1;
    break;
  }
  }
  raw[kA0] = a0;
  raw[kA1] = a1;
  raw[kA2] = a2;
  raw[kB0] = b0;
  raw[kB1] = b1;
  raw[kB2] = b2;
}

} // namespace

void IBiquad::Design(uint32_t type, double frequency, double gain, double q, double sampleRate)
{
  // The type is kept whatever it is; the coefficients start as a pass-through (a0 = 1, the rest 0).
  mType = type;
  mCoeffs[kA0] = 1.0;
  for (int i = 1; i < kNumBiquadCoeffs; ++i)
    mCoeffs[i] = 0.0;

  // The raw coefficients of the type's formula. A type past kBiquadGain has none: its raw a0 stays 0,
  // and the normalisation below leaves the pass-through.
  double raw[kNumBiquadCoeffs] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double w0 = BiquadW0(frequency, sampleRate);

  if (type <= kBiquadLowPass2x)
  {
    double alpha, c;
    if (type == kBiquadLowPass2x)
    {
      const ISinCos sc = BiquadSinCos(w0 / 2.0);
      alpha = BiquadAlpha(sc.s, q);
      c = sc.c;
    }
    else
    {
      const ISinCos sc = BiquadSinCos(w0);
      alpha = BiquadAlpha(sc.s, q);
      c = sc.c;
    }
    switch (type)
    {
    case kBiquadPeak:
    {
      const double A = std::pow(10.0, gain / 40.0);
      raw[kB0] = 1.0 + alpha * A;
      raw[kB1] = -2.0 * c;
      raw[kB2] = 1.0 - alpha * A;
      raw[kA0] = 1.0 + alpha / A;
      raw[kA1] = -2.0 * c;
      raw[kA2] = 1.0 - alpha / A;
      break;
    }
    case kBiquadHighPass:
      BiquadPassDenominator(c, alpha, raw);
      BiquadHighPassNumerator(c, raw);
      break;
    case kBiquadLowPass:
    case kBiquadLowPass2x:
      BiquadPassDenominator(c, alpha, raw);
      BiquadLowPassNumerator(c, raw);
      break;
    case kBiquadHighShelf:
    {
      const double A = std::pow(10.0, gain / 40.0);
      const double sa = 2.0 * std::sqrt(A) * alpha;
      raw[kB0] = A * ((A + 1.0) + (A - 1.0) * c + sa);
      raw[kB1] = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
      raw[kB2] = A * ((A + 1.0) + (A - 1.0) * c - sa);
      raw[kA0] = (A + 1.0) - (A - 1.0) * c + sa;
      raw[kA1] = 2.0 * ((A - 1.0) - (A + 1.0) * c);
      raw[kA2] = (A + 1.0) - (A - 1.0) * c - sa;
      break;
    }
    case kBiquadLowShelf:
    {
      const double A = std::pow(10.0, gain / 40.0);
      const double sa = 2.0 * std::sqrt(A) * alpha;
      raw[kB0] = A * ((A + 1.0) - (A - 1.0) * c + sa);
      raw[kB1] = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
      raw[kB2] = A * ((A + 1.0) - (A - 1.0) * c - sa);
      raw[kA0] = (A + 1.0) + (A - 1.0) * c + sa;
      raw[kA1] = -2.0 * ((A - 1.0) + (A + 1.0) * c);
      raw[kA2] = (A + 1.0) + (A - 1.0) * c - sa;
      break;
    }
    case kBiquadBandPassSkirt:
    {
      const double s = std::sin(w0);
      BiquadPassDenominator(c, alpha, raw);
      raw[kB0] = s / 2.0;
      raw[kB1] = 0.0;
      raw[kB2] = -s / 2.0;
      break;
    }
    case kBiquadBandPass:
      BiquadPassDenominator(c, alpha, raw);
      raw[kB0] = alpha;
      raw[kB1] = 0.0;
      raw[kB2] = -alpha;
      break;
    case kBiquadNotch:
      BiquadPassDenominator(c, alpha, raw);
      raw[kB0] = 1.0;
      raw[kB1] = -2.0 * c;
      raw[kB2] = 1.0;
      break;
    case kBiquadAllPass:
      BiquadPassDenominator(c, alpha, raw);
      raw[kB0] = 1.0 - alpha;
      raw[kB1] = -2.0 * c;
      raw[kB2] = 1.0 + alpha;
      break;
    default: // kBiquadPeakNyquist, kBiquadBandPassNyquist, kBiquadNotchNyquist
      DesignNyquist(type, frequency, gain, q, sampleRate, w0, raw);
      break;
    }
  }
  else
  {
    switch (type)
    {
    case kBiquadFirstOrderHighPass:
    {
      const double K = 1.0 / std::tan(w0 / 2.0);
      raw[kB0] = K / (K + 1.0);
      raw[kB1] = -K / (K + 1.0);
      raw[kA0] = 1.0;
      raw[kA1] = (1.0 - K) / (1.0 + K);
      break;
    }
    case kBiquadFirstOrderLowPass:
    case kBiquadFirstOrderLowPass2x:
    {
      const double K = 1.0 / std::tan(type == kBiquadFirstOrderLowPass ? w0 / 2.0 : w0 / 4.0);
      raw[kB0] = 1.0 / (K + 1.0);
      raw[kB1] = 1.0 / (K + 1.0);
      raw[kA0] = 1.0;
      raw[kA1] = (1.0 - K) / (1.0 + K);
      break;
    }
    case kBiquadUnity:
    {
      const double K = 1.0 / std::tan(w0 / 2.0);
      raw[kB0] = K;
      raw[kA0] = K;
      break;
    }
    case kBiquadPeakMatched:
    case kBiquadHighPassMatched:
    case kBiquadLowPassMatched:
    case kBiquadBandPassMatched:
      DesignMatched(type, frequency, gain, q, sampleRate, raw);
      break;
    case kBiquadGain:
      raw[kB0] = DecibelsToGain(gain);
      raw[kA0] = 1.0;
      break;
    default: // past kBiquadGain: no formula, raw a0 stays 0
      break;
    }
  }

  // Divided by the raw a0, or a pass-through when a0 is 0 or NaN.
  BiquadNormalise(raw, mCoeffs);
}
