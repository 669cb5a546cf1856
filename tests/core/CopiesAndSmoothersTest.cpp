// The plug-in's copies of its parameters for the engine and the engine's smoothers: where they
// start, the band gains and the dim target they give, the defaults they return to, and the
// smoothers' coefficients for the construction rate and after a new one.

#include "tests/support/TalvoRig.h"

#include "engine/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace iplug;

using talvo_test::TalvoRig;

TEST(ParameterCopies, StartAtTheirInitialValues)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // 44100 Hz is the rate cached before any host sets one.
  EXPECT_EQ(plug.mSampleRateCache, 44100.0);
  EXPECT_EQ(plug.mBlockSizeCache, plug.BlockSize());
  EXPECT_FALSE(plug.mAboutRequested);
  EXPECT_FALSE(plug.mUpdateCheckRequested);
  EXPECT_FALSE(plug.mGUIResizePending);
  EXPECT_EQ(plug.mGUIScale, 1.0);
  EXPECT_EQ(plug.mTooltips, 1);
  EXPECT_EQ(plug.mOnlineUpdateCheck, 1);
  EXPECT_EQ(plug.mByPass, 0);
  EXPECT_EQ(plug.mDimOn, 0);
  EXPECT_EQ(plug.mDimVal, -18.0);
  EXPECT_EQ(plug.mOutputVolume, 0.0);
  EXPECT_EQ(plug.mProcessingMode, kProcessingStereo);
  EXPECT_EQ(plug.mFilterSlope, kSlope24dBOct);
  // Default crossover frequencies in Hz, ascending.
  const double kXOver[] = {200.0, 700.0, 2500.0, 8000.0};
  for (int i = 0; i < kNumXOvers; ++i)
    EXPECT_EQ(plug.mXOverFreq[i], kXOver[i]);
  for (int b = 0; b < kNumBands; ++b)
  {
    EXPECT_EQ(plug.mBandMute[b], 0);
    EXPECT_EQ(plug.mBandSolo[b], 0);
    EXPECT_EQ(plug.mCHRoute[b], kOutputPair12);
    EXPECT_EQ(plug.mBandGain[b], 1.0);
  }
  EXPECT_EQ(plug.mMonitorMode, kMonitorStereo);
  EXPECT_EQ(plug.mMonitorPlacement, kPlacementOff);
  EXPECT_EQ(plug.mSwapLeftRight, 0);
  EXPECT_EQ(plug.mKeyboardControl, 0);
  EXPECT_EQ(plug.mEnableSideChain, 0);
  EXPECT_EQ(plug.mMonitorSideChain, 0);
  EXPECT_EQ(plug.WantedLatency(), 0);
  EXPECT_FALSE(plug.mControlsBuilt);
  EXPECT_TRUE(plug.mOwnPresetHandling);
  EXPECT_FALSE(plug.mUIOpen);
  // Construction builds "Init" in the scratch preset and the factory list.
  EXPECT_EQ(plug.mFactoryPresets.GetSize(), 1);
  EXPECT_EQ(plug.mFolderPresets.GetSize(), 0);
  EXPECT_TRUE(plug.mScratchPreset.mInitialized);
  EXPECT_STREQ(plug.mScratchPreset.mName, "Init");
  // No editor exists until one is opened.
  EXPECT_EQ(plug.GetUI(), nullptr);
}

