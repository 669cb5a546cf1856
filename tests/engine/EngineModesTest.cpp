// Processing modes, the all-bands-open crossfade, multichannel routing, bypass and the side-chain
// monitor fade, through the whole engine (alone, as the plug-in class drives it).

#include "engine/Units.h"
#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvo_test;

namespace
{
void RunBlocks(EngineHarness& h, int blocks)
{
  for (int b = 0; b < blocks; ++b)
    h.Run();
}

void FillConstant(EngineHarness& h, double main, double side)
{
  for (size_t c = 0; c < h.in.data.size(); ++c)
    for (double& v : h.in.data[c])
      v = c < 2 ? main : side;
}

// Runs instance and reference side by side from construction for `blocks` blocks of fresh noise and
// compares the first nOut outputs bit for bit; `change` may alter the parameters before a block.
// `layout` is the row of the layout tables that the harness's connections select.
template <typename Change>
void CompareWithReference(EngineHarness& h, const RefLayout& layout, RefParams& p, int nOut, int blocks,
                          Change change)
{
  RefEngine ref;
  ref.Init(RefParams{}, h.plug->SampleRate());
  ChannelBuffers refOut;
  refOut.Resize(nOut, h.nFrames);
  for (int block = 0; block < blocks; ++block)
  {
    change(block, p);
    h.Apply(p);
    h.NoiseIn(static_cast<uint32_t>(block + 100));
    ref.Block(p, layout, h.in.ptrs.data(), refOut.ptrs.data(), nOut, h.nFrames);
    h.Run();
    for (int k = 0; k < nOut; ++k)
      for (int i = 0; i < h.nFrames; ++i)
        ASSERT_EQ(h.out.data[k][i], refOut.data[k][i])
            << "block " << block << " output " << k << " frame " << i;
  }
}
} // namespace

// An untouched setting passes the signal unchanged: once the all-bands-open factor has settled the
// output is the input bit for bit, without the crossover's phase shift, in every mode that sums
// bands on a pair.
TEST(EngineModes, AllBandsOpenGivesTheDryPairExactlyOnceSettled)
{
  for (int slope : {kSlope24dBOct, kSlope48dBOct})
    for (int mode = kProcessingStereo; mode <= kProcessingSideDiff; ++mode)
    {
      SCOPED_TRACE(testing::Message() << "slope " << slope << " mode " << mode);
      EngineHarness h(48000.0, 480);
      Store(h.plug->mFilterSlope, slope);
      Store(h.plug->mProcessingMode, mode);
      int lastDifferent = -1;
      int sample = 0;
      for (int block = 0; block < 50; ++block) // 0.5 s
      {
        h.NoiseIn(static_cast<uint32_t>(block + 1));
        h.Run();
        for (int i = 0; i < h.nFrames; ++i, ++sample)
          if (h.out.data[0][i] != h.in.data[0][i] || h.out.data[1][i] != h.in.data[1][i])
            lastDifferent = sample;
      }
      // The factor gets within an ulp of 1 in roughly 16 decades of 10 ms.
      EXPECT_GT(lastDifferent, 48 * 5);
      EXPECT_LT(lastDifferent, 48 * 300);
    }
}

