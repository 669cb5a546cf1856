/*
 * Drives TALVO's OnParamChange and OnParamReset directly, the way a host, a preset recall or the
 * editor would, and checks the copies, the derived state and the host notifications that follow.
 * HostSets copies the kit's order: it stores the value first, then runs the handler. HostRecorder
 * captures what the plug-in sends back to the host, both parameter write-backs and latency
 * reports. CountingTALVO records each index the handler is called with, which lets the tests show
 * that a write-back does not re-enter the handler.
 */
#include "tests/support/HostRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace iplug;

namespace
{
// A written-back crossover reaches its parameter through the normalised form and the power curve,
// so the parameter may sit a rounding error away from the copy (which holds the value exactly).
constexpr double kWriteBackHz = 1e-9;

// What a host does for a change: the kit stores the value, then runs the handler on the host's
// thread.
void HostSets(TALVO& plug, int paramIdx, double value)
{
  // The value is stored before the handler runs, so the handler reads the new value from the
  // parameter.
  plug.GetParam(paramIdx)->Set(value);
  plug.OnParamChange(paramIdx, kSourceHost, -1);
}

// The host already has a latency of 64 samples; the host is identified by name.
void HostWithLatency64(TALVO& plug, const char* hostName)
{
  plug.SetHost(hostName, 0);
  // Called through the processor base, so the base's SetLatency sets the latency the host already
  // holds.
  static_cast<IPlugProcessor&>(plug).SetLatency(64);
}

bool SameCoefficients(const ILinkwitzRileyFilter& a, const ILinkwitzRileyFilter& b)
{
  // The raw coefficient bytes are compared, so a difference of even one bit counts as a different
  // design; the section types must match too.
  for (int s = 0; s < kLRMaxSections; ++s)
    if (std::memcmp(a.mSections[s].mCoeffs, b.mSections[s].mCoeffs, sizeof a.mSections[s].mCoeffs) != 0 ||
        a.mSections[s].mType != b.mSections[s].mType)
      return false;
  return true;
}

// Bit for bit the design of a bank set up for these frequencies (the filter states do not count).
bool BankIsDesignedFor(const ICrossoverBank& bank, uint32_t slope, double f1, double f2, double f3, double f4,
                       double sampleRate)
{
  // A bank designed from scratch for the same arguments is the reference.
  ICrossoverBank reference;
  reference.SetCrossoverFrequencies(slope, f1, f2, f3, f4, sampleRate);
  // All four split pairs and all five all-pass pairs are compared, each in its low-pass and
  // high-pass half.
  for (int i = 0; i < 4; ++i)
    if (!SameCoefficients(bank.mSplit[i].mLowPass, reference.mSplit[i].mLowPass) ||
        !SameCoefficients(bank.mSplit[i].mHighPass, reference.mSplit[i].mHighPass))
      return false;
  for (int i = 0; i < 5; ++i)
    if (!SameCoefficients(bank.mAllPass[i].mLowPass, reference.mAllPass[i].mLowPass) ||
        !SameCoefficients(bank.mAllPass[i].mHighPass, reference.mAllPass[i].mHighPass))
      return false;
  return true;
}

std::vector<double> Gains(const TALVO& plug)
{
  std::vector<double> gains;
  // Each atomic gain is loaded into a plain vector so that EXPECT_EQ can compare whole sets of
  // gains.
  for (const std::atomic<double>& g : plug.mBandGain)
    gains.push_back(g.load());
  return gains;
}

double Param(const TALVO& plug, int paramIdx)
{
  return plug.GetParam(paramIdx)->Value();
}
} // namespace

// ---- Source guard ----------------------------------------------------------------------------

