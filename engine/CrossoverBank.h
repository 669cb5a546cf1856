#pragma once

#include "engine/LinkwitzRileyFilter.h"

#include <cstdint>

enum EBand
{
  kBandLF = 0,
  kBandLMF,
  kBandMF,
  kBandHMF,
  kBandHF,
  kNumBands
};

static_assert(kNumBands == 5, "the bank splits into five bands");

// The highest crossover frequency a bank is designed at, as a fraction of the sample rate. At
// 44.1 kHz and above it lies over every frequency the parameters allow.
constexpr double kMaxCrossoverRatio = 0.499;

// The frequency a bank designs for a crossover at frequency: limited to kMaxCrossoverRatio ×
// sampleRate (a value that is not a number passes unchanged).
inline double LimitToDesignRange(double frequency, double sampleRate)
{
  const double limit = kMaxCrossoverRatio * sampleRate;
  return frequency > limit ? limit : frequency;
}

// A low-pass and a high-pass at one frequency; LP + HP of one pair is an all-pass.
struct ICrossoverPair
{
  ILinkwitzRileyFilter mHighPass;
  ILinkwitzRileyFilter mLowPass;

  ICrossoverPair();
  void Reset();

  // [audio-thread] The pair used as an all-pass: runs the low-pass, then the high-pass on the same
  // input, and returns the sum of the two outputs.
  double AllPass(int32_t slopeIndex, double v)
  {
    const double lp = mLowPass.Process(slopeIndex, v);
    const double hp = mHighPass.Process(slopeIndex, v);
    return lp + hp;
  }
};

// One channel split into two to five bands at f1 < f2 < f3 < f4.
struct ICrossoverBank
{
  ICrossoverPair mSplit[4];   // S0..S3 at f1, f2, f3, f4
  ICrossoverPair mAllPass[5]; // A0..A4 at f2, f3, f1, f4, f4
  uint32_t mSlope = 0;
  double mBandOut[kNumBands] = {};

  ICrossoverBank();
  void Reset();

  // [any-thread] Engine lock held. Designs all 18 filters; keeps every section's state and leaves mSlope
  // alone. The coefficients are bit-identical to SetCrossoverFrequenciesNaive's. Each frequency is first
  // limited to kMaxCrossoverRatio × sampleRate: a section designed at or above half the sample rate is
  // unstable and its output grows without bound.
  void SetCrossoverFrequencies(uint32_t slopeIndex, double f1, double f2, double f3, double f4,
                               double sampleRate);

  // The same design done the plain way: ILinkwitzRileyFilter::Design for the 18 filters in the
  // bank's order (S0..S3, A0..A4; low-pass, then high-pass), 288 section designs. The reference for
  // the tests and the benchmark.
  void SetCrossoverFrequenciesNaive(uint32_t slopeIndex, double f1, double f2, double f3, double f4,
                                    double sampleRate);

  // Takes over the design (coefficients and types) of another bank and keeps this bank's state:
  // the same result as designing it with the other bank's arguments, without the maths. The two
  // banks of the plug-in always get the same design, so the second one copies the first.
  // [audio-thread] No allocation, no system calls; the caller holds the engine lock.
  void CopyDesign(const ICrossoverBank& source);

  // True when every section's state value is finite. Once one is not (an overflow inside a block),
  // the recursion keeps it so for ever.
  // [audio-thread] No allocation, no system calls; the caller holds the engine lock.
  bool HasFiniteState() const;

  // Sets the state values of every section to 0 and keeps coefficients and types (a section's
  // Reset would clear its design as well).
  // [audio-thread] No allocation, no system calls; the caller holds the engine lock.
  void ClearState();

  // [audio-thread] No allocation, no system calls; the caller holds the engine lock.
  void ProcessSample(uint32_t slopeIndex, int32_t numBands, double input);
};
