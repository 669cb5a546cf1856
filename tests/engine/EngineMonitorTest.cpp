// Monitor mode and placement, swap and output volume, through the whole engine (alone, as the
// plug-in class drives it).

#include "tests/engine/EngineHarness.h"
#include "tests/support/HarnessSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvo_test;

namespace
{

void ExpectSameOutputs(const EngineHarness& a, const EngineHarness& b, bool swapped)
{
  for (int i = 0; i < a.nFrames; ++i)
  {
    ASSERT_EQ(a.out.data[0][i], b.out.data[swapped ? 1 : 0][i]) << "frame " << i;
    ASSERT_EQ(a.out.data[1][i], b.out.data[swapped ? 0 : 1][i]) << "frame " << i;
  }
}
} // namespace

// With all bands open and the fades settled the processed pair is the dry pair exactly, so each
// output is the monitor function of the input pair.
TEST(EngineMonitor, EveryModeAndPlacementOnTheSettledDryPair)
{
  const int modes[] = {-1, 0, 1, 2, 3, 4, 5, 7};
  const int placements[] = {-1, 0, 1, 2, 3, 4, 9};
  EngineHarness h(48000.0, 480);
  RunFor(h, 0.5, 48000.0); // fade-in from construction
  for (int mode : modes)
    for (int placement : placements)
    {
      SCOPED_TRACE(testing::Message() << "monitor mode " << mode << " placement " << placement);
      Store(h.plug->mMonitorMode, mode);
      Store(h.plug->mMonitorPlacement, placement);
      h.NoiseIn(static_cast<uint32_t>(mode * 16 + placement + 40));
      h.Run();
      for (int i = 0; i < h.nFrames; ++i)
      {
        const IMonitorPair e = ApplyMonitor(mode, placement, h.in.data[0][i], h.in.data[1][i]);
        ASSERT_EQ(h.out.data[0][i], e.left) << "frame " << i;
        ASSERT_EQ(h.out.data[1][i], e.right) << "frame " << i;
      }
    }
}

// The engine applies the monitor function to the processed (band-summed) pair, not the input:
// checked against the reference while a band is muted and the fades are still moving.
TEST(EngineMonitor, MonitorActsOnTheProcessedPairFromTheFirstSample)
{
  for (int mode = 0; mode <= 4; ++mode)
    for (int placement = 0; placement <= 3; ++placement)
    {
      SCOPED_TRACE(testing::Message() << "monitor mode " << mode << " placement " << placement);
      RefParams p;
      p.monitorMode = mode;
      p.monitorPlacement = placement;
      p.bandGain[3] = 0.0;
      EngineHarness h(44100.0, 300);
      h.Apply(p);
      RefEngine ref;
      ref.Init(RefParams{}, 44100.0);
      ChannelBuffers refOut;
      refOut.Resize(2, h.nFrames);
      for (int block = 0; block < 2; ++block)
      {
        h.NoiseIn(block + 5u);
        ref.Block(p, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
        h.Run();
        for (int k = 0; k < 2; ++k)
          for (int i = 0; i < h.nFrames; ++i)
            ASSERT_EQ(h.out.data[k][i], refOut.data[k][i]) << "output " << k << " frame " << i;
      }
    }
}

TEST(EngineMonitor, OneOutputCarriesOnlyTheLeftResult)
{
  struct Case
  {
    int mode, placement;
    bool carries; // output 0 carries the (averaged) signal, else silence
  };
  const Case kCases[] = {{kMonitorRight, kPlacementOff, false},   {kMonitorRight, kPlacementCenter, true},
                         {kMonitorRight, kPlacementLeft, true},   {kMonitorLeft, kPlacementRight, false},
                         {kMonitorLeft, kPlacementOff, true},     {kMonitorMidSum, kPlacementRight, false},
                         {kMonitorMidSum, kPlacementCenter, true}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "monitor mode " << c.mode << " placement " << c.placement);
    EngineHarness h(48000.0, 480);
    // Four inputs, one output, side chain on: the main pair is inputs 0 and 1, averaged.
    h.SetLayout(4, 1);
    Store(h.plug->mEnableSideChain, 1);
    FillConstant(h, 0.5, 0.25);
    RunFor(h, 0.5, 48000.0);
    Store(h.plug->mMonitorMode, c.mode);
    Store(h.plug->mMonitorPlacement, c.placement);
    h.Run();
    // One output: the main lanes are both the average, so mid and either channel carry it.
    const double avg = (0.5 + 0.25) * 0.5;
    EXPECT_EQ(h.out.data[0][h.nFrames - 1], c.carries ? avg : 0.0);
  }
}

