#include "tests/editor/ProductRig.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace iplug;

// The value box, driven through the context's events on the product's "Dim val" box (58 x 20 at
// (430, 445), gearing 4, vertical) and on boxes of the tests' own.

namespace
{
const float kBoxX = product::kDimValRect.MW();
const float kBoxY = product::kDimValRect.MH();

const IMouseMod kLeft(true, false);
IMouseMod With(bool shift, bool ctrl)
{
  return IMouseMod(true, false, shift, ctrl);
}

double DimValue(const ProductRig& rig)
{
  return rig.plug.GetParam(kDimVal)->Value();
}
} // namespace

TEST(ValueBox, ADragMovesTheValueByTheGearingAndTenTimesFinerWithShift)
{
  struct Case
  {
    const char* what;
    double start;
    float dx, dy;
    int moves;
    bool shift;
    double expected;
  };
  const Case cases[] = {
      {"up 80 px: the whole range", -60.0, 0, -80, 8, false, 0.0},
      {"up 40 px: half of it", -60.0, 0, -40, 4, false, -30.0},
      {"down 80 px from the top", 0.0, 0, 80, 8, false, -60.0},
      {"with Shift up 800 px: the whole range", -60.0, 0, -800, 8, true, 0.0},
      {"with Shift up 80 px: a tenth", -60.0, 0, -80, 8, true, -54.0},
      {"sideways moves a vertical box nowhere", -30.0, 80, 0, 8, false, -30.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    rig.HostSets(kDimVal, c.start);
    rig.Forget();
    rig.ui->OnMouseDown(kBoxX, kBoxY, With(c.shift, false));
    EXPECT_TRUE(rig.ui->IsCursorHidden());
    EXPECT_TRUE(rig.ui->IsCursorLocked());
    float y = kBoxY;
    for (int i = 0; i < c.moves; ++i)
    {
      y += c.dy / c.moves;
      rig.ui->OnMouseDrag(kBoxX + c.dx * (i + 1) / c.moves, y, c.dx / c.moves, c.dy / c.moves,
                          With(c.shift, false));
    }
    rig.ui->OnMouseUp(kBoxX, y, With(c.shift, false));
    EXPECT_FALSE(rig.ui->IsCursorHidden());

    EXPECT_NEAR(DimValue(rig), c.expected, 1e-9);
    EXPECT_EQ(rig.plug.mDimVal, DimValue(rig)) << "the handler has run with the value";
    // Every move sends what it set: the handler with kSourceUI, and the host.
    const std::vector<double> sent = rig.plug.ValuesFromUI(kDimVal);
    ASSERT_EQ(sent.size(), static_cast<size_t>(c.moves));
    EXPECT_NEAR(sent.back(), c.expected, 1e-9);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>(static_cast<size_t>(c.moves), kDimVal));
  }
}

TEST(ValueBox, ADragPastTheEndStopsThereAndComesBackAtOnce)
{
  ProductRig rig;
  rig.HostSets(kDimVal, -60.0);
  rig.ui->OnMouseDown(kBoxX, kBoxY, kLeft);
  for (int i = 0; i < 12; ++i)
    rig.ui->OnMouseDrag(kBoxX, kBoxY - 10.0f * (i + 1), 0, -10, kLeft);
  EXPECT_EQ(DimValue(rig), 0.0) << "120 px up stops at the top";
  rig.ui->OnMouseDrag(kBoxX, kBoxY - 110.0f, 0, 10, kLeft);
  EXPECT_NEAR(DimValue(rig), -7.5, 1e-9) << "the kept value was clamped: 10 px back is an eighth";
  rig.ui->OnMouseUp(kBoxX, kBoxY - 110.0f, kLeft);
}

TEST(ValueBox, ACtrlClickSetsTheDefaultAndACtrlDragChangesNothing)
{
  ProductRig rig;
  rig.HostSets(kDimVal, -40.0);
  rig.Forget();
  rig.ui->OnMouseDown(kBoxX, kBoxY, With(false, true));
  EXPECT_EQ(DimValue(rig), -18.0);
  EXPECT_EQ(rig.plug.ValuesFromUI(kDimVal), std::vector<double>{-18.0});
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kDimVal});
  for (int i = 0; i < 5; ++i)
    rig.ui->OnMouseDrag(kBoxX, kBoxY - 10.0f * (i + 1), 0, -10, With(false, true));
  rig.ui->OnMouseUp(kBoxX, kBoxY - 50.0f, With(false, true));
  EXPECT_EQ(DimValue(rig), -18.0);
  EXPECT_EQ(rig.plug.mCalls.size(), 1u);

  // A right-click opens no prompt on the box.
  rig.Click(kBoxX, kBoxY, IMouseMod(false, true));
  EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
  EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
}