TEST(ParamChange, HostChangesOfTheFourNonAutomatableParametersAreIgnored)
{
  struct Case
  {
    int idx;
    double value;
  };
  // Each value differs from what the checks below expect (scale 1.0, tooltips 1), so a change that
  // got through would show.
  const Case kCases[] = {
      {kGUIScale, 2.0}, {kToggleTooltips, 0.0}, {kEnableKeyboardControl, 1.0}, {kOnlineUpdateCheck, 0.0}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.idx);
    CountingTALVO plug;
    HostWithLatency64(plug, "Logic Pro");
    HostRecorder host(plug);
    HostSets(plug, c.idx, c.value);
    // None of the four changes has reached its copy or requested a resize.
    EXPECT_EQ(plug.mGUIScale, 1.0);
    EXPECT_FALSE(plug.mGUIResizePending);
    EXPECT_EQ(plug.mTooltips, 1);
    // No latency tail: the host keeps its 64 samples and hears nothing.
    EXPECT_EQ(plug.ReportedLatency(), 64);
    EXPECT_TRUE(host.Latencies().empty());
    EXPECT_TRUE(host.Params().empty());
  }
}

TEST(ParamChange, OnlyTheFourSourcesAreAcceptedAndHostsOnlyForHostParameters)
{
  struct Case
  {
    EParamChangeSource source;
    int idx;
    bool accepted;
  };
  // Reset, preset recall, UI and host sources are accepted and a delegate source is refused; a
  // host source counts only for an index that is a host parameter.
  const Case kCases[] = {
      {kSourceReset, kByPass, true},
      {kSourcePresetRecall, kByPass, true},
      {kSourceUI, kByPass, true},
      {kSourceHost, kByPass, true},
      {kSourceDelegate, kByPass, false},
      {kSourceHost, kCmdResetGUIScale, false}, // a command tag is no host parameter
      {kSourceHost, 34, false},
      {kSourceHost, -1, false},
      {kSourceUI, 34, true},
      {kSourceUI, 50, true}, // accepted: only the latency tail
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::to_string(c.source) + " / " + std::to_string(c.idx));
    TALVO plug(MakeTALVOInstanceInfo());
    HostWithLatency64(plug, "logic");
    // Bypass is set to 1 beforehand, so an accepted call shows up in mByPass and a refused one
    // leaves it at 0.
    if (c.idx == kByPass)
      plug.GetParam(kByPass)->Set(1.0);
    plug.OnParamChange(c.idx, c.source, -1);
    // An accepted call runs the latency tail, which reports 0 to the host named in
    // HostWithLatency64; a refused call leaves the host's 64.
    EXPECT_EQ(plug.ReportedLatency(), c.accepted ? 0 : 64);
    if (c.idx == kByPass)
    {
      EXPECT_EQ(plug.mByPass, c.accepted ? 1 : 0);
    }
    EXPECT_FALSE(plug.mGUIResizePending);
  }
}

TEST(ParamChange, RecalledGUIScaleRequestsAResizeOnlyWhenItDiffers)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // A recalled scale of 1.5 differs from the current 1.0, so the copy follows and a resize is
  // requested.
  plug.GetParam(kGUIScale)->Set(1.5);
  plug.OnParamChange(kGUIScale, kSourcePresetRecall, -1);
  EXPECT_EQ(plug.mGUIScale, 1.5);
  EXPECT_TRUE(plug.mGUIResizePending);
  // The flag is cleared and the same 1.5 is recalled again, which shows that an equal scale
  // requests nothing.
  plug.mGUIResizePending = false;
  plug.OnParamChange(kGUIScale, kSourcePresetRecall, -1);
  EXPECT_FALSE(plug.mGUIResizePending);
}

// ---- Parameter copies -----------------------------------------------------------------------

