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

// A low-pass and a high-pass at one frequency; LP + HP of one pair is an all-pass.
struct ICrossoverPair
{
  ILinkwitzRileyFilter mHighPass;
  ILinkwitzRileyFilter mLowPass;

  ICrossoverPair();
  void Reset();

  // Audio thread: the pair used as an all-pass, LP(v) + HP(v).
  double AllPass(int32_t slopeIndex, double v);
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

  // Designs all 18 filters; keeps every section's state.
  void SetCrossoverFrequencies(uint32_t slopeIndex, double f1, double f2, double f3, double f4, double sampleRate);

  // Audio thread. No allocation, no system calls; the caller holds the engine lock.
  void ProcessSample(uint32_t slopeIndex, int32_t numBands, double input);
};
