// What the plug-in sets on its editor's controls beside their values (the rig's test layout):
// which are disabled, for the processing mode and the side chain, and whether tooltips show.

#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The layout starts in stereo mode with the side chain off, so the five routes and the monitor
// switch begin disabled.
TEST(ControlStates, FollowTheModeAndTheSideChain)
{
  EditorRig rig(EditorRig::TestLayout());
  for (int p = kCHRoute1; p <= kCHRoute5; ++p)
    EXPECT_TRUE(rig.Control(p)->IsDisabled()) << p;
  EXPECT_TRUE(rig.Control(kMonitorSideChain)->IsDisabled());

  rig.plug.SendParameterValueFromUI(kProcessingMode, 1.0, true); // MultiChannel
  for (int p = kCHRoute1; p <= kCHRoute5; ++p)
    EXPECT_FALSE(rig.Control(p)->IsDisabled()) << p;
  // Side/Diff disables route 3 again.
  rig.plug.SendParameterValueFromUI(kProcessingMode, 0.8, true); // Side/Diff
  EXPECT_TRUE(rig.Control(kCHRoute3)->IsDisabled());

  rig.plug.SendParameterValueFromUI(kEnableSideChain, 1.0, true);
  EXPECT_FALSE(rig.Control(kMonitorSideChain)->IsDisabled());
  rig.plug.SendParameterValueFromUI(kMonitorSideChain, 1.0, true);
  // Turning the side chain off disables the monitor switch but leaves its value at 1.
  rig.plug.SendParameterValueFromUI(kEnableSideChain, 0.0, true);
  EXPECT_TRUE(rig.Control(kMonitorSideChain)->IsDisabled());
  EXPECT_EQ(rig.plug.GetParam(kMonitorSideChain)->Value(), 1.0) << "the parameter keeps its value";
  // The dim control depends on neither the mode nor the side chain.
  EXPECT_FALSE(rig.Control(kDimVal)->IsDisabled());
}

TEST(ControlStates, DisabledOnesDrawAtAQuarterAndTakeNoInput)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.ui->Draw();
  const IRECT route = SwitchRect(kCHRoute1);
  const int px = static_cast<int>(route.MW()), py = static_cast<int>(route.MH());
  // A quarter of full alpha is 255 / 4, about 64; the tolerance of 1 absorbs rounding.
  EXPECT_NEAR(Alpha(rig.ui->GetPixel(px, py)), 64, 1) << "stereo mode: routes disabled";
  EXPECT_NEAR(Alpha(rig.ui->GetPixel(static_cast<int>(SwitchRect(kMonitorSideChain).MW()), py)), 64, 1);
  rig.ui->OnMouseDown(route.MW(), route.MH(), IMouseMod(true, false));
  rig.ui->OnMouseUp(route.MW(), route.MH(), IMouseMod(true, false));
  // The click on a disabled route leaves its value at 0.
  EXPECT_EQ(rig.plug.GetParam(kCHRoute1)->Value(), 0.0);

  rig.plug.SendParameterValueFromUI(kProcessingMode, 1.0, true); // multichannel
  rig.ui->Draw();
  // Once the route is enabled it draws fully opaque, and the same click then changes its value.
  EXPECT_EQ(Alpha(rig.ui->GetPixel(px, py)), 255);
  rig.ui->OnMouseDown(route.MW(), route.MH(), IMouseMod(true, false));
  rig.ui->OnMouseUp(route.MW(), route.MH(), IMouseMod(true, false));
  EXPECT_GT(rig.plug.GetParam(kCHRoute1)->Value(), 0.0);
}

TEST(Tooltips, FollowTheirSwitch)
{
  EditorRig rig(EditorRig::TestLayout());
  EXPECT_TRUE(rig.ui->TooltipsEnabled());
  rig.plug.SendParameterValueFromUI(kToggleTooltips, 0.0, true);
  // Switching tooltips off both stores 0 in mTooltips and disables them on the context.
  EXPECT_EQ(rig.plug.mTooltips, 0);
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
  // UpdateControlStates keeps tooltips off, because it follows the stored setting.
  rig.plug.UpdateControlStates();
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
}

TEST(Tooltips, FollowToggleTooltipsAlsoAfterReopening)
{
  EditorRig rig(EditorRig::TestLayout());
  double now = 0.0;
  auto rest = [&](IGraphics* ui)
  {
    // Each rest advances the fake clock by 600 before the timer runs, so the pointer counts as
    // resting.
    ui->SetClock([&now] { return now; });
    // (30, 105) lies over the LF Mute switch, as the first check shows.
    ui->OnMouseOver(30, 105, IMouseMod());
    now += 600.0;
    ui->OnTimer();
    return ui->GetTooltipControl();
  };
  EXPECT_EQ(rest(rig.ui), rig.Switch(kLFMute));
  EXPECT_STREQ(rig.Switch(kLFMute)->GetTooltip(), "LF Mute tip");

  rig.plug.SendParameterValueFromUI(kToggleTooltips, 0.0, true); // the menu's "Tooltips"
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
  EXPECT_EQ(rig.ui->GetTooltipControl(), nullptr);
  // Moving out clears the hover, so the next rest starts from a fresh hover.
  rig.ui->OnMouseOut();
  EXPECT_EQ(rest(rig.ui), nullptr);

  rig.plug.CloseEditor();
  // Reopening creates a new context, whose tooltip state must come from the parameter.
  auto* reopened = static_cast<IGraphicsLinux*>(rig.plug.OpenEditor());
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->TooltipsEnabled()) << "the new context starts as the parameter says";
  EXPECT_EQ(rest(reopened), nullptr);
  rig.plug.SendParameterValueFromUI(kToggleTooltips, 1.0, true);
  reopened->OnMouseOut();
  // With tooltips switched back on, a rest again yields the LF Mute control.
  EXPECT_EQ(rest(reopened), reopened->GetControlWithTag(kCtrlTagLFMute));
}