TEST(ParamChange, EachParameterFillsItsCopy)
{
  struct Case
  {
    int idx;
    double value;
    std::function<double(const TALVO&)> copy;
  };
  // Every value differs from its default, so a copy that failed to follow would be caught; each
  // lambda reads the matching copy and loads it where it is atomic.
  const Case kCases[] = {
      {kToggleTooltips, 0.0, [](const TALVO& p) { return double(p.mTooltips); }},
      {kByPass, 1.0, [](const TALVO& p) { return double(p.mByPass); }},
      {kProcessingMode, 5.0, [](const TALVO& p) { return double(p.mProcessingMode); }},
      {kFilterSlope, 1.0, [](const TALVO& p) { return double(p.mFilterSlope); }},
      {kMonitorMode, 4.0, [](const TALVO& p) { return double(p.mMonitorMode); }},
      {kDimOnOff, 1.0, [](const TALVO& p) { return double(p.mDimOn); }},
      {kDimVal, -23.4, [](const TALVO& p) { return p.mDimVal.load(); }},
      {kOutputVolume, -7.5, [](const TALVO& p) { return p.mOutputVolume.load(); }},
      {kMonitorPlacement, 3.0, [](const TALVO& p) { return double(p.mMonitorPlacement); }},
      {kCHRoute1, 1.0, [](const TALVO& p) { return double(p.mCHRoute[0]); }},
      {kCHRoute3, 2.0, [](const TALVO& p) { return double(p.mCHRoute[2]); }},
      {kCHRoute5, 4.0, [](const TALVO& p) { return double(p.mCHRoute[4]); }},
      {kSwapLeftRight, 1.0, [](const TALVO& p) { return double(p.mSwapLeftRight); }},
      {kEnableSideChain, 1.0, [](const TALVO& p) { return double(p.mEnableSideChain); }},
      {kMonitorSideChain, 1.0, [](const TALVO& p) { return double(p.mMonitorSideChain); }},
      {kHMFMute, 1.0, [](const TALVO& p) { return double(p.mBandMute[kBandHMF]); }},
      {kLMFSolo, 1.0, [](const TALVO& p) { return double(p.mBandSolo[kBandLMF]); }},
      {kXOver3Freq, 3000.0, [](const TALVO& p) { return p.mXOverFreq[2].load(); }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.idx);
    TALVO plug(MakeTALVOInstanceInfo());
    plug.GetParam(c.idx)->Set(c.value);
    plug.OnParamChange(c.idx, kSourceUI, -1);
    // The copy must equal both the stored parameter and the value that was set, so a parameter
    // that clamped or rounded the value would fail the second check.
    EXPECT_DOUBLE_EQ(c.copy(plug), Param(plug, c.idx));
    EXPECT_DOUBLE_EQ(c.copy(plug), c.value);
  }
}

TEST(ParamChange, IndicesWithoutActionChangeNoCopy)
{
  TALVO plug(MakeTALVOInstanceInfo());
  plug.GetParam(kEnableKeyboardControl)->Set(1.0);
  plug.GetParam(kOnlineUpdateCheck)->Set(0.0);
  // None of these indices has an action, and the copies for keyboard control and the update check
  // stay at 0 and 1 even though their parameters were set to other values.
  for (int idx : {int{kEnableKeyboardControl}, int{kOnlineUpdateCheck}, 34, 37, 38, 40, 45, 1000, -5})
    plug.OnParamChange(idx, kSourceUI, -1);
  EXPECT_EQ(plug.mKeyboardControl, 0);
  EXPECT_EQ(plug.mOnlineUpdateCheck, 1);
  EXPECT_EQ(plug.mGUIScale, 1.0);
  EXPECT_FALSE(plug.mGUIResizePending);
  EXPECT_FALSE(plug.mAboutRequested);
}

// ---- Crossover ordering ----------------------------------------------------------------------

