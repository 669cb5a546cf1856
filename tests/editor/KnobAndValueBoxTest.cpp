/*
 * Tests the mouse behaviour shared by the bitmap knob (IBKnobMultiControlQM) and the value box
 * (IVParameterControlQM): drags, stopping at the ends, Ctrl-click defaults, wheel steps, stepped
 * parameters, disabled prompts and the double-click text entry. A case usually builds a fresh
 * EditorRig, has StartFrom set the start value from the host and clear the records, and sends
 * events to the control's centre. It then checks the parameter, the handler's own copy, the values
 * sent with kSourceUI and the host's notifications. Find lets one table mix the editor's controls
 * with ones the test attaches through OwnKnob and OwnBox.
 */
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace iplug;

// What the bitmap knob and the value box do alike, and where they differ, with their mouse
// events, driven through the context's events: on the product's output-volume knob (100 x 100 at
// (300, 373), gearing 4, -24..24 dB), its "Dim val" box (58 x 20 at (430, 445), gearing 4,
// vertical, -60..0 dB), its crossover knobs, and on knobs and boxes of the tests' own, attached on
// top of the others.

namespace
{
// A left button with no modifiers. With keeps the left button and adds Shift or Ctrl as asked.
const IMouseMod kLeft(true, false);
IMouseMod With(bool shift, bool ctrl)
{
  return IMouseMod(true, false, shift, ctrl);
}

// The volume knob's 100 x 100 rectangle. The param-unit wheel test aims here, because it changes
// the rig's knob in place rather than finding it.
const IRECT kVolumeRect(300, 373, 400, 473);

// A control under test, and the place the events go to: its rectangle's centre.
using Find = std::function<IControl*(EditorRig&)>;

IControl* VolumeKnob(EditorRig& rig)
{
  return rig.volumeKnob;
}
IControl* DimBox(EditorRig& rig)
{
  return rig.dimBox;
}

// A knob of the test's own in the volume knob's place, on paramIdx, showing its current value.
IBKnobMultiControlQM* OwnKnob(EditorRig& rig, int paramIdx, int direction, bool disablePrompt = false)
{
  auto* knob = rig.Attach(new IBKnobMultiControlQM(
      300, 373, paramIdx, rig.Bitmap("knob_vol.png", 31), product::VolumeStyle(), IColor(128, 36, 36, 36), 10,
      direction, disablePrompt, true, true, 1, false, true, 4.0, 0.0f));
  // Attached after the editor opened: it shows the current value once the plug-in gives it.
  knob->SetValueFromDelegate(rig.plug.GetParam(paramIdx)->GetNormalized());
  return knob;
}

// A box of the test's own at r, on paramIdx, showing its current value.
IVParameterControlQM* OwnBox(EditorRig& rig, int paramIdx, EDirection direction, bool disablePrompt = false,
                             const IRECT& r = product::kDimValRect)
{
  // Defaults to the "Dim val" box's rectangle, so the new box sits exactly over the editor's one.
  auto* box = rig.Attach(
      new IVParameterControlQM(r, paramIdx, product::DimValueStyle(), direction, disablePrompt, false, 4.0));
  box->SetValueFromDelegate(rig.plug.GetParam(paramIdx)->GetNormalized());
  return box;
}

double Value(const EditorRig& rig, int paramIdx)
{
  return rig.plug.GetParam(paramIdx)->Value();
}

// The host sets paramIdx to value; then the control is found (or made, showing that value) and
// what the host's change sent is forgotten. Returns the control's rectangle.
IRECT StartFrom(EditorRig& rig, const Find& control, int paramIdx, double value)
{
  // The host sets the value before control(rig) runs, so a control that OwnKnob or OwnBox creates
  // here starts out showing it. Clear comes last, so the records then hold only what the test's
  // events send.
  rig.HostSets(paramIdx, value);
  const IRECT r = control(rig)->GetRECT();
  rig.Clear();
  return r;
}

// The handler's own copy of the value, which it takes when the value reaches it.
double HandlerCopy(const EditorRig& rig, int paramIdx)
{
  // Meaningful only for kOutputVolume and kDimVal: any index but kDimVal reads the output-volume
  // copy.
  return paramIdx == kDimVal ? rig.plug.mDimVal.load() : rig.plug.mOutputVolume.load();
}
} // namespace

