/*
 * Checks every host parameter of the plug-in against a hand-written table, plus the one extra
 * parameter kept outside the host list. Each test builds a fresh TalvoRig and reads parameters
 * through IParam getters, comparing names, ranges, steps, defaults, flags, groups, enum texts and
 * formatted displays. Further tests check how display precision follows the step, the nonlinear
 * crossover frequency mapping, and that InitParameters takes its defaults from the plug-in's
 * member copies. DisplayOf is the shared helper for formatting a parameter's current value.
 */
#include "tests/support/TalvoRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iplug;

using talvo_test::TalvoRig;

namespace
{
using Texts = std::vector<std::string>;

const Texts kOffOn = {"Off", "On"};
// Shared by all five channel route enums, whose range 0 to 4 gives exactly these five texts.
const Texts kRoutes = {"0: 1-2", "1: 3-4", "2: 5-6", "3: 7-8", "4: 9-10"};

// One expected parameter; the table test requires the row at position i to carry index i.
struct ParamRow
{
  int index;
  const char* name;
  IParam::EParamType type;
  double min, max, step, defaultValue;
  const char* label;
  const char* group;
  int flags;
  Texts texts;         // enumerations: one per value, in order
  const char* display; // doubles: the display of the default
};

constexpr IParam::EParamType kEnum = IParam::kTypeEnum;
constexpr IParam::EParamType kDouble = IParam::kTypeDouble;
constexpr int kStepped = IParam::kFlagStepped;
constexpr int kNoAuto = IParam::kFlagCannotAutomate;

// Rows must stay in parameter index order and cover every parameter. ByPass deliberately uses
// "Off"/"In" rather than kOffOn.
const ParamRow kRows[] = {
    {kGUIScale, "GUI Scale", kDouble, 0.5, 3.0, 0.01, 1.0, "", "GUI", kNoAuto, {}, "1.00"},
    {kToggleTooltips, "Toggle Tooltips", kEnum, 0, 1, 1, 1, "", "GUI", kNoAuto | kStepped, kOffOn, nullptr},
    {kByPass, "ByPass Off/On", kEnum, 0, 1, 1, 0, "", "Processing", kStepped, {"Off", "In"}, nullptr},
    {kProcessingMode,
     "Processing Mode",
     kEnum,
     0,
     5,
     1,
     0,
     "",
     "Processing",
     kStepped,
     {"Stereo", "Left", "Right", "Mid/Sum", "Side/Diff", "MultiChannel"},
     nullptr},
    {kXOver1Freq, "XOver1 Freq.", kDouble, 10, 22000, 1, 200, "Hz", "Processing", 0, {}, "200"},
    {kXOver2Freq, "XOver2 Freq.", kDouble, 10, 22000, 1, 700, "Hz", "Processing", 0, {}, "700"},
    {kXOver3Freq, "XOver3 Freq.", kDouble, 10, 22000, 1, 2500, "Hz", "Processing", 0, {}, "2500"},
    {kXOver4Freq, "XOver4 Freq.", kDouble, 10, 22000, 1, 8000, "Hz", "Processing", 0, {}, "8000"},
    {kFilterSlope,
     "Filter Slope",
     kEnum,
     0,
     1,
     1,
     0,
     "",
     "Processing",
     kStepped,
     {"24 dB/Oct", "48 dB/Oct"},
     nullptr},
    {kLFMute, "LF Mute", kEnum, 0, 1, 1, 0, "", "Band LF", kStepped, kOffOn, nullptr},
    {kLMFMute, "LMF Mute", kEnum, 0, 1, 1, 0, "", "Band LMF", kStepped, kOffOn, nullptr},
    {kMFMute, "MF Mute", kEnum, 0, 1, 1, 0, "", "Band MF", kStepped, kOffOn, nullptr},
    {kHMFMute, "HMF Mute", kEnum, 0, 1, 1, 0, "", "Band HMF", kStepped, kOffOn, nullptr},
    {kHFMute, "HF Mute", kEnum, 0, 1, 1, 0, "", "Band HF", kStepped, kOffOn, nullptr},
    {kLFSolo, "LF Solo", kEnum, 0, 1, 1, 0, "", "Band LF", kStepped, kOffOn, nullptr},
    {kLMFSolo, "LMF Solo", kEnum, 0, 1, 1, 0, "", "Band LMF", kStepped, kOffOn, nullptr},
    {kMFSolo, "MF Solo", kEnum, 0, 1, 1, 0, "", "Band MF", kStepped, kOffOn, nullptr},
    {kHMFSolo, "HMF Solo", kEnum, 0, 1, 1, 0, "", "Band HMF", kStepped, kOffOn, nullptr},
    {kHFSolo, "HF Solo", kEnum, 0, 1, 1, 0, "", "Band HF", kStepped, kOffOn, nullptr},
    {kMonitorMode,
     "Monitor Mode",
     kEnum,
     0,
     4,
     1,
     0,
     "",
     "Processing",
     kStepped,
     {"Stereo", "Left", "Right", "Mid/Sum", "Side/Diff"},
     nullptr},
    {kDimOnOff, "Dim Off/On", kEnum, 0, 1, 1, 0, "", "Processing", kStepped, kOffOn, nullptr},
    {kDimVal, "Dim Val", kDouble, -60, 0, 0.1, -18, "dB", "Processing", 0, {}, "-18.0"},
    {kOutputVolume, "Output Volume", kDouble, -24, 24, 0.5, 0, "dB", "Processing", 0, {}, "0.0"},
    {kMonitorPlacement,
     "Monitor Placement",
     kEnum,
     0,
     3,
     1,
     0,
     "",
     "Processing",
     kStepped,
     {"Off", "Center", "Left", "Right"},
     nullptr},
    {kCHRoute1, "CH Route 1", kEnum, 0, 4, 1, 0, "", "Processing", kStepped, kRoutes, nullptr},
    {kCHRoute2, "CH Route 2", kEnum, 0, 4, 1, 0, "", "Processing", kStepped, kRoutes, nullptr},
    {kCHRoute3, "CH Route 3", kEnum, 0, 4, 1, 0, "", "Processing", kStepped, kRoutes, nullptr},
    {kCHRoute4, "CH Route 4", kEnum, 0, 4, 1, 0, "", "Processing", kStepped, kRoutes, nullptr},
    {kCHRoute5, "CH Route 5", kEnum, 0, 4, 1, 0, "", "Processing", kStepped, kRoutes, nullptr},
    {kEnableKeyboardControl, "Enable Keyboard Control", kEnum, 0, 1, 1, 0, "", "GUI", kNoAuto | kStepped,
     kOffOn, nullptr},
    {kSwapLeftRight, "Swap Left/Right", kEnum, 0, 1, 1, 0, "", "Processing", kStepped, kOffOn, nullptr},
    {kOnlineUpdateCheck, "Online Update Check", kEnum, 0, 1, 1, 1, "", "GUI", kNoAuto | kStepped, kOffOn,
     nullptr},
    {kEnableSideChain, "Enable side chain", kEnum, 0, 1, 1, 0, "", "Processing", kStepped, kOffOn, nullptr},
    {kMonitorSideChain, "Monitor side chain", kEnum, 0, 1, 1, 0, "", "Processing", kStepped, kOffOn, nullptr},
};

// Formats the current value through GetDisplay and copies it into a std::string, so comparisons
// are by content rather than by pointer.
std::string DisplayOf(const IParam& p)
{
  WDL_String s;
  p.GetDisplay(s);
  return s.Get();
}
} // namespace

