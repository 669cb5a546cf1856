/*
 * Checks IParam on its own. The tests cover how Init sets name, range, step and flags, and how Set
 * steps and clamps values. They also cover how values map to and from the normalized 0..1 form
 * through linear or power-curve shapes. Display text is checked as built from the step, from
 * per-value texts, or from a supplied function. The Display helper wraps GetDisplay so each case
 * can compare a std::string.
 */
#include "kit/IPlugParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using iplug::IParam;

namespace
{
// Fills a fresh WDL_String from GetDisplay. The value is read as normalized when asked, and
// withText false asks for the number even where a display text exists.
std::string Display(const IParam& param, double value, bool normalized = false, bool withText = true)
{
  WDL_String s;
  param.GetDisplay(value, normalized, s, withText);
  return s.Get();
}
} // namespace

TEST(Param, EnumIsSteppedLinearAndStartsAtItsDefault)
{
  IParam p;
  p.InitEnum("Mode", 2, 6, "lbl", IParam::kFlagCannotAutomate, "Grp");
  EXPECT_STREQ(p.GetName(), "Mode");
  EXPECT_STREQ(p.GetLabel(), "lbl");
  EXPECT_STREQ(p.GetGroup(), "Grp");
  EXPECT_EQ(p.Type(), IParam::kTypeEnum);
  EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
  // InitEnum adds the stepped flag to the flags passed in.
  EXPECT_EQ(p.GetFlags(), IParam::kFlagCannotAutomate | IParam::kFlagStepped);
  EXPECT_FALSE(p.GetCanAutomate());
  double lo = -1, hi = -1;
  p.GetRange(lo, hi);
  EXPECT_EQ(lo, 0.0);
  // An enum of 6 runs 0..5, so 1.0 normalizes to 1/5 = 0.2 and 0.6 maps to 0.6 * 5 = 3.
  EXPECT_EQ(hi, 5.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetDefault(), 2.0);
  EXPECT_EQ(p.Value(), 2.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(1.0), 0.2);
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.6), 3.0);
}

TEST(Param, SetRoundsStepsHalfAwayFromZeroThenClamps)
{
  IParam stepped;
  stepped.InitDouble("S", 0.0, -10.0, 10.0, 0.5, "", IParam::kFlagStepped);
  IParam smooth;
  smooth.InitDouble("D", 0.0, -10.0, 10.0, 0.5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const IParam* param;
    double in;
    double out;
  };
  // NaN is expected to come out as the minimum and infinity as the maximum. Only the stepped param
  // rounds, so the smooth one keeps 0.24.
  const Case kCases[] = {
      {&stepped, 0.25, 0.5},
      {&stepped, -0.25, -0.5},
      {&stepped, 0.24, 0.0},
      {&stepped, 1.3, 1.5},
      {&stepped, 12.0, 10.0},
      {&stepped, -99.0, -10.0},
      {&stepped, nan, -10.0},
      {&smooth, 0.24, 0.24},
      {&smooth, 10.5, 10.0},
      {&smooth, nan, -10.0},
      {&smooth, std::numeric_limits<double>::infinity(), 10.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.param->GetName()) + " " + std::to_string(c.in));
    // The cases hold const pointers, so the cast is needed to call Set.
    IParam& p = const_cast<IParam&>(*c.param);
    // Setting 3.0 first gives every case the same previous value to check, since the two params
    // are shared across cases.
    p.Set(3.0);
    p.Set(c.in);
    EXPECT_EQ(p.Value(), c.out);
    EXPECT_EQ(p.GetPrevious(), 3.0);
    // Constrain is expected to give the same value that Set stores.
    EXPECT_EQ(p.Constrain(c.in), c.out);
  }
}

TEST(Param, PowerCurveMapsHalfWayToASixteenthOfTheRange)
{
  IParam p;
  p.InitDouble("F", 200.0, 10.0, 22000.0, 1.0, "Hz", 0, "", IParam::ShapePowCurve(4.0));
  // 0.5 to the fourth is 0.0625, and 10 + 0.0625 * 21990 = 1384.375.
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), 1384.375);
  EXPECT_DOUBLE_EQ(p.ToNormalized(1384.375), 0.5);
  EXPECT_EQ(p.FromNormalized(0.0), 10.0);
  EXPECT_EQ(p.FromNormalized(1.0), 22000.0);
  for (double f : {10.0, 200.0, 700.0, 2500.0, 8000.0, 22000.0})
    EXPECT_NEAR(p.FromNormalized(p.ToNormalized(f)), f, 1e-9 * f);
  // No stepping or clamping inside the mapping.
  EXPECT_GT(p.FromNormalized(1.1), 22000.0);
}

