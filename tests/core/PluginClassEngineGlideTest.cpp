// The engine through the plug-in class, where the class is what is tested: the crossover glide and
// redesign as the host's identity decides them (Pro Tools jumps), and the reset handler (new sample
// rate or block size, the latency report). The engine's own behaviour is tested in tests/engine.

#include "tests/core/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvo_test;

namespace
{
template <typename F> void ForEachFilter(const ICrossoverBank& a, const ICrossoverBank& b, F f)
{
  for (int i = 0; i < 4; ++i)
  {
    f(a.mSplit[i].mLowPass, b.mSplit[i].mLowPass);
    f(a.mSplit[i].mHighPass, b.mSplit[i].mHighPass);
  }
  for (int i = 0; i < 5; ++i)
  {
    f(a.mAllPass[i].mLowPass, b.mAllPass[i].mLowPass);
    f(a.mAllPass[i].mHighPass, b.mAllPass[i].mHighPass);
  }
}

bool SameDesign(const ICrossoverBank& a, const ICrossoverBank& b)
{
  bool same = a.mSlope == b.mSlope;
  ForEachFilter(a, b,
                [&same](const ILinkwitzRileyFilter& x, const ILinkwitzRileyFilter& y)
                {
                  for (int s = 0; s < kLRMaxSections; ++s)
                  {
                    same = same && x.mSections[s].mType == y.mSections[s].mType;
                    for (int c = 0; c < kNumBiquadCoeffs; ++c)
                      same = same && x.mSections[s].mCoeffs[c] == y.mSections[s].mCoeffs[c];
                  }
                });
  return same;
}

bool SameState(const ICrossoverBank& a, const ICrossoverBank& b)
{
  bool same = true;
  ForEachFilter(a, b,
                [&same](const ILinkwitzRileyFilter& x, const ILinkwitzRileyFilter& y)
                {
                  for (int s = 0; s < kLRMaxSections; ++s)
                  {
                    const IBiquad& p = x.mSections[s];
                    const IBiquad& q = y.mSections[s];
                    same = same && p.mX1 == q.mX1 && p.mX2 == q.mX2 && p.mY1 == q.mY1 && p.mY2 == q.mY2;
                  }
                });
  for (int band = 0; band < kNumBands; ++band)
    same = same && a.mBandOut[band] == b.mBandOut[band];
  return same;
}

ICrossoverBank Designed(int slope, const double* f, double fs)
{
  ICrossoverBank bank;
  bank.SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], fs);
  return bank;
}

bool SameSnap(const ISnapSmoother& a, const ISnapSmoother& b)
{
  return a.mValue == b.mValue && a.mThreshold == b.mThreshold && a.mCoef == b.mCoef &&
         a.mChanged == b.mChanged && a.mState == b.mState;
}

double C(double seconds, double fs)
{
  return std::pow(10.0, -1.0 / (seconds * fs));
}

void Identify(EngineHarness& h, const char* host)
{
  if (host)
    h.plug->SetHost(host, 0);
}
} // namespace

// Outside Pro Tools (also before the host is known) a crossover change glides, and both banks are
// redesigned from the smoothers' values on every sample of the glide: bit for bit as the reference.
TEST(EngineGlide, CrossoverChangeGlidesAndRedesignsEverySample)
{
  for (const char* host : {static_cast<const char*>(nullptr), "Reaper", "Logic"})
  {
    SCOPED_TRACE(host ? host : "host not identified");
    EngineHarness h(44100.0, 256);
    Identify(h, host);
    RefEngine ref;
    ref.Init(RefParams{}, 44100.0);
    RefParams p;
    p.bandGain[kBandLMF] = 0.0;
    p.filterSlope = kSlope48dBOct;
    ChannelBuffers refOut;
    refOut.Resize(2, h.nFrames);
    for (int block = 0; block < 40; ++block)
    {
      if (block == 2)
      {
        p.xOverFreq[0] = 600.0;
        p.xOverFreq[3] = 12000.0;
      }
      if (block == 9) // a new target mid-glide
        p.xOverFreq[0] = 150.0;
      if (block == 24) // one frequency alone
        p.xOverFreq[3] = 16000.0;
      h.Apply(p);
      h.NoiseIn(static_cast<uint32_t>(block + 1));
      ref.Block(p, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
      h.Run();
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < h.nFrames; ++i)
          ASSERT_EQ(h.out.data[k][i], refOut.data[k][i])
              << "block " << block << " output " << k << " frame " << i;
    }
  }
}