TEST(Parameters, TableHoldsAll34AsTabled)
{
  TalvoRig rig;
  TALVO& plug = *rig.plug;
  ASSERT_EQ(plug.NParams(), kNumParams);
  // Fails if a parameter is added to the plug-in without a matching row here, or the reverse.
  ASSERT_EQ(sizeof kRows / sizeof kRows[0], static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamRow& row = kRows[i];
    SCOPED_TRACE(row.name);
    // Catches a row inserted out of order, which would otherwise shift every later comparison.
    ASSERT_EQ(row.index, i);
    const IParam& p = *plug.GetParam(i);
    EXPECT_STREQ(p.GetName(), row.name);
    EXPECT_EQ(p.Type(), row.type);
    EXPECT_EQ(p.GetMin(), row.min);
    EXPECT_EQ(p.GetMax(), row.max);
    EXPECT_EQ(p.GetStep(), row.step);
    EXPECT_EQ(p.GetDefault(), row.defaultValue);
    // The rig is freshly built and nothing has been set, so the current value must still be the
    // default.
    EXPECT_EQ(p.Value(), row.defaultValue);
    EXPECT_STREQ(p.GetLabel(), row.label);
    EXPECT_STREQ(p.GetGroup(), row.group);
    EXPECT_EQ(p.GetFlags(), row.flags);
    EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
    // Asserted rather than expected so the loop below never reads past the plug-in's texts;
    // doubles have no texts and skip the loop.
    ASSERT_EQ(p.NDisplayTexts(), static_cast<int>(row.texts.size()));
    for (size_t v = 0; v < row.texts.size(); ++v)
    {
      EXPECT_EQ(p.GetDisplayText(static_cast<double>(v)), row.texts[v]);
      WDL_String s;
      // Passing false gives the plain enum index rather than a normalised value, so index v must
      // format as the v-th text.
      p.GetDisplay(static_cast<double>(v), false, s);
      EXPECT_EQ(std::string(s.Get()), row.texts[v]);
    }
    // Only doubles carry an expected display; enums are covered by their texts above.
    if (row.display)
    {
      EXPECT_EQ(DisplayOf(p), row.display);
    }
  }
}