TEST(KnobAndValueBox, ADragMovesTheValueByTheGearingAndTenTimesFinerWithShift)
{
  struct Case
  {
    const char* what;
    Find control;
    int paramIdx;
    double start;
    float dx, dy;
    int moves;
    bool shift;
    double expected;
  };
  const Find horizontalKnob = [](EditorRig& rig) { return OwnKnob(rig, kOutputVolume, 1); };
  const Find downwardKnob = [](EditorRig& rig) { return OwnKnob(rig, kOutputVolume, 2); };
  const Find horizontalBox = [](EditorRig& rig) { return OwnBox(rig, kDimVal, kHorizontal); };
  const Find directionTwoBox = [](EditorRig& rig)
  { return OwnBox(rig, kDimVal, static_cast<EDirection>(2)); };
  // Drag distance is the control's extent times 4 for the whole range. Knob: 100 px × 4 = 400 px
  // for 48 dB, so 100 px is 12 dB, and Shift gives 1.2. Box: 20 px × 4 = 80 px for 60 dB, so 40 px
  // from -60 reaches -30. Horizontal box: 58 px × 4 = 232 px, so 58 px is 15 dB, from -60 to -45.
  // Direction 2 inverts the knob and makes the box horizontal.
  const Case cases[] = {
      // The volume knob: its height is a quarter of the range, 12 dB.
      {"knob: up the full height", VolumeKnob, kOutputVolume, 0.0, 0, -100, 10, false, 12.0},
      {"knob: down the full height", VolumeKnob, kOutputVolume, 0.0, 0, 100, 10, false, -12.0},
      {"knob: with Shift", VolumeKnob, kOutputVolume, 0.0, 0, -100, 10, true, 1.2},
      {"knob: sideways moves a vertical knob nowhere", VolumeKnob, kOutputVolume, 0.0, 100, 0, 10, false,
       0.0},
      {"horizontal knob: to the right", horizontalKnob, kOutputVolume, 0.0, 100, 0, 10, false, 12.0},
      {"horizontal knob: up moves nothing", horizontalKnob, kOutputVolume, 0.0, 0, -100, 10, false, 0.0},
      {"knob, direction 2: down increases", downwardKnob, kOutputVolume, 0.0, 0, 100, 10, false, 12.0},
      {"knob, direction 2: up decreases", downwardKnob, kOutputVolume, 0.0, 0, -100, 10, false, -12.0},
      // The "Dim val" box: 80 px (four times its height) is the whole range, 60 dB.
      {"box: up 80 px, the whole range", DimBox, kDimVal, -60.0, 0, -80, 8, false, 0.0},
      {"box: up 40 px, half of it", DimBox, kDimVal, -60.0, 0, -40, 4, false, -30.0},
      {"box: down 80 px from the top", DimBox, kDimVal, 0.0, 0, 80, 8, false, -60.0},
      {"box: with Shift up 800 px, the whole range", DimBox, kDimVal, -60.0, 0, -800, 8, true, 0.0},
      {"box: with Shift up 80 px, a tenth", DimBox, kDimVal, -60.0, 0, -80, 8, true, -54.0},
      {"box: sideways moves a vertical box nowhere", DimBox, kDimVal, -30.0, 80, 0, 8, false, -30.0},
      // 58 px, the box's width, is a quarter of the range.
      {"horizontal box: to the right", horizontalBox, kDimVal, -60.0, 58, 0, 8, false, -45.0},
      {"horizontal box: up moves nothing", horizontalBox, kDimVal, -30.0, 0, -80, 8, false, -30.0},
      {"box, direction 2: sideways, as any but 0", directionTwoBox, kDimVal, -60.0, 58, 0, 8, false, -45.0},
      {"box, direction 2: down moves nothing", directionTwoBox, kDimVal, -30.0, 0, 80, 8, false, -30.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    const IRECT r = StartFrom(rig, c.control, c.paramIdx, c.start);
    const IMouseMod mod = With(c.shift, false);
    // Pressing hides and locks the cursor for the drag, and the release shows it again.
    rig.ui->OnMouseDown(r.MW(), r.MH(), mod);
    EXPECT_TRUE(rig.ui->IsCursorHidden());
    EXPECT_TRUE(rig.ui->IsCursorLocked());
    float x = r.MW(), y = r.MH();
    for (int i = 0; i < c.moves; ++i)
    {
      // The drag is cut into equal moves, each with its own delta, so the control sends once per
      // move.
      x += c.dx / c.moves;
      y += c.dy / c.moves;
      rig.ui->OnMouseDrag(x, y, c.dx / c.moves, c.dy / c.moves, mod);
    }
    rig.ui->OnMouseUp(x, y, mod);
    EXPECT_FALSE(rig.ui->IsCursorHidden());

    EXPECT_NEAR(Value(rig, c.paramIdx), c.expected, 1e-9);
    EXPECT_EQ(HandlerCopy(rig, c.paramIdx), Value(rig, c.paramIdx)) << "the handler has run with the value";
    // Every move sends what it set: the handler with kSourceUI, and the host.
    const std::vector<double> sent = rig.plug.ValuesFromUI(c.paramIdx);
    // A send per move even on rows where the value never changes, such as a sideways drag on a
    // vertical control.
    ASSERT_EQ(sent.size(), static_cast<size_t>(c.moves));
    EXPECT_NEAR(sent.back(), c.expected, 1e-9);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>(static_cast<size_t>(c.moves), c.paramIdx));
  }
}