// In the left mode only the left lane is weighted; the right lane is the plain sum of its bands,
// an all-pass copy of the input, and not the input itself.
TEST(EngineModes, MutedBandInLeftModeLeavesTheRightLaneAnAllPassCopy)
{
  for (int slope : {kSlope24dBOct, kSlope48dBOct})
  {
    SCOPED_TRACE(testing::Message() << "slope " << slope);
    EngineHarness h(48000.0, 512);
    RefParams p;
    p.processingMode = kProcessingLeft;
    p.filterSlope = slope;
    p.bandGain[kBandMF] = 0.0;
    h.Apply(p);

    ICrossoverBank ownL, ownR;
    ownL.Reset();
    ownR.Reset();
    ownL.SetCrossoverFrequencies(slope, 200.0, 700.0, 2500.0, 8000.0, 48000.0);
    ownR.SetCrossoverFrequencies(slope, 200.0, 700.0, 2500.0, 8000.0, 48000.0);
    double energyIn = 0.0, energyOut = 0.0, diff = 0.0;
    for (int block = 0; block < 60; ++block)
    {
      h.NoiseIn(static_cast<uint32_t>(block + 1));
      h.Run();
      for (int i = 0; i < h.nFrames; ++i)
      {
        ownL.ProcessSample(slope, 5, h.in.data[0][i]);
        ownR.ProcessSample(slope, 5, h.in.data[1][i]);
        const double* r = ownR.mBandOut;
        ASSERT_EQ(h.out.data[1][i], r[0] + r[1] + r[2] + r[3] + r[4]) << "block " << block << " frame " << i;
        if (block >= 30) // band gains settled at exactly 1 and 0
        {
          const double* l = ownL.mBandOut;
          ASSERT_EQ(h.out.data[0][i], 1.0 * l[0] + 1.0 * l[1] + 0.0 * l[2] + 1.0 * l[3] + 1.0 * l[4])
              << "block " << block << " frame " << i;
          energyIn += h.in.data[1][i] * h.in.data[1][i];
          energyOut += h.out.data[1][i] * h.out.data[1][i];
          diff += std::fabs(h.out.data[1][i] - h.in.data[1][i]);
        }
      }
    }
    EXPECT_NEAR(energyOut / energyIn, 1.0, 0.02); // white noise through an all-pass keeps its power
    EXPECT_GT(diff, 1.0);                         // but not its waveform
  }
}

TEST(EngineModes, EveryModeMatchesTheReferenceWhileGainsMove)
{
  for (int mode = kProcessingStereo; mode <= kProcessingMultiChannel; ++mode)
  {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    EngineHarness h(44100.0, 256);
    h.SetLayout(4, 10);
    RefParams p;
    p.processingMode = mode;
    p.chRoute[1] = 3;
    p.chRoute[4] = 1;
    // Four inputs, ten outputs, side chain off: main pair from inputs 0 and 1.
    CompareWithReference(
        h, {1, 0, 1, true}, p, 10, 12,
        [](int block, RefParams& q)
        {
          // Mute, solo-like and all-open band sets one after another, mid-fade.
          const double sets[4][5] = {{1, 0, 1, 1, 1}, {0, 0, 1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 0}};
          for (int b = 0; b < 5; ++b)
            q.bandGain[b] = sets[block % 4][b];
        });
    if (HasFatalFailure())
      return;
  }
}

// Bands go to the pair their route names, pairs shared by several bands add up, and a route outside
// 0..4 drops the band; with all bands on pair 0 that pair is the band sum, not the dry pair.
TEST(EngineModes, MultichannelRoutesBandsToPairs)
{
  struct Case
  {
    int route[5];
    bool allOnPairZero;
  };
  const Case kCases[] = {
      {{0, 0, 0, 0, 0}, true},  {{1, 1, 0, 2, 4}, false}, {{5, -1, 3, 3, 0}, false},
      {{4, 3, 2, 1, 0}, false}, {{2, 2, 2, 2, 2}, false},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "routes " << c.route[0] << c.route[1] << c.route[2] << c.route[3]
                                    << c.route[4]);
    EngineHarness h(48000.0, 480);
    h.SetLayout(2, 10);
    RefParams p;
    p.processingMode = kProcessingMultiChannel;
    for (int b = 0; b < 5; ++b)
      p.chRoute[b] = c.route[b];
    h.Apply(p);
    ICrossoverBank own[2];
    for (ICrossoverBank& bank : own)
    {
      bank.Reset();
      bank.SetCrossoverFrequencies(0, 200.0, 700.0, 2500.0, 8000.0, 48000.0);
    }
    int differsFromDry = 0;
    for (int block = 0; block < 60; ++block)
    {
      h.NoiseIn(static_cast<uint32_t>(block + 1));
      h.Run();
      for (int i = 0; i < h.nFrames; ++i)
        for (int lane = 0; lane < 2; ++lane)
        {
          own[lane].ProcessSample(0, 5, h.in.data[lane][i]);
          if (block < 40) // band gains settle to exactly 1.0
            continue;
          double pair[5] = {};
          for (int b = 0; b < 5; ++b)
            if (c.route[b] >= 0 && c.route[b] <= 4)
              pair[c.route[b]] = pair[c.route[b]] + 1.0 * own[lane].mBandOut[b];
          for (int q = 0; q < 5; ++q)
            ASSERT_EQ(h.out.data[2 * q + lane][i], pair[q])
                << "pair " << q << " lane " << lane << " frame " << i;
          differsFromDry += h.out.data[lane][i] != h.in.data[lane][i];
        }
    }
    if (c.allOnPairZero)
    {
      EXPECT_GT(differsFromDry, 0) << "pair 0 must be the band sum, not the dry signal";
    }
  }
}