TEST(EngineMonitor, SwapExchangesOutputsOnlyInStereoProcessing)
{
  struct Case
  {
    int processingMode;
    int byPass;
    bool swaps;
  };
  const Case kCases[] = {
      {kProcessingStereo, 0, true},  {kProcessingLeft, 0, false},     {kProcessingRight, 0, false},
      {kProcessingMidSum, 0, false}, {kProcessingSideDiff, 0, false}, {kProcessingMultiChannel, 0, false},
      {kProcessingStereo, 1, false}, // settled bypass: no swap
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "processing mode " << c.processingMode << " bypass " << c.byPass);
    RefParams p;
    p.processingMode = c.processingMode;
    p.byPass = c.byPass;
    p.bandGain[0] = 0.0;
    p.monitorMode = kMonitorLeft; // makes left and right differ strongly
    p.monitorPlacement = kPlacementLeft;
    EngineHarness plain(44100.0, 441), swapped(44100.0, 441);
    plain.Apply(p);
    p.swapLeftRight = 1;
    swapped.Apply(p);
    // The bypass fade takes ~40 ms to settle; compare only once it has, for the bypass case.
    const int blocks = c.byPass ? 20 : 3;
    for (int block = 0; block < blocks; ++block)
    {
      plain.NoiseIn(block + 1u);
      swapped.NoiseIn(block + 1u);
      plain.Run();
      swapped.Run();
      if (c.byPass && block < blocks - 1)
        continue;
      ExpectSameOutputs(plain, swapped, c.swaps);
      if (HasFatalFailure())
        return;
    }
  }
}

TEST(EngineMonitor, SwapValueOtherThanOneDoesNothing)
{
  EngineHarness a(44100.0, 256), b(44100.0, 256);
  Store(a.plug->mMonitorMode, kMonitorLeft);
  Store(b.plug->mMonitorMode, kMonitorLeft);
  Store(b.plug->mSwapLeftRight, 2);
  a.NoiseIn(1);
  b.NoiseIn(1);
  a.Run();
  b.Run();
  ExpectSameOutputs(a, b, false);
}

TEST(EngineMonitor, OutputVolumeScalesTheMonitoredSignal)
{
  struct Case
  {
    double db;
    double approxGain;
  };
  const Case kCases[] = {{-144.0, 0.0}, {-150.0, 0.0},  {-143.9, 6.38e-8},
                         {0.0, 1.0},    {6.0, 1.99526}, {-24.0, 0.0630957}};
  EngineHarness h(48000.0, 480);
  RunFor(h, 0.5, 48000.0);
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.db << " dB");
    Store(h.plug->mOutputVolume, c.db);
    h.NoiseIn(static_cast<uint32_t>(c.db + 1000));
    h.Run();
    const double gain = c.db > -144.0 ? std::pow(10.0, c.db / 20.0) : 0.0;
    EXPECT_NEAR(gain, c.approxGain, c.approxGain * 1e-3);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < h.nFrames; ++i)
      {
        const double x = h.in.data[k][i];
        if (gain == 0.0)
        {
          ASSERT_EQ(h.out.data[k][i], 0.0);
        }
        else
        {
          ASSERT_NEAR(h.out.data[k][i], x * gain, std::fabs(x * gain) * 1e-14)
              << "output " << k << " frame " << i;
        }
      }
  }
}