TEST(KnobAndValueBox, ADragPastTheEndStopsThereAndComesBackAtOnce)
{
  struct Case
  {
    const char* what;
    Find control;
    int paramIdx;
    double start;
    int moves; // 10 px up each
    double top;
    double back; // after 10 px down
  };
  // Knob: 300 px up from 0 asks for 36 dB but stops at 24, and 10 px back is 48 × 10 / 400 = 1.2
  // dB, giving 22.8. Box: 120 px from -60 would pass 0 by 30 dB, and 10 px back is 60 × 10 / 80 =
  // 7.5, giving -7.5. Coming back at once shows the overshoot was never kept.
  const Case cases[] = {
      // 400 px for the whole range: 10 px back is 1.2 dB.
      {"knob: 300 px up", VolumeKnob, kOutputVolume, 0.0, 30, 24.0, 24.0 - 1.2},
      // 80 px for the whole range: 10 px back is an eighth.
      {"box: 120 px up", DimBox, kDimVal, -60.0, 12, 0.0, -7.5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    const IRECT r = StartFrom(rig, c.control, c.paramIdx, c.start);
    rig.ui->OnMouseDown(r.MW(), r.MH(), kLeft);
    EXPECT_TRUE(rig.ui->IsCursorHidden());
    for (int i = 0; i < c.moves; ++i)
      rig.ui->OnMouseDrag(r.MW(), r.MH() - 10.0f * (i + 1), 0, -10, kLeft);
    EXPECT_EQ(Value(rig, c.paramIdx), c.top) << "stops at the top";
    // One step back below the pointer's last position.
    const float y = r.MH() - 10.0f * (c.moves - 1);
    rig.ui->OnMouseDrag(r.MW(), y, 0, 10, kLeft);
    EXPECT_NEAR(Value(rig, c.paramIdx), c.back, 1e-9) << "the kept value was clamped";
    rig.ui->OnMouseUp(r.MW(), y, kLeft);
  }
}

TEST(KnobAndValueBox, ACtrlClickSetsTheDefaultAndACtrlDragChangesNothing)
{
  struct Case
  {
    const char* what;
    Find control;
    int paramIdx;
    double start;
    double byDefault;
  };
  const Case cases[] = {
      {"knob", VolumeKnob, kOutputVolume, 6.0, 0.0},
      {"box", DimBox, kDimVal, -40.0, -18.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    const IRECT r = StartFrom(rig, c.control, c.paramIdx, c.start);
    // Ctrl on the press sets the default at once. The Ctrl drag and release after it add no change
    // and no second handler call.
    rig.ui->OnMouseDown(r.MW(), r.MH(), With(false, true));
    EXPECT_EQ(Value(rig, c.paramIdx), c.byDefault);
    EXPECT_EQ(rig.plug.ValuesFromUI(c.paramIdx), std::vector<double>{c.byDefault});
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{c.paramIdx});
    for (int i = 0; i < 6; ++i)
      rig.ui->OnMouseDrag(r.MW(), r.MH() - 10.0f * (i + 1), 0, -10, With(false, true));
    rig.ui->OnMouseUp(r.MW(), r.MH() - 60.0f, With(false, true));
    EXPECT_EQ(Value(rig, c.paramIdx), c.byDefault);
    EXPECT_EQ(rig.plug.mCalls.size(), 1u);

    // A right-click opens no prompt.
    rig.Clear();
    // Right button, no left button: nothing is sent and neither the entry nor the menu opens.
    rig.Click(r.MW(), r.MH(), IMouseMod(false, true));
    EXPECT_TRUE(rig.plug.mCalls.empty());
    EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
    EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
  }
}

TEST(KnobAndValueBox, TheWheelMovesByAHundredthAThousandthWithShiftATenthWithCtrl)
{
  struct Control
  {
    const char* what;
    Find find;
    int paramIdx;
    double min, max;
  };
  const Control controls[] = {
      {"knob", VolumeKnob, kOutputVolume, -24.0, 24.0},
      {"box", DimBox, kDimVal, -60.0, 0.0},
  };
  struct Case
  {
    const char* what;
    bool shift, ctrl;
    float delta;
    double normalized; // from 0.5
  };
  // Normalized steps from 0.5: plain 0.01, Shift 0.001, Ctrl 0.1, each scaled by the delta, so -2
  // gives 0.48 and Shift with -3 gives 0.497. On the knob, 0.51 is -24 + 48 × 0.51 = 0.48 dB; on
  // the box, it is -60 + 60 × 0.51 = -29.4 dB.
  const Case cases[] = {
      {"plain", false, false, 1.0f, 0.51},
      {"Shift", true, false, 1.0f, 0.501},
      {"Ctrl", false, true, 1.0f, 0.6},
      {"Ctrl wins over Shift", true, true, 1.0f, 0.6},
      {"a delta of -2 twice as far down", false, false, -2.0f, 0.48},
      {"Shift, -3", true, false, -3.0f, 0.497},
  };
  for (const Control& control : controls)
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(control.what) + ": " + c.what);
      EditorRig rig;
      const IRECT r = StartFrom(rig, control.find, control.paramIdx, 0.5 * (control.min + control.max));
      rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(false, false, c.shift, c.ctrl), c.delta);
      EXPECT_NEAR(Value(rig, control.paramIdx), control.min + (control.max - control.min) * c.normalized,
                  1e-9);
      EXPECT_EQ(rig.plug.ValuesFromUI(control.paramIdx).size(), 1u);
      EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{control.paramIdx});
    }
    SCOPED_TRACE(std::string(control.what) + ": kept inside the range");
    EditorRig rig;
    // max - 0.1 plus a hundredth of the range (0.48 dB or 0.6 dB) would pass max, so the result
    // must be max exactly.
    rig.HostSets(control.paramIdx, control.max - 0.1);
    const IRECT r = control.find(rig)->GetRECT();
    rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(), 1.0f);
    EXPECT_EQ(Value(rig, control.paramIdx), control.max);
  }
}

