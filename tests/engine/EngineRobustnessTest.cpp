// The engine against input and settings that would otherwise break it: crossovers at or above half
// the sample rate, and samples that are not finite or are huge (the engine alone).

#include "tests/engine/EngineHarness.h"
#include "tests/support/HarnessSteps.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace talvo_test;

namespace
{
uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// The highest frequencies the four crossovers can hold together (1 Hz apart below 22 kHz).
RefParams CrossoversAtTheirMaximum(int slope)
{
  RefParams p;
  p.filterSlope = slope;
  for (int i = 0; i < 4; ++i)
    p.xOverFreq[i] = 21997.0 + i;
  return p;
}

} // namespace

// Noise at level 0.5 through every band alone and all together, at every common rate, with the
// crossovers gliding up from their defaults to their maximum: the output stays finite and bounded
// (an unstable design grows to 1e38 within a few hundred frames). A fast sweep of the high-Q
// sections near half the rate rings for a while; once the glide has settled, the output is back at
// the input's scale.
TEST(EngineRobustness, CrossoversAtTheirMaximumStayStableAtEveryRate)
{
  const double rates[] = {8000, 11025, 12000, 22050, 32000, 44100, 48000, 96000, 192000};
  for (double fs : rates)
    for (int slope : {kSlope24dBOct, kSlope48dBOct})
      for (int solo = -1; solo < kNumBands; ++solo)
      {
        SCOPED_TRACE(testing::Message() << "fs " << fs << " slope " << slope << " solo " << solo);
        EngineHarness h(fs, 512);
        RefParams p = CrossoversAtTheirMaximum(slope);
        for (int b = 0; b < kNumBands; ++b)
          p.bandGain[b] = solo < 0 || b == solo ? 1.0 : 0.0;
        h.Apply(p);
        double settledPeak = 0.0;
        for (int block = 0; block < 60; ++block)
        {
          h.NoiseIn(static_cast<uint32_t>(block + 1));
          h.Run();
          const BlockStats s = Scan(h, 2);
          ASSERT_TRUE(s.finite) << "block " << block;
          ASSERT_LT(s.peak, 1000.0) << "block " << block;
          if (block >= 40)
            settledPeak = std::max(settledPeak, s.peak);
        }
        EXPECT_LT(settledPeak, 4.0);
      }
}

// A sample that is not finite is taken as 0: the output is bit for bit that of the same input with
// a 0 there, in the block it arrives in and in every later one, on whichever input it arrives.
TEST(EngineRobustness, NonFiniteInputSamplesAreTakenAsZero)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct ICase
  {
    const char* name;
    int nIn, nOut;
    int channel; // input channel the sample arrives on
    bool sideChain, monitorSideChain;
    int mode;
  };
  const ICase cases[] = {
      {"stereo left", 2, 2, 0, false, false, kProcessingStereo},
      {"stereo right, mid", 2, 2, 1, false, false, kProcessingMidSum},
      {"mono", 1, 1, 0, false, false, kProcessingStereo},
      {"side chain monitored", 4, 2, 2, true, true, kProcessingStereo},
      {"side chain not monitored", 4, 2, 3, true, false, kProcessingMultiChannel},
  };
  for (const ICase& c : cases)
    for (double bad : {nan, inf, -inf})
    {
      SCOPED_TRACE(testing::Message() << c.name << " sample " << bad);
      EngineHarness damaged(48000.0, 256), clean(48000.0, 256);
      for (EngineHarness* h : {&damaged, &clean})
      {
        h->SetLayout(c.nIn, c.nOut);
        RefParams p;
        p.processingMode = c.mode;
        p.monitorSideChain = c.monitorSideChain ? 1 : 0;
        p.bandGain[kBandLMF] = 0.0;
        h->Apply(p);
        Store(h->plug->mEnableSideChain, c.sideChain ? 1 : 0);
      }
      for (int block = 0; block < 12; ++block)
      {
        damaged.NoiseIn(static_cast<uint32_t>(block + 3));
        clean.NoiseIn(static_cast<uint32_t>(block + 3));
        if (block == 2)
        {
          damaged.in.data[c.channel][100] = bad;
          clean.in.data[c.channel][100] = 0.0;
        }
        damaged.Run();
        clean.Run();
        for (int ch = 0; ch < c.nOut; ++ch)
          for (int i = 0; i < damaged.nFrames; ++i)
            ASSERT_EQ(Bits(damaged.out.data[ch][i]), Bits(clean.out.data[ch][i]))
                << "block " << block << " channel " << ch << " frame " << i;
      }
    }
}

// Huge finite samples may overflow inside their block; from the next block on the output is finite
// again and the instance goes on processing (here it fades out to the clean output's scale).
TEST(EngineRobustness, HugeInputLeavesNoNonFiniteOutputBeyondItsBlock)
{
  for (double huge : {double(FLT_MAX), 1e300, DBL_MAX, -DBL_MAX})
    for (int slope : {kSlope24dBOct, kSlope48dBOct})
    {
      SCOPED_TRACE(testing::Message() << "sample " << huge << " slope " << slope);
      EngineHarness h(44100.0, 512);
      RefParams p;
      p.filterSlope = slope;
      p.bandGain[kBandMF] = 0.0;
      h.Apply(p);
      for (int block = 0; block < 10; ++block)
      {
        h.NoiseIn(static_cast<uint32_t>(block + 11));
        if (block == 1)
          for (int ch = 0; ch < 2; ++ch)
            for (int i = 200; i < 210; ++i)
              h.in.data[ch][i] = huge;
        h.Run();
        if (block >= 2)
        {
          ASSERT_TRUE(Scan(h, 2).finite) << "block " << block;
        }
      }
      EXPECT_TRUE(h.plug->BankL().HasFiniteState());
      EXPECT_TRUE(h.plug->BankR().HasFiniteState());
    }
}
