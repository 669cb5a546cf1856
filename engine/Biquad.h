#pragma once

// Kept on purpose: the crossover runs the low- and high-pass types; the other types are tested alike.

#include <cstdint>

// One second-order section in direct form I, with its own state.
// [audio-thread] Processing: no allocation, no system calls. Design and set-up: whichever thread
// holds the owner's engine lock (the plug-in's banks) or owns the section.

enum EBiquadType : uint32_t
{
  kBiquadPeak = 0,
  kBiquadHighPass,
  kBiquadLowPass,
  kBiquadHighShelf,
  kBiquadLowShelf,
  kBiquadBandPassSkirt,
  kBiquadBandPass,
  kBiquadNotch,
  kBiquadAllPass,
  kBiquadPeakNyquist,
  kBiquadBandPassNyquist,
  kBiquadNotchNyquist,
  kBiquadLowPass2x,
  kBiquadFirstOrderHighPass,
  kBiquadFirstOrderLowPass,
  kBiquadFirstOrderLowPass2x,
  kBiquadUnity,
  kBiquadPeakMatched,
  kBiquadHighPassMatched,
  kBiquadLowPassMatched,
  kBiquadBandPassMatched,
  kBiquadGain,
  kNumBiquadTypes
};

// Added to every input and every output of a section, so that decaying state never becomes denormal.
constexpr double kDenormalOffset = 1e-24;

// Indices into IBiquad::mCoeffs.
enum EBiquadCoeff
{
  kA0 = 0,
  kA1,
  kA2,
  kB0,
  kB1,
  kB2,
  kNumBiquadCoeffs
};

constexpr int kNyquistQCorrectionSize = 22041;

struct INyquistQEntry
{
  double normFreq;   // (k + 10) / 44100, rounded to six decimals; not read by the design
  double multiplier; // Q multiplier, three decimals
};

// The Q correction table read by the designs with a prescribed Nyquist gain (kBiquadPeakNyquist,
// kBiquadBandPassNyquist, kBiquadNotchNyquist):
// kNyquistQCorrectionSize entries. Built once, on the first call, thread-safely (a function-local
// static); every later call returns the same table. See Biquad.cpp for how the multipliers between
// the given rows are made.
const INyquistQEntry* NyquistQCorrection();

// The same table as a constant: kNyquistQCorrection[k] is entry k (0 <= k < 22041).
// Constant-initialised, so it can be read at any time, also during static initialisation.
struct INyquistQCorrectionTable
{
  const INyquistQEntry& operator[](int k) const { return NyquistQCorrection()[k]; }
};
constexpr INyquistQCorrectionTable kNyquistQCorrection{};

// The entry of kNyquistQCorrection a Nyquist design reads: (frequency / sampleRate × 44100
// − 10) truncated toward zero, limited to 0..22040; a value outside the 32-bit range (or NaN) counts
// as below 0.
int NyquistQIndex(double frequency, double sampleRate);

struct IBiquad
{
  double mX1 = 0.0;
  double mX2 = 0.0;
  double mY1 = 0.0;
  double mY2 = 0.0;
  double mCoeffs[kNumBiquadCoeffs] = {};
  uint32_t mType = 0;

  // Clears the state, all six coefficients (a0 included) and the type.
  void Reset();

  // Replaces mType and mCoeffs; leaves the state alone. frequency and sampleRate in Hz, gain in dB.
  void Design(uint32_t type, double frequency, double gain, double q, double sampleRate);

  // [audio-thread] No allocation, no system calls.
  double Process(double input)
  {
    const double b0 = mCoeffs[kB0], b1 = mCoeffs[kB1], b2 = mCoeffs[kB2];
    const double a1 = mCoeffs[kA1], a2 = mCoeffs[kA2];
    const double x = input + kDenormalOffset;
    const double y = b0 * x + b1 * mX1 + b2 * mX2 - a1 * mY1 - a2 * mY2 + kDenormalOffset;
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    if (mType == kBiquadLowPass2x)
    {
      // The inserted zero sample of a stream at twice the rate, plus the offset.
      const double x2 = kDenormalOffset;
      const double y2 = b0 * x2 + b1 * mX1 + b2 * mX2 - a1 * mY1 - a2 * mY2 + kDenormalOffset;
      mX2 = mX1;
      mX1 = x2;
      mY2 = mY1;
      mY1 = y2;
      return 2.0 * y;
    }
    if (mType == kBiquadFirstOrderLowPass2x)
    {
      // The input repeated (the offset is not added again).
      const double y2 = b0 * x + b1 * mX1 + b2 * mX2 - a1 * mY1 - a2 * mY2 + kDenormalOffset;
      mX2 = mX1;
      mX1 = x;
      mY2 = mY1;
      mY1 = y2;
      return y2;
    }
    return y;
  }
};