TEST(KnobAndValueBox, OnASteppedParameterTheWheelMovesOneStepWhateverTheDelta)
{
  // "Monitor Placement" (0..3, step 1).
  struct Control
  {
    const char* what;
    Find find;
  };
  const Control controls[] = {
      {"knob", [](EditorRig& rig) { return OwnKnob(rig, kMonitorPlacement, 0); }},
      {"box", [](EditorRig& rig)
       { return OwnBox(rig, kMonitorPlacement, kVertical, false, IRECT(10, 480, 70, 500)); }},
  };
  struct Case
  {
    const char* what;
    double start;
    float delta;
    double expected;
  };
  // Any nonzero delta moves exactly one step in its direction, even 0.1 or 7, and the ends hold.
  // The control's value is the real value over 3.
  const Case cases[] = {
      {"+1", 1, 1.0f, 2},
      {"+0.1", 1, 0.1f, 2},
      {"+0.2", 1, 0.2f, 2},
      {"+5", 1, 5.0f, 2},
      {"+7", 1, 7.0f, 2},
      {"-0.3", 2, -0.3f, 1},
      {"-0.5", 1, -0.5f, 0},
      {"past the top", 3, 1.0f, 3},
      {"past the bottom", 0, -1.0f, 0},
      {"-2 at the bottom", 0, -2.0f, 0},
  };
  for (const Control& which : controls)
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(which.what) + ": " + c.what);
      EditorRig rig;
      // Set directly, before the control is made, so OwnKnob and OwnBox start out showing it.
      // Clear then drops whatever that set sent.
      rig.plug.GetParam(kMonitorPlacement)->Set(c.start);
      IControl* control = which.find(rig);
      const IRECT r = control->GetRECT();
      rig.Clear();
      rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(), c.delta);
      EXPECT_EQ(rig.plug.GetParam(kMonitorPlacement)->Value(), c.expected);
      EXPECT_EQ(control->GetValue(), c.expected / 3.0);
      EXPECT_EQ(rig.plug.ValuesFromUI(kMonitorPlacement), std::vector<double>{c.expected});
    }
}