TEST(EngineModes, MultichannelMonitorsEachPairOnItsOwn)
{
  EngineHarness h(48000.0, 480);
  h.SetLayout(2, 10);
  RefParams p;
  p.processingMode = kProcessingMultiChannel;
  p.monitorMode = kMonitorMidSum;
  p.swapLeftRight = 1; // not read in this mode
  const int routes[5] = {0, 1, 2, 3, 4};
  for (int b = 0; b < 5; ++b)
    p.chRoute[b] = routes[b];
  h.Apply(p);
  RunBlocks(h, 40);
  h.NoiseIn(9);
  h.Run();
  for (int q = 0; q < 5; ++q)
    for (int i = 0; i < h.nFrames; ++i)
    {
      ASSERT_EQ(h.out.data[2 * q][i], h.out.data[2 * q + 1][i]) << "pair " << q;
    }
  double level = 0.0;
  for (int q = 0; q < 5; ++q)
    level += std::fabs(h.out.data[2 * q][h.nFrames / 2]);
  EXPECT_GT(level, 0.0);
}

TEST(EngineModes, InvalidModeIsSilentAndRunsNoBank)
{
  for (int mode : {6, 100, -1})
  {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    EngineHarness h(44100.0, 256);
    h.SetLayout(4, 10);
    h.NoiseIn(1);
    RunBlocks(h, 4);
    Store(h.plug->mProcessingMode, mode);
    {
      std::lock_guard<std::recursive_mutex> lock(h.plug->mEngineMutex);
      h.plug->mDimRamp.SetTarget(0.5);
    }
    const ILinearRamp ramp = h.plug->mDimRamp;
    const double allOpen = h.plug->mAllBandsOpenSmoother.mState;
    double bandOut[5];
    for (int b = 0; b < 5; ++b)
      bandOut[b] = h.plug->BankL().mBandOut[b];
    const double x1 = h.plug->BankR().mSplit[0].mLowPass.mSections[0].mX1;
    h.NoiseIn(2);
    h.out.Fill(7.0);
    RunBlocks(h, 3);
    for (int k = 0; k < 10; ++k)
      for (int i = 0; i < h.nFrames; ++i)
        ASSERT_EQ(h.out.data[k][i], 0.0) << "output " << k;
    for (int b = 0; b < 5; ++b)
      EXPECT_EQ(h.plug->BankL().mBandOut[b], bandOut[b]);
    EXPECT_EQ(h.plug->BankR().mSplit[0].mLowPass.mSections[0].mX1, x1);
    EXPECT_EQ(h.plug->mDimRamp.mCounter, ramp.mCounter);
    EXPECT_EQ(h.plug->mDimRamp.mValue, ramp.mValue);
    EXPECT_EQ(h.plug->mAllBandsOpenSmoother.mState, allOpen);
  }
}

TEST(EngineModes, SettledBypassPassesTheDryPairInAnInvalidMode)
{
  EngineHarness h(44100.0, 441);
  Store(h.plug->mProcessingMode, 6);
  Store(h.plug->mByPass, 1);
  RunBlocks(h, 10);
  h.NoiseIn(3);
  h.Run();
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < h.nFrames; ++i)
      ASSERT_EQ(h.out.data[k][i], h.in.data[k][i]) << "output " << k << " frame " << i;
}