TEST(ValueBox, TheWheelMovesByAHundredthAThousandthWithShiftATenthWithCtrl)
{
  struct Case
  {
    const char* what;
    bool shift, ctrl;
    float delta;
    double normalized; // from 0.5
  };
  const Case cases[] = {
      {"plain", false, false, 1.0f, 0.51},
      {"Shift", true, false, 1.0f, 0.501},
      {"Ctrl", false, true, 1.0f, 0.6},
      {"Ctrl wins over Shift", true, true, 1.0f, 0.6},
      {"a delta of -2 twice as far down", false, false, -2.0f, 0.48},
      {"Shift, -3", true, false, -3.0f, 0.497},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    rig.HostSets(kDimVal, -30.0);
    rig.Forget();
    rig.ui->OnMouseWheel(kBoxX, kBoxY, IMouseMod(false, false, c.shift, c.ctrl), c.delta);
    EXPECT_NEAR(DimValue(rig), -60.0 + 60.0 * c.normalized, 1e-9);
    EXPECT_EQ(rig.plug.ValuesFromUI(kDimVal).size(), 1u);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kDimVal});
  }
  ProductRig rig;
  rig.HostSets(kDimVal, -0.1);
  rig.ui->OnMouseWheel(kBoxX, kBoxY, IMouseMod(), 1.0f);
  EXPECT_EQ(DimValue(rig), 0.0) << "kept inside the range";
}

TEST(ValueBox, OnASteppedParameterTheWheelMovesOneStepToThreeDecimalsAndTheKnobToTheStep)
{
  // Both on "Monitor Placement" (0..3, step 1): one step whatever the delta's size.
  struct Case
  {
    const char* what;
    double start;
    float delta;
    double expected;
  };
  const Case cases[] = {
      {"+1", 1, 1.0f, 2},    {"+0.2", 1, 0.2f, 2},         {"+5", 1, 5.0f, 2},
      {"-0.5", 1, -0.5f, 0}, {"past the top", 3, 1.0f, 3}, {"past the bottom", 0, -1.0f, 0},
  };
  const IRECT boxRect(10, 480, 70, 500);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    auto* box = rig.Attach(new IVParameterControlQM(boxRect, kMonitorPlacement, product::DimValueStyle(),
                                                    kVertical, false, false, 4.0));
    rig.plug.GetParam(kMonitorPlacement)->Set(c.start);
    box->SetValueFromDelegate(c.start / 3.0);
    rig.Forget();
    rig.ui->OnMouseWheel(boxRect.MW(), boxRect.MH(), IMouseMod(), c.delta);
    EXPECT_EQ(rig.plug.GetParam(kMonitorPlacement)->Value(), c.expected);
    EXPECT_EQ(rig.plug.ValuesFromUI(kMonitorPlacement), std::vector<double>{c.expected});
  }

  // From a value between steps the box keeps three decimals, while the knob lands on the step.
  ProductRig rig;
  auto* box = rig.Attach(new IVParameterControlQM(boxRect, kMonitorPlacement, product::DimValueStyle(),
                                                  kVertical, false, false, 4.0));
  auto* knob = rig.Attach(new IBKnobMultiControlQM(
      100, 460, kMonitorPlacement, rig.Bitmap("knob_xover1.png", 51), product::CrossoverStyle(), IColor(), 6,
      0, true, false, false, 1, false, false, 4.0, 0.0f));
  // Each sets its own slot; the other one then follows what was sent.
  std::vector<double> after;
  for (IControl* c : {static_cast<IControl*>(box), static_cast<IControl*>(knob)})
  {
    c->SetValue(0.12345); // 0.37035 of the range
    const IRECT r = c->GetRECT();
    rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(), 1.0f);
    after.push_back(c->GetValue());
  }
  EXPECT_EQ(after[0], 1.37 / 3.0);
  EXPECT_EQ(after[1], 1.0 / 3.0);
}