TEST(KnobAndValueBox, FromBetweenStepsTheBoxKeepsThreeDecimalsAndTheKnobLandsOnTheStep)
{
  // Both on "Monitor Placement" (0..3, step 1).
  EditorRig rig;
  auto* box = rig.Attach(new IVParameterControlQM(IRECT(10, 480, 70, 500), kMonitorPlacement,
                                                  product::DimValueStyle(), kVertical, false, false, 4.0));
  auto* knob = rig.Attach(new IBKnobMultiControlQM(
      100, 460, kMonitorPlacement, rig.Bitmap("knob_xover1.png", 51), product::CrossoverStyle(), IColor(), 6,
      0, true, false, false, 1, false, false, 4.0, 0.0f));
  struct Case
  {
    double from;      // normalised
    double box, knob; // real, after one step up
  };
  // 1.37035 and 1.37368 of the range: the second tells three decimals from two.
  const Case cases[] = {{0.12345, 1.37, 1.0}, {0.12456, 1.374, 1.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.from);
    // Each sets its own slot; the other one then follows what was sent.
    std::vector<double> after;
    // Box first, then knob. Each SetValue puts the control back at the start, so the box's send
    // cannot move the knob's starting point.
    for (IControl* control : {static_cast<IControl*>(box), static_cast<IControl*>(knob)})
    {
      control->SetValue(c.from);
      const IRECT r = control->GetRECT();
      rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(), 1.0f);
      after.push_back(control->GetValue());
    }
    // From 0.12345 × 3 = 0.37035, one step up is 1.37035, which the box keeps to three decimals as
    // 1.370. The second row's 1.37368 becomes 1.374. The knob lands on 1.0 in both rows.
    EXPECT_EQ(after[0], c.box / 3.0);
    EXPECT_EQ(after[1], c.knob / 3.0);
  }
}