// Bypass: the processed signal fades out over about 10 ms (a tenth left after 10 ms); once settled
// the dry pair passes with monitor, dim and volume, without swap.
TEST(EngineModes, BypassFadesToTheDryPairAndSettles)
{
  for (bool fromHost : {false, true})
  {
    SCOPED_TRACE(fromHost ? "host bypass" : "bypass parameter");
    EngineHarness h(48000.0, 48);
    RefParams p;
    p.bandGain[kBandLF] = 0.0; // the processed path removes DC
    h.Apply(p);
    FillConstant(h, 1.0, 1.0);
    RunBlocks(h, 2000); // 2 s: the LF band's DC has died away in the processed signal
    ASSERT_LT(std::fabs(h.out.data[0][h.nFrames - 1]), 1e-3);
    if (fromHost)
      h.Processor().SetBypassed(true);
    else
      Store(h.plug->mByPass, 1);
    RunBlocks(h, 10); // 10 ms
    EXPECT_NEAR(h.out.data[0][h.nFrames - 1], 0.9, 0.01);
    RunBlocks(h, 40);
    EXPECT_EQ(h.out.data[0][h.nFrames - 1], 1.0);
  }
}

TEST(EngineModes, BypassMatchesTheReferenceThroughTheFade)
{
  for (int mode : {int{kProcessingStereo}, int{kProcessingSideDiff}, int{kProcessingMultiChannel}, 7})
  {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    EngineHarness h(44100.0, 128);
    h.SetLayout(4, 10);
    RefParams p;
    p.processingMode = mode;
    p.chRoute[2] = 1;
    p.chRoute[3] = 4;
    p.bandGain[1] = 0.0;
    // 128 frames are 2.9 ms: 24 blocks on (fade and settled path), then 40 blocks with the value
    // 2, which counts as off, through the whole fade back down past 0.0001.
    CompareWithReference(h, {1, 0, 1, true}, p, 10, 70,
                         [](int block, RefParams& q)
                         { q.byPass = block >= 6 && block < 30 ? 1 : (block >= 30 ? 2 : 0); });
    if (HasFatalFailure())
      return;
  }
}

TEST(EngineModes, SettledBypassAppliesMonitorDimAndVolumeButNotSwap)
{
  for (int mode : {int{kProcessingStereo}, int{kProcessingMultiChannel}})
  {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    EngineHarness h(48000.0, 480);
    h.SetLayout(2, 10);
    RefParams p;
    p.processingMode = mode;
    p.byPass = 1;
    p.monitorMode = kMonitorLeft;
    p.monitorPlacement = kPlacementRight;
    p.swapLeftRight = 1;
    p.outputVolume = 6.0;
    p.bandGain[0] = 0.0;
    p.chRoute[1] = 2;
    h.Apply(p);
    {
      std::lock_guard<std::recursive_mutex> lock(h.plug->mEngineMutex);
      h.plug->mDimRamp.SetTarget(DimTarget(1, -18.0));
    }
    RunBlocks(h, 120); // 1.2 s: bypass settled, dim ramp (44100 samples) done
    h.NoiseIn(4);
    h.out.Fill(3.0);
    h.Run();
    const double gain = std::exp(6.0 * kDecibelToLog);
    const double dim = DimTarget(1, -18.0);
    for (int i = 0; i < h.nFrames; ++i)
    {
      ASSERT_EQ(h.out.data[0][i], 0.0) << "frame " << i;
      ASSERT_EQ(h.out.data[1][i], h.in.data[0][i] * dim * gain) << "frame " << i;
      for (int k = 2; k < 10; ++k)
        ASSERT_EQ(h.out.data[k][i], 0.0) << "output " << k;
    }
  }
}