TEST(ParamChange, CrossoverBelowItsLowerNeighbourIsRaisedAndWrittenBackOnce)
{
  CountingTALVO plug;
  plug.SetHost("Reaper", 0);
  HostRecorder host(plug);
  HostSets(plug, kXOver2Freq, 150.0); // f1 = 200, f2 = 700
  // 150 lies below f1 = 200, so f2 is raised to 201, 1 Hz above its lower neighbour. The copy
  // holds 201 exactly and the parameter is within kWriteBackHz of it.
  EXPECT_EQ(plug.mXOverFreq[1], 201.0);
  EXPECT_NEAR(Param(plug, kXOver2Freq), 201.0, kWriteBackHz);
  ASSERT_EQ(host.Params().size(), 1u);
  EXPECT_EQ(host.Params()[0].idx, kXOver2Freq);
  // The single notification carries a normalised value that maps back to 201, so the host's
  // parameter agrees with the copy.
  EXPECT_NEAR(plug.GetParam(kXOver2Freq)->FromNormalized(host.Params()[0].normalized), 201.0, 1e-9)
      << "the host sees 201";
  EXPECT_EQ(plug.mCalls, std::vector<int>{kXOver2Freq}) << "the handler is not called again";
}

TEST(ParamChange, CrossoverLimitsCases)
{
  struct Case
  {
    const char* what;
    double f[4];  // parameter values before the change (copies follow them)
    int idx;      // the crossover the host changes
    double value; // what the host sets
    double expected;
    int hostNotifications;
  };
  // Each crossover is kept at least 1 Hz clear of its neighbours. A value below the lower limit
  // becomes lower + 1, a value above the upper limit becomes upper − 1, and a notification goes
  // out only when the value moved. With f1 = 500 and f3 = 501 the limits cross, and f1 + 1 = 501
  // wins whether the value is 400 or 600.
  const Case kCases[] = {
      {"2600 above f3 = 2500", {200, 700, 2500, 8000}, kXOver2Freq, 2600, 2499, 1},
      {"150 below f1 = 200", {200, 700, 2500, 8000}, kXOver2Freq, 150, 201, 1},
      {"f1 at its minimum", {200, 700, 2500, 8000}, kXOver1Freq, 10, 10, 0},
      {"f2 exactly 1 Hz above f1 = 10", {10, 700, 2500, 8000}, kXOver2Freq, 11, 11, 0},
      {"f4 at its maximum", {200, 700, 2500, 8000}, kXOver4Freq, 22000, 22000, 0},
      {"f4 exactly 1 Hz above f3", {200, 700, 2500, 8000}, kXOver4Freq, 2501, 2501, 0},
      {"f4 on f3", {200, 700, 2500, 8000}, kXOver4Freq, 2500, 2501, 1},
      {"f1 above f2", {200, 700, 2500, 8000}, kXOver1Freq, 5000, 699, 1},
      {"limits crossed, below both: the lower one wins", {500, 700, 501, 8000}, kXOver2Freq, 400, 501, 1},
      {"limits crossed, above both: the lower one wins too", {500, 700, 501, 8000}, kXOver2Freq, 600, 501, 1},
      {"a value equal to a limit stays", {200, 700, 2500, 8000}, kXOver3Freq, 7999, 7999, 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    TALVO plug(MakeTALVOInstanceInfo());
    plug.SetHost("Reaper", 0);
    // Each parameter and its copy are set together, so the neighbours the limits come from agree
    // with the parameters.
    for (int i = 0; i < 4; ++i)
    {
      plug.GetParam(kXOver1Freq + i)->Set(c.f[i]);
      plug.mXOverFreq[i] = c.f[i];
    }
    HostRecorder host(plug);
    HostSets(plug, c.idx, c.value);
    EXPECT_EQ(plug.mXOverFreq[c.idx - kXOver1Freq], c.expected);
    EXPECT_NEAR(Param(plug, c.idx), c.expected, kWriteBackHz);
    EXPECT_EQ(static_cast<int>(host.Params().size()), c.hostNotifications);
  }
}

TEST(ParamChange, CrossoverEqualToItsCopyIsLeftAloneEvenOutOfOrder)
{
  TALVO plug(MakeTALVOInstanceInfo());
  plug.SetHost("Pro Tools", 0);
  HostRecorder host(plug);
  // f1's parameter moves without its handler running, so its copy stays at 200. f2 still equals
  // its copy of 700, so it is not moved, not notified and not redesigned, whatever f1's parameter
  // holds.
  plug.GetParam(kXOver1Freq)->Set(900.0);           // f1 above f2, its handler call not yet run
  plug.OnParamChange(kXOver2Freq, kSourceHost, -1); // f2 = 700 = its copy
  EXPECT_EQ(Param(plug, kXOver2Freq), 700.0);
  EXPECT_EQ(Param(plug, kXOver1Freq), 900.0);
  EXPECT_TRUE(host.Params().empty());
  EXPECT_TRUE(BankIsDesignedFor(plug.BankL(), kSlope24dBOct, 200, 700, 2500, 8000, plug.mSampleRateCache))
      << "no redesign";
}

TEST(ParamChange, ProToolsRedesignsBothBanksAtOnceOtherHostsLeaveItToTheGlide)
{
  for (const char* hostName : {"Pro Tools", "Reaper", "Logic", ""})
  {
    SCOPED_TRACE(hostName);
    TALVO plug(MakeTALVOInstanceInfo());
    if (*hostName)
      plug.SetHost(hostName, 0);
    // An empty name leaves the host unidentified, and it is then treated like the other
    // non-kHostProTools hosts.
    const bool proTools = plug.GetHost() == kHostProTools;
    HostSets(plug, kXOver2Freq, 1000.0);
    EXPECT_EQ(plug.mXOverFreq[1], 1000.0);
    const double fs = plug.mSampleRateCache;
    for (const ICrossoverBank* bank : {&plug.BankL(), &plug.BankR()})
    {
      // Under kHostProTools both banks already carry the new f2 = 1000; under any other host they
      // keep the 700 design, and only the copy moves on.
      EXPECT_EQ(BankIsDesignedFor(*bank, kSlope24dBOct, 200, 1000, 2500, 8000, fs), proTools);
      EXPECT_EQ(BankIsDesignedFor(*bank, kSlope24dBOct, 200, 700, 2500, 8000, fs), !proTools);
    }
  }
}

TEST(ParamChange, FilterSlopeRedesignsBothBanksEvenWhenUnchanged)
{
  TALVO plug(MakeTALVOInstanceInfo());
  plug.SetHost("Reaper", 0);
  // The copy moves on without a redesign (the glide has not run yet).
  HostSets(plug, kXOver3Freq, 3000.0);
  const double fs = plug.mSampleRateCache;
  ASSERT_TRUE(BankIsDesignedFor(plug.BankL(), kSlope24dBOct, 200, 700, 2500, 8000, fs));
  // Setting the slope to the value it already has still redesigns both banks from the copies,
  // which brings in the f3 = 3000 the glide had not applied yet.
  HostSets(plug, kFilterSlope, 0.0); // the slope it already has
  for (const ICrossoverBank* bank : {&plug.BankL(), &plug.BankR()})
    EXPECT_TRUE(BankIsDesignedFor(*bank, kSlope24dBOct, 200, 700, 3000, 8000, fs));
  // 1.0 selects kSlope48dBOct, and the redesign keeps the current frequencies.
  HostSets(plug, kFilterSlope, 1.0);
  EXPECT_EQ(plug.mFilterSlope, kSlope48dBOct);
  for (const ICrossoverBank* bank : {&plug.BankL(), &plug.BankR()})
    EXPECT_TRUE(BankIsDesignedFor(*bank, kSlope48dBOct, 200, 700, 3000, 8000, fs));
}

TEST(ParamChange, ARecallOutOfOrderIsPutRightFromF1Upward)
{
  CountingTALVO plug;
  plug.SetHost("Reaper", 0);
  HostRecorder host(plug);
  // f1 = 3000 lies above f2 = 700, and f3 = 600 lies below it. Going up from index 0, f1 is
  // checked first against f2's copy of 700 and lowered to 699. f2 then equals its copy and stays
  // put. f3 is raised to 701, just above f2.
  const double recalled[4] = {3000.0, 700.0, 600.0, 8000.0};
  for (int i = 0; i < 4; ++i)
    plug.GetParam(kXOver1Freq + i)->Set(recalled[i]);
  plug.OnParamReset(kSourcePresetRecall);
  // f1 is held below the recalled f2; f2 equals its copy; f3 is raised above f2.
  const double expected[4] = {699.0, 700.0, 701.0, 8000.0};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(Param(plug, kXOver1Freq + i), expected[i], kWriteBackHz) << i;
    EXPECT_EQ(plug.mXOverFreq[i], expected[i]) << i;
  }
  // Only the two crossovers that moved are written back, in index order.
  EXPECT_EQ(host.ParamIndices(), (std::vector<int>{kXOver1Freq, kXOver3Freq}));
  // The reset calls the handler once per parameter, in index order, and the write-backs add no
  // calls of their own.
  ASSERT_EQ(plug.mCalls.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug.mCalls[static_cast<size_t>(i)], i);
}

