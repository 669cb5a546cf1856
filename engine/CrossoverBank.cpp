#include "engine/CrossoverBank.h"

// ---------------------------------------------------------------------------------------------------
// ICrossoverPair

ICrossoverPair::ICrossoverPair()
{
  Reset();
}

void ICrossoverPair::Reset()
{
  for (IBiquad& s : mHighPass.mSections)
    s.Reset();
  for (IBiquad& s : mLowPass.mSections)
    s.Reset();
}

// ---------------------------------------------------------------------------------------------------
// ICrossoverBank

ICrossoverBank::ICrossoverBank()
{
  Reset();
}

void ICrossoverBank::Reset()
{
  for (ICrossoverPair& pair : mSplit)
  {
    for (IBiquad& s : pair.mHighPass.mSections)
      s.Reset();
    for (IBiquad& s : pair.mLowPass.mSections)
      s.Reset();
  }
  for (ICrossoverPair& pair : mAllPass)
    pair.Reset();
}

void ICrossoverBank::SetCrossoverFrequenciesNaive(uint32_t slopeIndex, double f1, double f2, double f3, double f4,
                                                  double sampleRate)
{
  ICrossoverPair* const pairs[9] = {&mSplit[0],    &mSplit[1],    &mSplit[2],    &mSplit[3],   &mAllPass[0],
                                    &mAllPass[1], &mAllPass[2], &mAllPass[3], &mAllPass[4]};
  const double freqs[9] = {f1, f2, f3, f4, f2, f3, f1, f4, f4};
  for (int i = 0; i < 9; ++i)
  {
    pairs[i]->mLowPass.Design(kBiquadLowPass, slopeIndex, freqs[i], sampleRate);
    pairs[i]->mHighPass.Design(kBiquadHighPass, slopeIndex, freqs[i], sampleRate);
  }
}

void ICrossoverBank::SetCrossoverFrequencies(uint32_t slopeIndex, double f1, double f2, double f3, double f4,
                                             double sampleRate)
{
  SetCrossoverFrequenciesNaive(slopeIndex, f1, f2, f3, f4, sampleRate);
}

void ICrossoverBank::ProcessSample(uint32_t slopeIndex, int32_t numBands, double input)
{
  mSlope = slopeIndex;
  for (double& b : mBandOut)
    b = 0.0;
  if (numBands < 2 || numBands > 5)
    return;

  const int32_t s = static_cast<int32_t>(slopeIndex);
  const double x = input;
  switch (numBands)
  {
  case 2:
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, x);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, x);
    break;
  case 3:
  {
    mBandOut[kBandLF] = mAllPass[0].AllPass(s, mSplit[0].mLowPass.Process(s, x));
    const double h = mSplit[0].mHighPass.Process(s, x);
    mBandOut[kBandLMF] = mSplit[1].mLowPass.Process(s, h);
    mBandOut[kBandMF] = mSplit[1].mHighPass.Process(s, h);
    break;
  }
  case 4:
  {
    const double t = mAllPass[1].AllPass(s, mSplit[1].mLowPass.Process(s, x));
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, t);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, t);
    const double u = mAllPass[2].AllPass(s, mSplit[1].mHighPass.Process(s, x));
    mBandOut[kBandMF] = mSplit[2].mLowPass.Process(s, u);
    mBandOut[kBandHMF] = mSplit[2].mHighPass.Process(s, u);
    break;
  }
  default: // 5
  {
    const double t = mAllPass[3].AllPass(s, mAllPass[1].AllPass(s, mSplit[1].mLowPass.Process(s, x)));
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, t);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, t);
    const double u = mAllPass[2].AllPass(s, mSplit[1].mHighPass.Process(s, x));
    mBandOut[kBandMF] = mAllPass[4].AllPass(s, mSplit[2].mLowPass.Process(s, u));
    const double w = mSplit[2].mHighPass.Process(s, u);
    mBandOut[kBandHMF] = mSplit[3].mLowPass.Process(s, w);
    mBandOut[kBandHF] = mSplit[3].mHighPass.Process(s, w);
    break;
  }
  }
}