TEST(EngineModes, MultichannelBypassReturnsTheDrySignalOnPairZeroOnly)
{
  EngineHarness h(48000.0, 480); // blocks of 10 ms
  h.SetLayout(2, 10);
  RefParams p;
  p.processingMode = kProcessingMultiChannel;
  const int routes[5] = {0, 1, 2, 3, 4};
  for (int b = 0; b < 5; ++b)
    p.chRoute[b] = routes[b];
  h.Apply(p);
  auto levels = [&h](int block, double* rms)
  {
    h.NoiseIn(static_cast<uint32_t>(block));
    h.Run();
    for (int k = 0; k < 10; ++k)
    {
      double e = 0.0;
      for (double v : h.out.data[k])
        e += v * v;
      rms[k] = std::sqrt(e / h.nFrames);
    }
  };
  double before[10], later[10];
  for (int b = 0; b < 40; ++b)
    levels(b, before);
  Store(h.plug->mByPass, 1);
  levels(40, later);
  levels(41, later); // 10..20 ms after the switch: at most a tenth of the processed signal left
  for (int k = 2; k < 10; ++k)
  {
    EXPECT_GT(before[k], 0.0) << "output " << k;
    EXPECT_LT(later[k], before[k] * 0.15) << "output " << k << " fades out";
  }
  for (int b = 42; b < 50; ++b)
    levels(b, later);
  for (int k = 2; k < 10; ++k)
    for (int i = 0; i < h.nFrames; ++i)
      ASSERT_EQ(h.out.data[k][i], 0.0) << "output " << k;
  for (int i = 0; i < h.nFrames; ++i)
  {
    ASSERT_EQ(h.out.data[0][i], h.in.data[0][i]);
    ASSERT_EQ(h.out.data[1][i], h.in.data[1][i]);
  }
}

// Side-chain monitoring fades over about 100 ms (a tenth of the main signal left after 100 ms) and
// then plays the side-chain pair exactly.
TEST(EngineModes, SideChainMonitorFadesOverAHundredMilliseconds)
{
  EngineHarness h(48000.0, 480);
  h.SetLayout(4, 2);
  Store(h.plug->mEnableSideChain, 1);
  FillConstant(h, 1.0, 0.0);
  RunBlocks(h, 50);
  ASSERT_EQ(h.out.data[0][h.nFrames - 1], 1.0);
  Store(h.plug->mMonitorSideChain, 1);
  RunBlocks(h, 10); // 100 ms
  EXPECT_NEAR(h.out.data[0][h.nFrames - 1], 0.1, 0.005);
  EXPECT_NEAR(h.out.data[1][h.nFrames - 1], 0.1, 0.005);
  RunBlocks(h, 50);
  EXPECT_EQ(h.out.data[0][h.nFrames - 1], 0.0);
  EXPECT_EQ(h.out.data[1][h.nFrames - 1], 0.0);
}

TEST(EngineModes, SideChainMonitorMatchesTheReference)
{
  EngineHarness h(44100.0, 441);
  h.SetLayout(4, 2);
  Store(h.plug->mEnableSideChain, 1);
  RefParams p;
  p.bandGain[4] = 0.0;
  // Four inputs, two outputs, side chain on: side chain from inputs 2 and 3.
  CompareWithReference(h, {1, 2, 3, true}, p, 2, 40,
                       [](int block, RefParams& q) { q.monitorSideChain = block >= 3 && block < 25; });
}

TEST(EngineModes, SideChainMonitorWithoutSideChainChangesNothingAudible)
{
  EngineHarness a(48000.0, 480), b(48000.0, 480);
  for (EngineHarness* h : {&a, &b})
    RunBlocks(*h, 50);
  Store(b.plug->mMonitorSideChain, 1);
  for (int block = 0; block < 60; ++block)
  {
    a.NoiseIn(block + 1u);
    b.NoiseIn(block + 1u);
    a.Run();
    b.Run();
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < a.nFrames; ++i)
        ASSERT_NEAR(a.out.data[k][i], b.out.data[k][i], 1e-15) << "block " << block;
  }
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < a.nFrames; ++i)
      ASSERT_EQ(a.out.data[k][i], b.out.data[k][i]);
}

// The first 10 ms after construction fade in from silence, even with every band open.
TEST(EngineModes, FadesInFromSilenceAfterConstruction)
{
  EngineHarness h(44100.0, 441);
  FillConstant(h, 1.0, 1.0);
  h.Run();
  EXPECT_LT(std::fabs(h.out.data[0][0]), 0.01);
  EXPECT_LT(std::fabs(h.out.data[0][44]), 0.5); // 1 ms in
  // After 10 ms both the band gains and the all-bands-open factor are at 0.9.
  EXPECT_GT(h.out.data[0][h.nFrames - 1], 0.9);
  EXPECT_LT(h.out.data[0][h.nFrames - 1], 1.0);
  RunBlocks(h, 50);
  EXPECT_EQ(h.out.data[0][h.nFrames - 1], 1.0);
}