TEST(ValueBox, WithStepsInParamUnitsTheWheelStepsWholeTenthsOrThrees)
{
  struct Case
  {
    const char* what;
    double start;
    bool shift, ctrl;
    float delta;
    double expected;
  };
  const Case cases[] = {
      {"to the whole dB, then one on", -18.4, false, false, 1.0f, -17.0},
      {"halves away from zero", -18.5, false, false, -1.0f, -20.0},
      {"Shift: tenths", -18.46, true, false, 1.0f, -18.4},
      {"Ctrl: threes", -19.6, false, true, 1.0f, -18.0},
      {"clamped", -0.2, false, true, 1.0f, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    rig.dimBox->mWheelStepsInParamUnits = true;
    rig.HostSets(kDimVal, c.start);
    rig.Forget();
    rig.ui->OnMouseWheel(kBoxX, kBoxY, IMouseMod(false, false, c.shift, c.ctrl), c.delta);
    EXPECT_NEAR(DimValue(rig), c.expected, 1e-9);
    EXPECT_EQ(rig.plug.ValuesFromUI(kDimVal).size(), 1u);
  }
}

TEST(ValueBox, ADoubleClickOpensATextEntryWhoseValueIsSentOnce)
{
  ProductRig rig;
  const int boxIdx = rig.ui->GetControlIdx(rig.dimBox);
  rig.MoveTo(kBoxX, kBoxY);
  ASSERT_EQ(rig.ui->mMouseOverIdx, boxIdx);
  rig.ui->OnMouseDown(kBoxX, kBoxY, kLeft);
  rig.ui->OnMouseUp(kBoxX, kBoxY, kLeft);
  rig.ui->OnMouseDblClick(kBoxX, kBoxY, kLeft);
  rig.ui->OnMouseUp(kBoxX, kBoxY, kLeft);
  ITextEntryControl* entry = rig.ui->GetTextEntryControl();
  ASSERT_TRUE(entry->IsShown());
  EXPECT_EQ(entry->GetEditText(), "-18.0");
  EXPECT_EQ(entry->GetRECT(), product::kDimValRect);
  EXPECT_EQ(DimValue(rig), -18.0) << "never the double-click reset";

  // The pointer moves on while the user types; the answer comes with the index it had.
  rig.MoveTo(5, 5);
  int indexDuringChange = -2;
  rig.plug.mOnCall = [&](int) { indexDuringChange = rig.ui->mMouseOverIdx; };
  rig.Forget();
  for (const char* k : {"-", "2", "4"})
    rig.ui->OnKeyDown(5, 5, IKeyPress(k, 0));
  rig.ui->OnKeyDown(5, 5, IKeyPress("\r", kVK_RETURN));
  EXPECT_FALSE(entry->IsShown());
  EXPECT_EQ(DimValue(rig), -24.0);
  EXPECT_EQ(rig.plug.ValuesFromUI(kDimVal), std::vector<double>{-24.0});
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kDimVal});
  EXPECT_EQ(indexDuringChange, boxIdx);
  EXPECT_EQ(rig.ui->mMouseOverIdx, rig.ui->GetControlIdx(rig.background)) << "put back";
}

