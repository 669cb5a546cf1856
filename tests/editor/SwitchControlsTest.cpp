/*
 * Tests the maker's switch and radio-button controls by sending press and release events to the
 * test layout. This file's Press scales logical points to window pixels and carries a modifier
 * state, so shift-clicks and double-clicks go through the context just as a window would send
 * them. Results are read from parameter values, from the order of handler calls and host notices,
 * and from pixels of the test bitmaps.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The maker's switch and radio-button controls, driven through the context's events on the rig's
// test layout (tests/support/TestEditorLayout.h).

namespace
{
using PE = IGraphicsLinux::PlatformEvent;

// The coordinates are multiplied by the draw scale to give window pixels. The state holds
// modifiers such as kShiftMask on both events; the release adds the button-1 mask to them.
void Press(IGraphicsLinux& ui, float x, float y, unsigned long timeMs, unsigned state = 0)
{
  PE e;
  e.x = static_cast<int>(x * ui.GetDrawScale());
  e.y = static_cast<int>(y * ui.GetDrawScale());
  e.button = 1;
  e.timeMs = timeMs;
  e.state = state;
  e.type = PE::kButtonPress;
  ui.HandlePlatformEvent(e);
  e.type = PE::kButtonRelease;
  e.state |= IGraphicsLinux::kButton1Mask;
  e.timeMs += 30;
  ui.HandlePlatformEvent(e);
}
} // namespace

TEST(SwitchControls, TheKeptModifiersAreThoseOfTheClickWhileTheHandlerRunsAndClearedAfter)
{
  EditorRig rig(EditorRig::TestLayout());
  std::vector<IMouseMod> seen;
  // The hook reads the switch's kept modifiers from inside the handler call for kLFMute, while the
  // click is still being handled.
  rig.plug.mOnCall = [&rig, &seen](int paramIdx)
  {
    if (paramIdx == kLFMute)
      seen.push_back(rig.Switch(kLFMute)->mMouseDownMod);
  };
  Press(*rig.ui, 30, 105, 1000, IGraphicsLinux::kShiftMask);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].L);
  EXPECT_TRUE(seen[0].S);
  EXPECT_FALSE(seen[0].R);
  // Once the click is over, every modifier flag and the touch ID are back to zero.
  const IMouseMod after = rig.Switch(kLFMute)->mMouseDownMod;
  EXPECT_FALSE(after.L || after.R || after.S || after.C || after.A);
  EXPECT_EQ(after.touchID, 0);

  // A later host change of the same switch is not a shift-click: the others stay on.
  rig.ClickSwitch(kHFSolo, false);
  rig.plug.GetParam(kLFMute)->Set(0.0);
  rig.plug.OnParamChange(kLFMute, kSourceHost, -1);
  EXPECT_EQ(rig.plug.GetParam(kHFSolo)->Value(), 1.0);
}

TEST(SwitchControls, ADoubleClickIsTwoClicksThatBothReachThePlugIn)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.plug.mCalls.clear();
  Press(*rig.ui, 30, 105, 1000);
  // The presses are 200 ms apart, so the context sees a double-click, yet each press toggles the
  // switch once.
  Press(*rig.ui, 30, 105, 1200); // within the double-click time
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0) << "toggled twice";
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kLFMute, kLFMute}));
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLFMute, kLFMute}));
}

TEST(SwitchControls, TheFourFramePlacementSwitchStepsAndWraps)
{
  EditorRig rig(EditorRig::TestLayout());
  // Five clicks on the four-frame switch: the fourth wraps from 3 back to 0. t grows by 1000 ms
  // each time, so no two clicks pair into a double-click.
  const double expected[] = {1, 2, 3, 0, 1};
  unsigned long t = 1000;
  for (double v : expected)
  {
    Press(*rig.ui, 30, 155, t += 1000);
    EXPECT_EQ(rig.plug.GetParam(kMonitorPlacement)->Value(), v);
    EXPECT_EQ(rig.plug.mMonitorPlacement, static_cast<int>(v));
  }
  // Drawn with the frame for its value (frame 2: blue 0x20).
  rig.ui->Draw();
  EXPECT_EQ(rig.ui->GetPixel(25, 155), 0xFF000020u);
}

TEST(SwitchControls, TheRadioGroupSelectsTogglesOffAndIgnoresClicksBetweenButtons)
{
  EditorRig rig(EditorRig::TestLayout());
  struct Step
  {
    const char* what;
    float x, y;
    double mode;
  };
  // Clicking the active button goes back to stereo, so each step's expected mode depends on the
  // one before it.
  const Step steps[] = {
      {"L in stereo selects left", 305, 305, kMonitorLeft},
      {"L again: stereo", 305, 305, kMonitorStereo},
      {"L", 305, 305, kMonitorLeft},
      {"S while L is active", 330, 330, kMonitorSideDiff},
      {"between L and R changes nothing", 321, 305, kMonitorSideDiff},
      {"R", 330, 305, kMonitorRight},
      {"M", 305, 330, kMonitorMidSum},
  };
  unsigned long t = 1000;
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.what);
    Press(*rig.ui, s.x, s.y, t += 1000);
    EXPECT_EQ(rig.plug.GetParam(kMonitorMode)->Value(), s.mode);
  }
  // A double-click on an inactive button selects it and deselects it.
  Press(*rig.ui, 305, 305, t += 1000);
  Press(*rig.ui, 305, 305, t + 200);
  EXPECT_EQ(rig.plug.GetParam(kMonitorMode)->Value(), kMonitorStereo);
}

TEST(SwitchControls, TheRadioGroupDrawsFromTheParameterValue)
{
  EditorRig rig(EditorRig::TestLayout());
  auto shown = [&rig](float x, float y)
  { return rig.ui->GetPixel(static_cast<int>(x), static_cast<int>(y)); };
  const uint32_t active = 0xFFFFFFFF, inactive = 0xFF404040;
  rig.ui->Draw();
  for (float x : {305.0f, 330.0f})
    for (float y : {305.0f, 330.0f})
      EXPECT_EQ(shown(x, y), inactive) << "stereo: no button active";
  // A change from the host, shown after the editor redraws.
  rig.HostSetsOnItsThread(kMonitorMode, kMonitorSideDiff);
  rig.plug.OnTimerTick();
  rig.ui->Draw();
  EXPECT_EQ(shown(330, 330), active);
  EXPECT_EQ(shown(305, 305), inactive);

  // Without toggle-off on a parameter of five values, 4 names no button: nothing is drawn.
  const IBitmap button = rig.ui->LoadBitmap("button.png", 2);
  auto* plain = new IBRadioButtonsControl4(
      IRECT(400, 300, 442, 342), kMonitorMode, IRECT(400, 300, 420, 320), button, IRECT(422, 300, 442, 320),
      button, IRECT(400, 322, 420, 342), button, IRECT(422, 322, 442, 342), button, false);
  rig.ui->AttachControl(plain);
  rig.ui->Draw();
  EXPECT_EQ(shown(405, 305), 0u);
  EXPECT_EQ(shown(430, 330), 0u);
  // The parameter is set directly and the control is only marked dirty; the right button still
  // lights, because the control draws from the parameter's value.
  rig.plug.GetParam(kMonitorMode)->Set(2.0);
  plain->SetDirty(false);
  rig.ui->Draw();
  EXPECT_EQ(shown(405, 330), active) << "button 2 selects value 2";
  EXPECT_EQ(shown(405, 305), inactive);
}

TEST(SwitchControls, ASwitchTakesItsBitmapForTheNewScaleAfterARescale)
{
  EditorRig rig(EditorRig::TestLayout());
  IBSwitchControlQM* sw = rig.Switch(kLFMute);
  EXPECT_EQ(sw->GetBitmap().GetScale(), 1.0f);
  // Ending the resize makes the switch load its bitmap again at the new scale, from the same
  // resource and in the same logical rectangle.
  rig.ui->Resize(kEditorWidth, kEditorHeight, 2.0f);
  rig.ui->EndDragResize();
  EXPECT_EQ(sw->GetBitmap().GetScale(), 2.0f);
  EXPECT_EQ(sw->GetBitmap().GetResourceName(), "sw.png");
  EXPECT_EQ(sw->GetRECT(), SwitchRect(kLFMute)) << "the same logical place";
  rig.ui->Draw();
  // At scale 2, window pixel (45, 205) is logical (22.5, 102.5).
  EXPECT_EQ(rig.ui->GetPixel(45, 205), 0xFF0000FFu) << "frame 1 of the @2x file";
}
