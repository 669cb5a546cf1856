#pragma once

#include <cstdint>

// One second-order section in direct form I, with its own state.
// Processing: audio thread. No allocation, no system calls.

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

// The Q correction table read by the designs with a prescribed Nyquist gain.
const INyquistQEntry* NyquistQCorrection();

struct IBiquad
{
  double mX1 = 0.0;
  double mX2 = 0.0;
  double mY1 = 0.0;
  double mY2 = 0.0;
  double mCoeffs[kNumBiquadCoeffs] = {};
  uint32_t mType = 0;

  void Reset();
  void Design(uint32_t type, double frequency, double gain, double q, double sampleRate);

  // Audio thread. No allocation, no system calls.
  double Process(double input);
};