TEST(Parameters, DisplayPrecisionFollowsEachStep)
{
  TalvoRig rig;
  struct Case
  {
    int index;
    double value;
    const char* text;
  };
  // Decimals follow the step: 0.1 and 0.5 give one place ("-24.0"), 1 gives none ("22000"), and
  // 0.01 gives two, so 0.5 shows as "0.50".
  const Case kCases[] = {
      {kDimVal, -17.3, "-17.3"},     {kOutputVolume, 6.5, "6.5"},     {kOutputVolume, -24.0, "-24.0"},
      {kXOver2Freq, 1384.0, "1384"}, {kXOver4Freq, 22000.0, "22000"}, {kGUIScale, 1.25, "1.25"},
      {kGUIScale, 0.5, "0.50"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.text);
    IParam& p = *rig.plug->GetParam(c.index);
    // Set changes the rig's parameter for the rest of the test, so each case sets its own value
    // immediately before reading it.
    p.Set(c.value);
    EXPECT_EQ(DisplayOf(p), c.text);
  }
}

TEST(Parameters, CrossoverFrequenciesUseTheFourthPowerCurve)
{
  TalvoRig rig;
  for (int i = kXOver1Freq; i <= kXOver4Freq; ++i)
  {
    const IParam& p = *rig.plug->GetParam(i);
    // With a fourth-power curve, normalised 0.5 maps to 10 + (22000 - 10) * 0.5^4 = 10 + 1374.375
    // = 1384.375 Hz, and the inverse must return 0.5.
    EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), 1384.375) << i;
    EXPECT_DOUBLE_EQ(p.ToNormalized(1384.375), 0.5) << i;
  }
  // Every other parameter is linear: half way is the middle of its range.
  const IParam& dim = *rig.plug->GetParam(kDimVal);
  // Linear mapping across -60 to 0 dB: -60 + 60 * 0.5 = -30.
  EXPECT_DOUBLE_EQ(dim.FromNormalized(0.5), -30.0);
}

TEST(Parameters, DefaultsAreTakenFromTheCopies)
{
  TalvoRig rig;
  TALVO& plug = *rig.plug;
  // The member copies are changed before InitParameters runs, so the new defaults can only have
  // come from them. mXOverFreq is zero-based, so index 2 feeds kXOver3Freq.
  plug.mDimVal = -30.0;
  plug.mXOverFreq[2] = 3000.0;
  plug.mProcessingMode = kProcessingMidSum;
  plug.mTooltips = 0;
  plug.InitParameters();
  EXPECT_EQ(plug.GetParam(kDimVal)->GetDefault(), -30.0);
  EXPECT_EQ(plug.GetParam(kXOver3Freq)->GetDefault(), 3000.0);
  EXPECT_EQ(plug.GetParam(kProcessingMode)->GetDefault(), kProcessingMidSum);
  EXPECT_EQ(plug.GetParam(kToggleTooltips)->GetDefault(), 0.0);
}

TEST(Parameters, FixedGUIScaleIsAnExtraParameterAtTag44)
{
  TalvoRig rig;
  TALVO& plug = *rig.plug;
  // The extra parameter's base tag must equal the command constant, and that constant is pinned to
  // 44.
  EXPECT_EQ(plug.mExtraParamBaseTag, kCmdFixedGUIScaleBase);
  EXPECT_EQ(plug.mExtraParamBaseTag, 44);
  ASSERT_EQ(plug.mExtraParams.GetSize(), 1);
  const IParam& p = *plug.mExtraParams.Get(0);
  EXPECT_STREQ(p.GetName(), "Fixed GUI Scale");
  EXPECT_EQ(p.Type(), IParam::kTypeEnum);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 10.0);
  EXPECT_EQ(p.GetDefault(), 2.0);
  EXPECT_EQ(p.GetFlags(), IParam::kFlagStepped);
  EXPECT_STREQ(p.GetLabel(), "");
  EXPECT_STREQ(p.GetGroup(), "");
  // The default index 2 picks the third text, since the scales run from 50% in steps of 25%: 50 +
  // 2 * 25 = 100%.
  EXPECT_EQ(DisplayOf(p), "100%");
  const Texts kScales = {"50%",  "75%",  "100%", "125%", "150%", "175%",
                         "200%", "225%", "250%", "275%", "300%"};
  ASSERT_EQ(p.NDisplayTexts(), 11);
  for (int v = 0; v < 11; ++v)
    EXPECT_EQ(p.GetDisplayText(v), kScales[static_cast<size_t>(v)]);

  // Not a host parameter.
  for (int i = 0; i < plug.NParams(); ++i)
    EXPECT_STRNE(plug.GetParam(i)->GetName(), "Fixed GUI Scale");
  // Expects the index one past the last host parameter to yield no parameter, so the extra one is
  // not reachable through GetParam.
  EXPECT_EQ(plug.GetParam(kNumParams), nullptr);
}