TEST(Param, LinearShapeIsTheDefaultAndSetNormalizedUsesIt)
{
  IParam p;
  p.InitDouble("V", 0.0, -24.0, 24.0, 0.5, "dB");
  // (12 + 24) / 48 = 0.75, and SetNormalized(0.25) gives -24 + 0.25 * 48 = -12.
  EXPECT_DOUBLE_EQ(p.ToNormalized(12.0), 0.75);
  p.SetNormalized(0.25);
  EXPECT_DOUBLE_EQ(p.Value(), -12.0);
  EXPECT_DOUBLE_EQ(p.GetNormalized(), 0.25);
  // GetDefault(true) gives the default in normalized form; 0 is the middle of -24..24.
  EXPECT_DOUBLE_EQ(p.GetDefault(true), 0.5);
}

TEST(Param, DisplayPrecisionFollowsTheStep)
{
  struct Case
  {
    double step;
    double value;
    const char* text;
  };
  // The decimals shown follow the step: none for 1, one for 0.5 and 0.1, two for 0.01, three for
  // 0.001. -18.25 at step 0.1 is expected as -18.2, and 0.755 at 0.01 as 0.76.
  const Case kCases[] = {
      {1.0, 200.0, "200"},   {1.0, 1384.375, "1384"}, {0.5, -18.0, "-18.0"}, {0.1, -18.25, "-18.2"},
      {0.1, -18.0, "-18.0"}, {0.01, 1.0, "1.00"},     {0.01, 0.755, "0.76"}, {0.001, 0.5, "0.500"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.step);
    IParam p;
    p.InitDouble("P", 0.0, -100000.0, 100000.0, c.step);
    EXPECT_EQ(Display(p, c.value), c.text);
  }
}

TEST(Param, DisplayTextsStandForExactlyTheirValues)
{
  IParam p;
  p.InitEnum("B", 0, 3);
  p.SetDisplayText(0, "Off");
  p.SetDisplayText(1, "In");
  EXPECT_EQ(p.NDisplayTexts(), 2);
  EXPECT_STREQ(p.GetDisplayText(1.0), "In");
  // A text is found only for a value equal to its entry's index, so 0.5 and 2.0 give the empty
  // string.
  EXPECT_STREQ(p.GetDisplayText(0.5), "");
  EXPECT_STREQ(p.GetDisplayText(2.0), "");
  double v = -1;
  EXPECT_STREQ(p.GetDisplayTextAtIdx(1, &v), "In");
  EXPECT_EQ(v, 1.0);
  EXPECT_STREQ(p.GetDisplayTextAtIdx(2, &v), "");

  EXPECT_EQ(Display(p, 1.0), "In");
  EXPECT_EQ(Display(p, 1.0, false, false), "1");
  // With no text for 2, the number is shown as an integer.
  EXPECT_EQ(Display(p, 2.0), "2");
  // A normalised position is stepped to the nearest entry before its text is looked up.
  EXPECT_EQ(Display(p, 0.4, true), "In");

  // Setting an existing index replaces its text rather than adding one, so the count stays 2.
  p.SetDisplayText(1, "On");
  EXPECT_EQ(p.NDisplayTexts(), 2);
  p.Set(1);
  WDL_String s;
  p.GetDisplay(s);
  EXPECT_STREQ(s.Get(), "On");
}

TEST(Param, DisplayFunctionReplacesTheNumber)
{
  IParam p;
  // The function receives the value and writes the whole text, so 1.25 becomes 125%.
  p.InitDouble("G", 1.0, 0.5, 3.0, 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom,
               [](double v, WDL_String& s)
               { s.SetFormatted(32, "%d%%", static_cast<int>(std::lround(v * 100))); });
  EXPECT_EQ(Display(p, 1.25), "125%");
}