// ---- Mute, solo and band gains ----------------------------------------------------------------

TEST(ParamChange, BandGainsFollowMuteAndSolo)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostSets(plug, kLFSolo, 1.0);
  HostSets(plug, kMFMute, 1.0);
  // With LF soloed only LF has gain 1, and MF's mute makes no further difference. Once the solo is
  // released, every band but the muted MF gets gain 1 back.
  EXPECT_EQ(Gains(plug), (std::vector<double>{1, 0, 0, 0, 0}));
  HostSets(plug, kLFSolo, 0.0);
  EXPECT_EQ(Gains(plug), (std::vector<double>{1, 1, 0, 1, 1}));
  EXPECT_EQ(plug.mBandSolo[kBandLF], 0);
  EXPECT_EQ(plug.mBandMute[kBandMF], 1);
}

TEST(ParamChange, AnUnchangedRecalledSwitchStillRecomputesTheGains)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // HMF's gain is forced to 0 by hand; recalling an unchanged solo must still recompute every gain
  // from mute and solo, which brings all five back to 1.
  plug.mBandGain[kBandHMF] = 0.0;
  plug.OnParamChange(kHMFSolo, kSourcePresetRecall, -1); // 0 = its copy
  EXPECT_EQ(Gains(plug), (std::vector<double>{1, 1, 1, 1, 1}));
}