TEST(ValueBox, TheNumericKeypadTypesItsDigitsDecimalMarkAndSignIntoTheEntry)
{
  // Keys as the window gives them: the keypad's keysyms, then its Enter.
  struct Case
  {
    const char* what;
    std::vector<unsigned long> keys;
    const char* typed;
    double value;
  };
  const Case cases[] = {
      {"digits and the decimal point",
       {XK_KP_Subtract, XK_KP_1, XK_KP_2, XK_KP_Decimal, XK_KP_5},
       "-12.5",
       -12.5},
      {"the separator as a decimal comma",
       {XK_KP_Subtract, XK_KP_7, XK_KP_Separator, XK_KP_2, XK_KP_5},
       "-7,25",
       -7.25},
      {"every digit",
       {XK_KP_Subtract, XK_KP_0, XK_KP_3, XK_KP_4, XK_KP_6, XK_KP_8, XK_KP_9},
       "-034689",
       -60.0},
      {"the plus sign", {XK_KP_Add, XK_KP_0}, "+0", 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    rig.MoveTo(kBoxX, kBoxY);
    rig.ui->OnMouseDblClick(kBoxX, kBoxY, kLeft);
    rig.ui->OnMouseUp(kBoxX, kBoxY, kLeft);
    ITextEntryControl* entry = rig.ui->GetTextEntryControl();
    ASSERT_TRUE(entry->IsShown());
    IGraphicsLinux::PlatformEvent e;
    e.type = IGraphicsLinux::PlatformEvent::kKeyPress;
    for (unsigned long key : c.keys)
    {
      e.keysym = key;
      EXPECT_TRUE(rig.ui->HandlePlatformEvent(e));
    }
    EXPECT_EQ(entry->GetEditText(), c.typed);
    e.keysym = XK_KP_Enter;
    EXPECT_TRUE(rig.ui->HandlePlatformEvent(e));
    EXPECT_FALSE(entry->IsShown()) << "Enter on the keypad commits";
    EXPECT_EQ(DimValue(rig), c.value);
  }
}

TEST(ValueBox, WithThePromptDisabledADoubleClickDoesNothing)
{
  ProductRig rig;
  auto* box = rig.Attach(new IVParameterControlQM(IRECT(10, 480, 70, 500), kDimVal, product::DimValueStyle(),
                                                  kVertical, true, false, 4.0));
  rig.HostSets(kDimVal, -40.0);
  rig.Forget();
  rig.ui->OnMouseDblClick(40, 490, kLeft);
  EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
  EXPECT_EQ(DimValue(rig), -40.0);
  EXPECT_TRUE(rig.plug.mCalls.empty());
  EXPECT_EQ(box->GetValue(), rig.plug.GetParam(kDimVal)->GetNormalized());
}

TEST(ValueBox, ADisabledBoxDrawsItsTextAtHalfTheAlpha)
{
  ProductRig rig(true);
  rig.Redraw();
  const std::vector<uint32_t> enabled = rig.Pixels(product::kDimValRect);
  rig.dimBox->SetDisabled(true);
  EXPECT_TRUE(rig.dimBox->IsDisabled());
  rig.ui->Draw();
  const std::vector<uint32_t> disabled = rig.Pixels(product::kDimValRect);
  int maxEnabled = 0, maxDisabled = 0, solid = 0;
  for (size_t i = 0; i < enabled.size(); ++i)
  {
    maxEnabled = std::max(maxEnabled, Alpha(enabled[i]));
    maxDisabled = std::max(maxDisabled, Alpha(disabled[i]));
    if (Alpha(enabled[i]) == 255)
    {
      ++solid;
      EXPECT_EQ(Alpha(disabled[i]), 127) << i;
      EXPECT_NEAR(Red(disabled[i]), 64, 2);
    }
  }
  EXPECT_GT(solid, 20) << "the glyphs have solid pixels";
  EXPECT_EQ(maxEnabled, 255);
  EXPECT_EQ(maxDisabled, 127) << "255 halved, not the disabled blend's quarter";
}

TEST(ValueBox, TheUnitLabelFollowsAfterOneSpaceOnlyWhenThereIsOne)
{
  struct Case
  {
    const char* what;
    int paramIdx;
    bool showLabel;
    const char* expected;
  };
  const Case cases[] = {
      {"display text, a space, the label", kDimVal, true, "-18.0 dB"},
      {"no label shown", kDimVal, false, "-18.0"},
      {"an empty label adds nothing, not even the space", kMonitorPlacement, true, "Off"},
      {"an enumerated parameter shows its display text", kFilterSlope, false, "24 dB/Oct"},
  };
  const IRECT boxRect(10, 480, 130, 500);
  const IRECT probeRect(140, 480, 260, 500);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig(true);
    rig.Attach(new IVParameterControlQM(boxRect, c.paramIdx, product::DimValueStyle(), kVertical, false,
                                        c.showLabel, 4.0));
    rig.Attach(new TextProbe(probeRect, product::DimValueStyle(), c.expected));
    auto* wrong = rig.Attach(new TextProbe(IRECT(270, 480, 390, 500), product::DimValueStyle(),
                                           (std::string(c.expected) + " ").c_str()));
    rig.Redraw();
    const std::vector<uint32_t> box = rig.Pixels(boxRect);
    EXPECT_EQ(box, rig.Pixels(probeRect));
    EXPECT_NE(box, rig.Pixels(wrong->GetRECT())) << "a trailing space would show";
  }
}
