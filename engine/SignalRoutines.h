#pragma once

// Kept on purpose off the plug-in's processing path: the engine's signal toolkit, tested on its own.

#include <cstdint>

// Stateless signal routines of the engine's toolkit: sinc, windows, radix-2 FFTs and
// rectangular/polar conversion. Complex data is interleaved: value k sits at 2k (real part or
// magnitude) and 2k + 1 (imaginary part or phase in radians). [any-thread] The ones that return a
// new array allocate; the others allocate nothing.

enum EWindowType : int32_t
{
  kWindowHamming = 0,
  kWindowBlackman,
  kWindowKaiser4,
  kWindowKaiser5,
  kWindowKaiser6,
  kWindowKaiser8,
  kWindowRectangular,
  kWindowHann,
  kWindowBartlett,
  kWindowBlackmanHarris,
  kWindowFlatTop,
  kWindowHannSquared,
  kWindowSinc,
  kWindowBlackmanHarris7,
  kNumWindowTypes
};

// sin(x)/x, and exactly 1 for |x| < 1e-14 where the quotient loses all precision.
double Sinc(double x);

// A new array of n window values (release with delete[]); any kind outside 1..13 gives the Hamming
// window. With normalize non-zero the values are scaled to sum to 1. n = 0 gives an empty array;
// a negative n gives nullptr. For n = 1 the kinds built on the phase step i·2π/(n − 1) are NaN.
double* MakeWindow(int32_t n, EWindowType kind, int32_t normalize);

// In-place transform of n interleaved complex values: X[k] = Σ_j x[j]·e^(+2πi·sign·jk/n), scaled
// by 1/n for sign −1, so that sign −1 undoes sign 1. n must be a power of two; for any other n the
// data is left untouched and the result is false.
bool ComplexFFT(double* data, int32_t n, int32_t sign);

// In-place transform of n real values (a power of two, at least 2) held in an array of n + 2.
// Forward (sign 1) leaves bins 0..n/2 as interleaved pairs, with the imaginary parts of bins 0 and
// n/2 (positions 1 and n + 1) set to 0. Inverse (sign −1) takes that layout back to the n real
// values, scaling included, and clears positions n and n + 1. Any other n: untouched, false.
bool RealFFT(double* data, int32_t n, int32_t sign);

// Convert count / 2 pairs from src + srcOffset to dst + dstOffset, two values apart; an odd last
// value is left alone. Overlapping ranges are safe: when the source lies below the destination the
// pairs go from last to first, so a move upwards never overwrites a pair before reading it.
void RectToPolar(const double* src, int32_t srcOffset, double* dst, int32_t dstOffset, int32_t count);
void PolarToRect(const double* src, int32_t srcOffset, double* dst, int32_t dstOffset, int32_t count);