TEST(ParamChange, AShiftClickWithoutEditorClearsNothing)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  for (int idx : {kLFMute, kHFSolo})
  {
    plug.GetParam(idx)->Set(1.0);
    plug.OnParamChange(idx, kSourceUI, -1);
  }
  // With no editor open, soloing LMF clears no other mute or solo and writes nothing to the host:
  // LF stays muted while LMF and HF are soloed.
  plug.GetParam(kLMFSolo)->Set(1.0);
  plug.OnParamChange(kLMFSolo, kSourceUI, -1);
  EXPECT_EQ(Param(plug, kLFMute), 1.0);
  EXPECT_EQ(Param(plug, kHFSolo), 1.0);
  EXPECT_EQ(plug.mBandMute[kBandLF], 1);
  EXPECT_TRUE(host.Params().empty());
  EXPECT_EQ(Gains(plug), (std::vector<double>{0, 1, 0, 0, 1}));
}

// ---- Dim ramp ---------------------------------------------------------------------------------

TEST(ParamChange, DimTargetsFollowTheDimCopies)
{
  TALVO plug(MakeTALVOInstanceInfo());
  ILinearRamp& ramp = plug.mDimRamp;
  // The ramp starts out aimed at 1.0, the gain with dim off.
  ASSERT_EQ(ramp.mEnd, 1.0);

  // Dim Val changed while dim is off: aims at 1.0, which the ramp already ends at.
  ramp.mCounter = 123;
  ramp.mStart = 0.5;
  HostSets(plug, kDimVal, -30.0);
  EXPECT_EQ(plug.mDimVal, -30.0);
  EXPECT_EQ(ramp.mEnd, 1.0);
  EXPECT_EQ(ramp.mCounter, 123) << "not restarted";
  EXPECT_EQ(ramp.mStart, 0.5);

  // Dim on with -18 dB: a new target restarts the ramp from where it is.
  HostSets(plug, kDimVal, -18.0);
  // The current value is set to 0.9 so that the restart can be seen taking it as its start.
  ramp.mValue = 0.9;
  HostSets(plug, kDimOnOff, 1.0);
  // −18 dB gives a target of 10^(−18/20), about 0.126.
  EXPECT_DOUBLE_EQ(ramp.mEnd, std::pow(10.0, -18.0 / 20.0));
  EXPECT_EQ(ramp.mEnd, plug.DimRampTarget());
  EXPECT_EQ(ramp.mStart, 0.9);
  EXPECT_EQ(ramp.mCounter, 0);

  // The same target again: the ramp in progress runs on.
  ramp.mCounter = 10;
  // Recalling both dim parameters unchanged keeps the same target, so the counter carries on from
  // 10.
  plug.OnParamChange(kDimOnOff, kSourcePresetRecall, -1);
  plug.OnParamChange(kDimVal, kSourcePresetRecall, -1);
  EXPECT_EQ(ramp.mCounter, 10);

  // Dim off: back to 1.0.
  HostSets(plug, kDimOnOff, 0.0);
  EXPECT_EQ(ramp.mEnd, 1.0);
  EXPECT_EQ(ramp.mCounter, 0);
}