TEST(KnobAndValueBox, WithStepsInParamUnitsTheWheelStepsWholeTenthsOrThrees)
{
  struct Case
  {
    const char* what;
    bool knob;
    double start;
    bool shift, ctrl;
    float delta;
    double expected;
  };
  // The value is rounded to a whole step, with halves going away from zero, then moved one step in
  // the wheel's direction and clamped. Plain steps are 1 dB: -18.4 → -18 → -17, and -18.5 → -19 →
  // -20. Shift steps are 0.1 dB: -18.46 → -18.5 → -18.4. Ctrl steps are 3 dB: -19.6 → -21 → -18,
  // 19.6 → 21 → 18, and 23.8 → 24 → 27, clamped to 24.
  const Case cases[] = {
      {"box: to the whole dB, then one on", false, -18.4, false, false, 1.0f, -17.0},
      {"box: halves away from zero", false, -18.5, false, false, -1.0f, -20.0},
      {"box: Shift, tenths", false, -18.46, true, false, 1.0f, -18.4},
      {"box: Ctrl, threes", false, -19.6, false, true, 1.0f, -18.0},
      {"box: clamped", false, -0.2, false, true, 1.0f, 0.0},
      {"knob: to the whole dB, then one on", true, -18.4, false, false, 1.0f, -17.0},
      {"knob: halves away from zero", true, 2.5, false, false, -1.0f, 2.0},
      {"knob: Shift, tenths", true, -18.46, true, false, 1.0f, -18.4},
      {"knob: Ctrl, threes", true, 19.6, false, true, -1.0f, 18.0},
      {"knob: clamped", true, 23.8, false, true, 1.0f, 24.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    const int paramIdx = c.knob ? kOutputVolume : kDimVal;
    // The flag is set on the rig's own controls before the host's set and the wheel event.
    if (c.knob)
      rig.volumeKnob->mWheelStepsInParamUnits = true;
    else
      rig.dimBox->mWheelStepsInParamUnits = true;
    rig.HostSets(paramIdx, c.start);
    const IRECT r = c.knob ? kVolumeRect : product::kDimValRect;
    rig.Clear();
    rig.ui->OnMouseWheel(r.MW(), r.MH(), IMouseMod(false, false, c.shift, c.ctrl), c.delta);
    EXPECT_NEAR(Value(rig, paramIdx), c.expected, 1e-9);
    EXPECT_EQ(rig.plug.ValuesFromUI(paramIdx).size(), 1u);
  }
}

TEST(KnobAndValueBox, WithThePromptDisabledADoubleClickDoesNothing)
{
  struct Case
  {
    const char* what;
    Find control;
    int paramIdx;
    double value;
  };
  const Case cases[] = {
      // The layout builds the crossover knobs so.
      {"a crossover knob", [](EditorRig& rig) { return rig.xoverKnob[1]; }, kXOver2Freq, 1000.0},
      {"a knob", [](EditorRig& rig) { return OwnKnob(rig, kOutputVolume, 0, true); }, kOutputVolume, 6.0},
      {"a box", [](EditorRig& rig) { return OwnBox(rig, kDimVal, kVertical, true, IRECT(10, 480, 70, 500)); },
       kDimVal, -40.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    // The control is found before the host's set, so the last check shows that the host's value
    // reached the control even though nothing was sent.
    IControl* control = c.control(rig);
    rig.HostSets(c.paramIdx, c.value);
    rig.Clear();
    const IRECT r = control->GetRECT();
    rig.ui->OnMouseDblClick(r.MW(), r.MH(), kLeft);
    EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
    EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
    EXPECT_EQ(Value(rig, c.paramIdx), c.value) << "no reset to the default either";
    EXPECT_TRUE(rig.plug.mCalls.empty());
    EXPECT_EQ(control->GetValue(), rig.plug.GetParam(c.paramIdx)->GetNormalized());
  }
}

TEST(KnobAndValueBox, ADoubleClickOpensATextEntryWhoseValueIsSentOnce)
{
  struct Case
  {
    const char* what;
    Find control;
    int paramIdx;
    // Where the entry opens: over the knob's value text, over the box itself.
    std::function<IRECT(EditorRig&)> entryRect;
    const char* shown;
    const char* typed;
    double entered;
  };
  const Case cases[] = {
      {"knob", VolumeKnob, kOutputVolume, [](EditorRig& rig) { return rig.volumeKnob->GetValueTextRect(); },
       "0.0", "7.5", 7.5},
      {"box", DimBox, kDimVal, [](EditorRig&) { return product::kDimValRect; }, "-18.0", "-24", -24.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    IControl* control = c.control(rig);
    const double before = Value(rig, c.paramIdx);
    const int controlIdx = rig.ui->GetControlIdx(control);
    const float x = control->GetRECT().MW();
    const float y = control->GetRECT().MH();
    rig.MoveTo(x, y);
    ASSERT_EQ(rig.ui->mMouseOverIdx, controlIdx);
    // The full sequence a platform sends for a double-click. The entry shows the current value,
    // the defaults 0.0 and -18.0, and the double-click leaves the value unchanged.
    rig.ui->OnMouseDown(x, y, kLeft);
    rig.ui->OnMouseUp(x, y, kLeft);
    rig.ui->OnMouseDblClick(x, y, kLeft);
    rig.ui->OnMouseUp(x, y, kLeft);
    ITextEntryControl* entry = rig.ui->GetTextEntryControl();
    ASSERT_TRUE(entry->IsShown());
    EXPECT_EQ(entry->GetEditText(), c.shown);
    EXPECT_EQ(entry->GetRECT(), c.entryRect(rig));
    EXPECT_EQ(Value(rig, c.paramIdx), before) << "never the double-click reset";

    // The pointer moves on while the user types; the answer comes with the index it had.
    rig.MoveTo(5, 5);
    // Starts at -2, so the check below fails if the handler never runs.
    int indexDuringChange = -2;
    rig.plug.mOnCall = [&](int) { indexDuringChange = rig.ui->mMouseOverIdx; };
    rig.Clear();
    for (const char* k = c.typed; *k; ++k)
      rig.ui->OnKeyDown(5, 5, IKeyPress(std::string(1, *k).c_str(), 0));
    // Return commits the typed text, closes the entry and sends the value once, to both the
    // handler and the host.
    rig.ui->OnKeyDown(5, 5, IKeyPress("\r", kVK_RETURN));
    EXPECT_FALSE(entry->IsShown());
    EXPECT_EQ(Value(rig, c.paramIdx), c.entered);
    EXPECT_EQ(rig.plug.ValuesFromUI(c.paramIdx), std::vector<double>{c.entered});
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{c.paramIdx});
    // While the handler runs, the hover index is the edited control's, even though the pointer has
    // moved to the background. Afterwards it points at the background again.
    EXPECT_EQ(indexDuringChange, controlIdx);
    EXPECT_EQ(rig.ui->mMouseOverIdx, rig.ui->GetControlIdx(rig.background)) << "put back";
  }
}