TEST(ParameterCopies, BandGainsFollowTheSoloOverMuteRule)
{
  struct Case
  {
    const char* name;
    int mute[kNumBands];
    int solo[kNumBands];
    double gain[kNumBands];
  };
  // When any band is soloed, only the soloed bands pass and mutes are ignored; otherwise muted
  // bands get 0. Example "soloed and muted": bands 1 and 4 are soloed, so they get 1, including
  // the muted band 1.
  const Case kCases[] = {
      {"all open", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
      {"MF mute", {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}},
      {"LF solo, MF mute", {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {"soloed and muted", {0, 1, 0, 0, 0}, {0, 1, 0, 0, 1}, {0, 1, 0, 0, 1}},
      {"every mute", {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  TALVO plug(MakeTALVOInstanceInfo());
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    for (int b = 0; b < kNumBands; ++b)
    {
      plug.mBandMute[b] = c.mute[b];
      plug.mBandSolo[b] = c.solo[b];
      // -7 can never be a result, so each gain checked below must have been written by
      // UpdateBandGains rather than left over from the previous case.
      plug.mBandGain[b] = -7.0;
    }
    plug.UpdateBandGains();
    for (int b = 0; b < kNumBands; ++b)
      EXPECT_EQ(plug.mBandGain[b], c.gain[b]) << "band " << b;
  }
}

TEST(ParameterCopies, DimTargetFollowsTheDimCopies)
{
  TALVO plug(MakeTALVOInstanceInfo());
  struct Case
  {
    int on;
    double db;
    double target;
  };
  // Dim off always gives 1; dim on gives exp(dB times kDecibelToLog); -144 dB and NaN both give
  // silence, while -143.9 still gives a gain.
  const Case kCases[] = {
      {0, -18.0, 1.0},
      {1, -18.0, std::exp(-18.0 * kDecibelToLog)},
      {1, 0.0, 1.0},
      {1, -144.0, 0.0},
      {1, -143.9, std::exp(-143.9 * kDecibelToLog)},
      {0, -144.0, 1.0},
      // Not reachable through the parameter (its value is never NaN), but silence all the same.
      {1, std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.db);
    plug.mDimOn = c.on;
    plug.mDimVal = c.db;
    EXPECT_EQ(plug.DimRampTarget(), c.target);
  }
  plug.mDimOn = 1;
  plug.mDimVal = -18.0;
  // -18 dB is 10^(-18/20), about 0.125893.
  EXPECT_NEAR(plug.DimRampTarget(), 0.125893, 1e-6);
}

TEST(ParameterCopies, DSPDefaultsRestoreEveryEngineCopyButTheSideChain)
{
  TALVO plug(MakeTALVOInstanceInfo());
  plug.mByPass = 1;
  plug.mDimOn = 1;
  plug.mDimVal = -3.0;
  plug.mOutputVolume = 6.0;
  // Values away from their defaults, so each reset below can be seen.
  plug.mProcessingMode = 4;
  plug.mFilterSlope = 1;
  plug.mMonitorMode = 2;
  plug.mMonitorPlacement = 3;
  plug.mSwapLeftRight = 1;
  plug.mEnableSideChain = 1;
  plug.mMonitorSideChain = 1;
  for (int b = 0; b < kNumBands; ++b)
  {
    plug.mBandMute[b] = 1;
    plug.mBandSolo[b] = 1;
    plug.mBandGain[b] = 0.0;
    plug.mCHRoute[b] = 3;
  }
  for (int i = 0; i < kNumXOvers; ++i)
    plug.mXOverFreq[i] = 50.0;
  plug.SetDSPDefaults();
  EXPECT_EQ(plug.mByPass, 0);
  EXPECT_EQ(plug.mDimOn, 0);
  EXPECT_EQ(plug.mDimVal, -18.0);
  EXPECT_EQ(plug.mOutputVolume, 0.0);
  EXPECT_EQ(plug.mProcessingMode, 0);
  EXPECT_EQ(plug.mFilterSlope, 0);
  EXPECT_EQ(plug.mMonitorMode, 0);
  EXPECT_EQ(plug.mMonitorPlacement, 0);
  EXPECT_EQ(plug.mSwapLeftRight, 0);
  const double kXOver[] = {200.0, 700.0, 2500.0, 8000.0};
  for (int i = 0; i < kNumXOvers; ++i)
    EXPECT_EQ(plug.mXOverFreq[i], kXOver[i]);
  for (int b = 0; b < kNumBands; ++b)
  {
    EXPECT_EQ(plug.mBandMute[b], 0);
    EXPECT_EQ(plug.mBandSolo[b], 0);
    EXPECT_EQ(plug.mBandGain[b], 1.0);
    EXPECT_EQ(plug.mCHRoute[b], 0);
  }
  // The side-chain flags keep their values: SetDSPDefaults does not touch them.
  EXPECT_EQ(plug.mEnableSideChain, 1);
  EXPECT_EQ(plug.mMonitorSideChain, 1);
}

TEST(Smoothers, StartAtZeroWithTheConstructionRatesCoefficients)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // The coefficient makes the smoother fall by a factor of ten over the given time: at 0.01 s and
  // 44100 Hz that is 441 samples, so the coefficient is 10^(-1/441), about 0.99479.
  const double c10 = std::pow(10.0, -1.0 / (0.01 * 44100.0));
  // 0.1 s for the side-chain monitor smoother and 0.02 s for the crossovers, by the same formula.
  const double c100 = std::pow(10.0, -1.0 / (0.1 * 44100.0));
  const double c20 = std::pow(10.0, -1.0 / (0.02 * 44100.0));
  for (const IOnePoleSmoother& s : plug.mBandGainSmoother)
  {
    EXPECT_EQ(s.mState, 0.0);
    EXPECT_DOUBLE_EQ(s.mCoef, c10);
  }
  for (const IOnePoleSmoother* s : {&plug.mAllBandsOpenSmoother, &plug.mBypassSmoother})
  {
    EXPECT_EQ(s->mState, 0.0);
    EXPECT_DOUBLE_EQ(s->mCoef, c10);
  }
  EXPECT_EQ(plug.mSideChainMonitorSmoother.mState, 0.0);
  EXPECT_DOUBLE_EQ(plug.mSideChainMonitorSmoother.mCoef, c100);
  for (int i = 0; i < kNumXOvers; ++i)
  {
    // Each crossover smoother starts at its copy's current frequency rather than at zero.
    EXPECT_EQ(plug.mXOverSmoother[i].mValue, plug.mXOverFreq[i].load());
    EXPECT_EQ(plug.mXOverSmoother[i].mThreshold, 1.0);
    EXPECT_DOUBLE_EQ(plug.mXOverSmoother[i].mCoef, c20);
    EXPECT_EQ(plug.mXOverSmoother[i].mState, 0u);
  }
  // The dim ramp is 44100 samples long and starts and ends at 1, so the dim is open.
  EXPECT_EQ(plug.mDimRamp.mLength, 44100);
  EXPECT_EQ(plug.mDimRamp.mValue, 1.0);
  EXPECT_EQ(plug.mDimRamp.mEnd, 1.0);
}

TEST(Smoothers, ResetWithANewRateRecomputesCoefficientsAndKeepsStates)
{
  TalvoRig rig;
  TALVO& plug = *rig.plug;
  // 256 samples move the band gain smoother up from zero, so the kept state can be told apart from
  // a reset one.
  rig.Run(256);
  const double gainState = plug.mBandGainSmoother[2].mState;
  ASSERT_GT(gainState, 0.0);
  rig.SetSampleRate(96000.0);
  rig.Reset();
  EXPECT_EQ(plug.mSampleRateCache, 96000.0);
  EXPECT_DOUBLE_EQ(plug.mBandGainSmoother[2].mCoef, std::pow(10.0, -1.0 / (0.01 * 96000.0)));
  EXPECT_DOUBLE_EQ(plug.mSideChainMonitorSmoother.mCoef, std::pow(10.0, -1.0 / (0.1 * 96000.0)));
  EXPECT_DOUBLE_EQ(plug.mXOverSmoother[0].mCoef, std::pow(10.0, -1.0 / (0.02 * 96000.0)));
  EXPECT_EQ(plug.mBandGainSmoother[2].mState, gainState);
  // The ramp length stays 44100 at the new rate; it is not worked out from the rate.
  EXPECT_EQ(plug.mDimRamp.mLength, 44100);

  // The same values again: nothing changes, not even a smoother's reload.
  plug.mXOverSmoother[1].mValue = 1234.0;
  rig.Reset();
  EXPECT_EQ(plug.mXOverSmoother[1].mValue, 1234.0);
  // A block size alone counts as a change.
  rig.SetBlockSize(64);
  rig.Reset();
  EXPECT_EQ(plug.mBlockSizeCache, 64);
  EXPECT_EQ(plug.mXOverSmoother[1].mValue, 700.0);
}