// ---- Commands ---------------------------------------------------------------------------------

TEST(ParamChange, FixedGUIScaleEntries)
{
  TALVO plug(MakeTALVOInstanceInfo());
  // Entries 0 to 10 rise in steps of 0.25 from 0.5 to 3.0, and any other index falls back to 1.0.
  const double kScales[11] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(plug.GetFixedGUIScale(i), kScales[i]) << i;
  for (int i : {11, 12, 100, -1, -100})
    EXPECT_EQ(plug.GetFixedGUIScale(i), 1.0) << i;
}

TEST(ParamChange, CommandsThatNeedAnEditorOnlyRunTheLatencyTailWithoutOne)
{
  // Without an editor these four commands set no request, change no scale and write nothing back
  // to the host; only the latency tail runs, and it reports 0 once.
  for (int cmd : {kCmdAbout, kCmdCheckForUpdate, kCmdSaveToDefault, kCmdGUIRescaled})
  {
    SCOPED_TRACE(cmd);
    CountingTALVO plug;
    HostWithLatency64(plug, "GarageBand");
    HostRecorder host(plug);
    plug.OnParamChange(cmd, kSourceUI, -1);
    EXPECT_FALSE(plug.mAboutRequested);
    EXPECT_FALSE(plug.mUpdateCheckRequested);
    EXPECT_FALSE(plug.mGUIResizePending);
    EXPECT_EQ(plug.mGUIScale, 1.0);
    EXPECT_TRUE(host.Params().empty());
    EXPECT_EQ(host.Latencies(), std::vector<int>{0});
    EXPECT_EQ(plug.ReportedLatency(), 0);
  }
}

