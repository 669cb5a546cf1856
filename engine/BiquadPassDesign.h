#pragma once

// The pieces of IBiquad::Design for kBiquadLowPass and kBiquadHighPass, shared by IBiquad::Design
// and by the crossover bank's design shortcut, so that both evaluate the very same
// expressions in the same order and give bit-identical coefficients (the build never fuses
// multiply-adds: -ffp-contract=off). [any-thread] Pure arithmetic.
//
// IBiquad::Design for kBiquadHighPass and kBiquadLowPass is exactly:
//   w0 = BiquadW0(frequency, sampleRate); s = sin(w0); c = cos(w0)   (BiquadSinCos)
//   alpha = BiquadAlpha(s, q)
//   raw = BiquadPassDenominator(c, alpha) + BiquadLowPassNumerator(c) or BiquadHighPassNumerator(c)
//   mCoeffs = BiquadNormalise(raw)
// The low-pass and the high-pass at one frequency and Q share w0, s, c, alpha and the raw
// denominator; the bank computes those once and both numerators from them.

#include "engine/Biquad.h"
#include "engine/Units.h"

#include <cmath>

namespace talvo_biquad
{

// w0 = 2π × frequency / sampleRate, evaluated left to right.
inline double BiquadW0(double frequency, double sampleRate)
{
  return 2.0 * kPi * frequency / sampleRate;
}

struct ISinCos
{
  double s;
  double c;
};

// sin(w0) and cos(w0). Defined once, out of line, in Biquad.cpp: IBiquad::Design and the bank's
// shortcut then call the very same code (the compiler may turn a sin/cos pair into one sincos
// call; with one definition that choice is the same for both).
ISinCos BiquadSinCos(double w0);

// α = sin(w0) / (2q).
inline double BiquadAlpha(double sinW0, double q)
{
  return sinW0 / (2.0 * q);
}

// The raw coefficients below are written in the order of mCoeffs: a0, a1, a2, b0, b1, b2.

// a0 = 1 + α, a1 = −2c, a2 = 1 − α: the denominator of the high-pass, the low-pass, both band-passes,
// the notch, the all-pass and kBiquadLowPass2x.
inline void BiquadPassDenominator(double c, double alpha, double* raw)
{
  raw[kA0] = 1.0 + alpha;
  raw[kA1] = -2.0 * c;
  raw[kA2] = 1.0 - alpha;
}

// kBiquadLowPass: b0 = (1 − c)/2, b1 = 1 − c, b2 = (1 − c)/2.
inline void BiquadLowPassNumerator(double c, double* raw)
{
  raw[kB0] = (1.0 - c) / 2.0;
  raw[kB1] = 1.0 - c;
  raw[kB2] = (1.0 - c) / 2.0;
}

// kBiquadHighPass: b0 = (1 + c)/2, b1 = −(1 + c), b2 = (1 + c)/2.
inline void BiquadHighPassNumerator(double c, double* raw)
{
  raw[kB0] = (1.0 + c) / 2.0;
  raw[kB1] = -(1.0 + c);
  raw[kB2] = (1.0 + c) / 2.0;
}

// The design's last step: when the raw a0 is neither 0 nor NaN, each of the six coefficients is the
// raw value divided by the raw a0; otherwise a0 = 1 and the other five are 0.
inline void BiquadNormalise(const double* raw, double* coeffs)
{
  const double a0 = raw[kA0];
  if (a0 != 0.0 && a0 == a0)
  {
    for (int i = 0; i < kNumBiquadCoeffs; ++i)
      coeffs[i] = raw[i] / a0;
  }
  else
  {
    coeffs[kA0] = 1.0;
    for (int i = 1; i < kNumBiquadCoeffs; ++i)
      coeffs[i] = 0.0;
  }
}

// The low-pass and the high-pass at one frequency and Q, normalised, in one go: exactly what
// BiquadPassDenominator, BiquadLowPassNumerator / BiquadHighPassNumerator and BiquadNormalise give
// for each of them (the same expressions on the same values, so the same bits), with the shared
// denominator computed and divided once.
inline void BiquadPassPair(double c, double alpha, double* lp, double* hp)
{
  double den[kNumBiquadCoeffs];
  BiquadPassDenominator(c, alpha, den);
  const double a0 = den[kA0];
  if (a0 != 0.0 && a0 == a0)
  {
    double lpRaw[kNumBiquadCoeffs], hpRaw[kNumBiquadCoeffs];
    BiquadLowPassNumerator(c, lpRaw);
    BiquadHighPassNumerator(c, hpRaw);
    for (int i = kA0; i <= kA2; ++i)
    {
      const double v = den[i] / a0;
      lp[i] = v;
      hp[i] = v;
    }
    for (int i = kB0; i <= kB2; ++i)
    {
      lp[i] = lpRaw[i] / a0;
      hp[i] = hpRaw[i] / a0;
    }
  }
  else
  {
    lp[kA0] = 1.0;
    hp[kA0] = 1.0;
    for (int i = 1; i < kNumBiquadCoeffs; ++i)
    {
      lp[i] = 0.0;
      hp[i] = 0.0;
    }
  }
}

} // namespace talvo_biquad