// 20 ms leaves a tenth of the distance; the glide snaps within 1 Hz, and the landing step designs
// the banks exactly as a direct design at the target would.
TEST(EngineGlide, GlideTakesTwentyMillisecondsAndLandsOnTheTargetDesign)
{
  EngineHarness h(48000.0, 960); // 20 ms blocks
  h.Run();
  Store(h.plug->mXOverFreq[0], 600.0);
  h.Run();
  EXPECT_NEAR(h.plug->mXOverSmoother[0].mValue, 600.0 - 400.0 * 0.1, 0.05);
  EXPECT_TRUE(h.plug->mXOverSmoother[0].mChanged);

  // The glide's own length: steps while more than 1 Hz away, then the landing step.
  ISnapSmoother own;
  own.Init(200.0, 1.0, 0.02, 48000.0);
  int steps = 0;
  do
  {
    own.Process(600.0);
    ++steps;
  } while (own.mChanged);
  const int landing = steps - 1; // the last step that reported a change
  EXPECT_GT(landing, 960 * 2);

  h.SetFrames(1);
  int sample = 960;
  while (sample < landing)
  {
    h.Run();
    ++sample;
  }
  ASSERT_TRUE(h.plug->mXOverSmoother[0].mChanged);
  EXPECT_EQ(h.plug->mXOverSmoother[0].mValue, 600.0);
  const double target[4] = {600.0, 700.0, 2500.0, 8000.0};
  const ICrossoverBank direct = Designed(kSlope24dBOct, target, 48000.0);
  EXPECT_TRUE(SameDesign(h.plug->BankL(), direct));
  EXPECT_TRUE(SameDesign(h.plug->BankR(), direct));
  h.Run();
  EXPECT_FALSE(h.plug->mXOverSmoother[0].mChanged);
  EXPECT_EQ(h.plug->mXOverSmoother[0].mState, 1u);
}

// Under Pro Tools the engine does not glide: the smoothers stay put and the banks keep their design
// (the parameter handler redesigns them there at once).
TEST(EngineGlide, NoGlideUnderProTools)
{
  EngineHarness h(44100.0, 256);
  h.plug->SetHost("Pro Tools", 0);
  ASSERT_EQ(h.plug->GetHost(), iplug::kHostProTools);
  const ISnapSmoother before = h.plug->mXOverSmoother[0];
  const double defaults[4] = {200.0, 700.0, 2500.0, 8000.0};
  RefParams p;
  p.proTools = true;
  p.xOverFreq[0] = 600.0;
  p.bandGain[0] = 0.0;
  RefEngine ref;
  ref.Init(RefParams{}, 44100.0);
  ChannelBuffers refOut;
  refOut.Resize(2, h.nFrames);
  h.Apply(p);
  for (int block = 0; block < 20; ++block)
  {
    h.NoiseIn(static_cast<uint32_t>(block + 1));
    ref.Block(p, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
    h.Run();
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < h.nFrames; ++i)
        ASSERT_EQ(h.out.data[k][i], refOut.data[k][i])
            << "block " << block << " output " << k << " frame " << i;
  }
  EXPECT_TRUE(SameSnap(h.plug->mXOverSmoother[0], before));
  EXPECT_TRUE(SameDesign(h.plug->BankL(), Designed(0, defaults, 44100.0)));
}

// A new sample rate redesigns both banks from the parameter copies without clearing a single filter
// state, recomputes every coefficient, keeps every smoother state and reloads the crossover
// smoothers, which end a glide in progress at the parameter value.
TEST(EngineReset, NewSampleRateRedesignsWithoutClearing)
{
  EngineHarness h(44100.0, 512);
  h.plug->SetHost("Reaper", 0);
  RefParams p;
  p.bandGain[kBandHF] = 0.0;
  RefEngine ref;
  ref.Init(RefParams{}, 44100.0);
  ChannelBuffers refOut;
  refOut.Resize(2, h.nFrames);
  auto run = [&](int blocks, int seed)
  {
    for (int block = 0; block < blocks; ++block)
    {
      h.Apply(p);
      h.NoiseIn(static_cast<uint32_t>(seed + block));
      ref.Block(p, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
      h.Run();
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < h.nFrames; ++i)
          ASSERT_EQ(h.out.data[k][i], refOut.data[k][i])
              << "block " << block << " output " << k << " frame " << i;
    }
  };
  run(6, 1);
  p.xOverFreq[1] = 1500.0; // a glide in progress across the reset
  run(1, 50);
  ASSERT_TRUE(h.plug->mXOverSmoother[1].mChanged);
  ASSERT_NE(h.plug->mXOverSmoother[1].mValue, 1500.0);

  const ICrossoverBank stateL = h.plug->BankL(), stateR = h.plug->BankR();
  double gainStates[5];
  for (int b = 0; b < 5; ++b)
    gainStates[b] = h.plug->mBandGainSmoother[b].mState;
  const double sideState = h.plug->mSideChainMonitorSmoother.mState;
  h.Processor().SetSampleRate(96000.0);
  h.Processor().OnReset();

  EXPECT_EQ(h.plug->mSampleRateCache, 96000.0);
  EXPECT_TRUE(SameState(h.plug->BankL(), stateL));
  EXPECT_TRUE(SameState(h.plug->BankR(), stateR));
  const double copies[4] = {200.0, 1500.0, 2500.0, 8000.0};
  EXPECT_TRUE(SameDesign(h.plug->BankL(), Designed(0, copies, 96000.0)));
  EXPECT_TRUE(SameDesign(h.plug->BankR(), Designed(0, copies, 96000.0)));
  for (int b = 0; b < 5; ++b)
  {
    EXPECT_EQ(h.plug->mBandGainSmoother[b].mState, gainStates[b]);
    EXPECT_EQ(h.plug->mBandGainSmoother[b].mCoef, C(0.01, 96000.0));
  }
  EXPECT_EQ(h.plug->mAllBandsOpenSmoother.mCoef, C(0.01, 96000.0));
  EXPECT_EQ(h.plug->mBypassSmoother.mCoef, C(0.01, 96000.0));
  EXPECT_EQ(h.plug->mSideChainMonitorSmoother.mCoef, C(0.1, 96000.0));
  EXPECT_EQ(h.plug->mSideChainMonitorSmoother.mState, sideState);
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(h.plug->mXOverSmoother[i].mValue, copies[i]);
    EXPECT_EQ(h.plug->mXOverSmoother[i].mCoef, C(0.02, 96000.0));
    EXPECT_EQ(h.plug->mXOverSmoother[i].mState, 0u);
  }
  EXPECT_EQ(h.plug->mDimRamp.mLength, 44100);

  ref.Reset(p, 96000.0);
  run(4, 100);
}