TEST(ParamChange, GUIScaleCommandsWriteTheScaleBackAndRequestAResize)
{
  struct Case
  {
    int cmd;
    int fixedEntry;
    double scale;
  };
  // Reset gives 1.0 and the minimum command gives 0.5, whatever the entry. The fixed-scale command
  // reads the entry held in the first extra parameter, so entry 4 gives 1.5, entry 10 gives 3.0
  // and entry 0 gives 0.5.
  const Case kCases[] = {
      {kCmdResetGUIScale, 2, 1.0},      {kCmdSetMinGUIScale, 2, 0.5},    {kCmdFixedGUIScaleBase, 4, 1.5},
      {kCmdFixedGUIScaleBase, 10, 3.0}, {kCmdFixedGUIScaleBase, 0, 0.5},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::to_string(c.cmd) + " entry " + std::to_string(c.fixedEntry));
    CountingTALVO plug;
    // The scale starts at 2.0, which matches no case's result, so every case writes the scale back
    // to the host.
    plug.GetParam(kGUIScale)->Set(2.0);
    plug.mGUIScale = 2.0;
    plug.mExtraParams.Get(0)->Set(c.fixedEntry);
    HostRecorder host(plug);
    plug.OnParamChange(c.cmd, kSourceUI, -1);
    EXPECT_EQ(plug.mGUIScale, c.scale);
    EXPECT_DOUBLE_EQ(Param(plug, kGUIScale), c.scale);
    EXPECT_EQ(host.ParamIndices(), std::vector<int>{kGUIScale});
    EXPECT_TRUE(plug.mGUIResizePending);
    EXPECT_EQ(plug.mCalls, std::vector<int>{c.cmd}) << "index 0 does not run";
  }
}

TEST(ParamChange, AGUIScaleCommandForTheCurrentScaleStillRequestsAResize)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  // The scale parameter already holds 1.0, so there is nothing to write back, yet a resize is
  // still requested.
  plug.OnParamChange(kCmdResetGUIScale, kSourceUI, -1);
  EXPECT_TRUE(plug.mGUIResizePending);
  EXPECT_TRUE(host.Params().empty()) << "the parameter already was 1.0";
}

// ---- Latency tail -----------------------------------------------------------------------------

TEST(ParamChange, LatencyTailReportsZeroAtOnceOnlyUnderTheSixHosts)
{
  struct Case
  {
    const char* host; // null: not identified
    bool reportsAtOnce;
  };
  // Six names get 0 reported at once. Every other host, and an unidentified one, keeps its 64
  // while the latency the plug-in wants is still 0.
  const Case kCases[] = {
      {"fruity", true},   {"logic", true},          {"garageband", true}, {"presonus", true},
      {"waveform", true}, {"sadie", true},          {"reaper", false},    {"Pro Tools", false},
      {"Cubase", false},  {"some new host", false}, {nullptr, false},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.host ? c.host : "(not identified)");
    TALVO plug(MakeTALVOInstanceInfo());
    if (c.host)
      plug.SetHost(c.host, 0);
    static_cast<IPlugProcessor&>(plug).SetLatency(64);
    HostRecorder host(plug);
    HostSets(plug, kOutputVolume, -3.0);
    EXPECT_EQ(plug.WantedLatency(), 0);
    EXPECT_EQ(plug.ReportedLatency(), c.reportsAtOnce ? 0 : 64);
    EXPECT_EQ(host.Latencies(), c.reportsAtOnce ? std::vector<int>{0} : std::vector<int>{});

    // The host has 0 now (or still 64): a second call reports nothing more.
    host.Clear();
    HostSets(plug, kOutputVolume, -4.0);
    EXPECT_TRUE(host.Latencies().empty());
  }
}

TEST(ParamChange, LatencyTailRunsForIndicesWithoutAction)
{
  // Even indices that have no action run the latency tail, so the host named in HostWithLatency64
  // ends with 0 reported.
  for (int idx : {int{kEnableKeyboardControl}, int{kOnlineUpdateCheck}, 34, 37, 99})
  {
    SCOPED_TRACE(idx);
    TALVO plug(MakeTALVOInstanceInfo());
    HostWithLatency64(plug, "Studio One");
    plug.OnParamChange(idx, kSourceUI, -1);
    EXPECT_EQ(plug.ReportedLatency(), 0);
  }
}