TEST(EngineReset, ReportsLatencyZeroOnlyWhenTheHostHasAnother)
{
  struct Case
  {
    const char* host; // null: not identified yet
    int hostLatency;
    int expectedLatency;
    int expectedReports;
  };
  const Case kCases[] = {
      {"Reaper", 0, 0, 0}, {"Reaper", 64, 0, 1}, {"Pro Tools", 64, 0, 1}, {nullptr, 64, 64, 0}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << (c.host ? c.host : "not identified") << ", host latency "
                                    << c.hostLatency);
    EngineHarness h(44100.0, 512);
    Identify(h, c.host);
    if (c.hostLatency != 0)
      h.plug->SetLatency(c.hostLatency);
    const int reports = h.plug->NLatencyNotifications();
    h.Processor().SetSampleRate(48000.0);
    h.Processor().OnReset();
    EXPECT_EQ(h.Processor().ReportedLatency(), c.expectedLatency);
    EXPECT_EQ(h.plug->NLatencyNotifications() - reports, c.expectedReports);
  }
}

TEST(EngineReset, BlockSizeChangeAloneRedesignsAndReloads)
{
  EngineHarness h(48000.0, 512);
  h.plug->SetHost("Reaper", 0);
  h.NoiseIn(1);
  for (int b = 0; b < 5; ++b)
    h.Run();
  ASSERT_EQ(h.plug->mXOverSmoother[2].mState, 1u);
  h.plug->SetLatency(32);
  const ICrossoverBank stateL = h.plug->BankL();
  h.Processor().SetBlockSize(256);
  h.Processor().OnReset();
  EXPECT_EQ(h.plug->mBlockSizeCache, 256);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(h.plug->mXOverSmoother[i].mState, 0u);
  EXPECT_EQ(h.Processor().ReportedLatency(), 0);
  EXPECT_TRUE(SameState(h.plug->BankL(), stateL));
  // The next step snaps, reports a change and designs once more.
  h.SetFrames(1);
  h.Run();
  EXPECT_TRUE(h.plug->mXOverSmoother[0].mChanged);
  EXPECT_EQ(h.plug->mXOverSmoother[0].mState, 1u);
}

TEST(EngineReset, SameRateAndBlockSizeDoNothing)
{
  EngineHarness h(48000.0, 512);
  h.plug->SetHost("Reaper", 0);
  Store(h.plug->mXOverFreq[0], 300.0); // glide in progress: a reload would cut it short
  h.NoiseIn(1);
  h.Run();
  h.plug->SetLatency(16);
  const int reports = h.plug->NLatencyNotifications();
  const ICrossoverBank l = h.plug->BankL(), r = h.plug->BankR();
  ISnapSmoother xs[4];
  for (int i = 0; i < 4; ++i)
    xs[i] = h.plug->mXOverSmoother[i];
  const double coef = h.plug->mBandGainSmoother[0].mCoef;
  for (int n = 0; n < 3; ++n)
    h.Processor().OnReset();
  EXPECT_TRUE(SameDesign(h.plug->BankL(), l) && SameState(h.plug->BankL(), l));
  EXPECT_TRUE(SameDesign(h.plug->BankR(), r) && SameState(h.plug->BankR(), r));
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(SameSnap(h.plug->mXOverSmoother[i], xs[i])) << "smoother " << i;
  EXPECT_EQ(h.plug->mBandGainSmoother[0].mCoef, coef);
  EXPECT_EQ(h.Processor().ReportedLatency(), 16);
  EXPECT_EQ(h.plug->NLatencyNotifications(), reports);
}
