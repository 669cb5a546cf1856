/*
 * Tests the product editor's background, its update icon and its four hidden parameter controls
 * through the Linux context's platform events and mouse entries. Each test opens an EditorRig and
 * runs a list of named gestures in turn under SCOPED_TRACE, checking after each one the handler
 * calls in rig.plug.mCalls and the parameters the host was told about. Pixel checks compare two
 * redraws of the same region, compare the icon with frames read from the product's PNG by
 * ProductFrame, or check that a second context built on a KitTestPlug stays at zero.
 */
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"
#include "tests/support/KitTestPlug.h"

#include <gtest/gtest.h>

using namespace iplug;

// The background bitmap, the update icon (26 x 26 at (65, 95)) and the hidden parameter controls,
// through the context's events on the product's editor.

namespace
{
using PE = IGraphicsLinux::PlatformEvent;
// 26 x 26 from (65, 95): 65 + 26 = 91 and 95 + 26 = 121.
const IRECT kIconRect(65, 95, 91, 121);

// A press and, 30 ms later, its release at the same point. The coordinates are truncated but not
// multiplied by the draw scale, so they land on logical (x, y) only at scale 1. Button 1 gets the
// button-1 mask on its release; any other button gets the button-3 mask.
void Press(IGraphicsLinux& ui, float x, float y, unsigned long timeMs, int button = 1)
{
  PE e;
  e.x = static_cast<int>(x);
  e.y = static_cast<int>(y);
  e.button = button;
  e.timeMs = timeMs;
  e.type = PE::kButtonPress;
  ui.HandlePlatformEvent(e);
  e.type = PE::kButtonRelease;
  e.state = button == 1 ? IGraphicsLinux::kButton1Mask : IGraphicsLinux::kButton3Mask;
  e.timeMs += 30;
  ui.HandlePlatformEvent(e);
}
} // namespace

TEST(StaticControls, TheBackgroundTakesClicksAndChangesNothing)
{
  EditorRig rig;
  ASSERT_EQ(rig.background->GetRECT(), IRECT(0, 0, 548, 520));
  rig.Redraw();
  const std::vector<uint32_t> before = rig.Pixels(IRECT(0, 0, 548, 520));
  struct Gesture
  {
    const char* what;
    std::function<void()> run;
  };
  // Presses 100 ms apart form a double-click. The gestures start seconds apart, and the comma in
  // each pair runs both presses in order.
  const Gesture gestures[] = {
      {"left click", [&] { Press(*rig.ui, 10, 10, 1000); }},
      {"right click", [&] { Press(*rig.ui, 520, 300, 3000, 3); }},
      {"double-click", [&] { Press(*rig.ui, 10, 500, 5000), Press(*rig.ui, 10, 500, 5100); }},
      {"right double-click", [&] { Press(*rig.ui, 10, 500, 7000, 3), Press(*rig.ui, 10, 500, 7100, 3); }},
      {"drag", [&] { rig.Drag(10, 10, 100, 50, 5); }},
      {"wheel", [&] { rig.ui->OnMouseWheel(10, 10, IMouseMod(), 1.0f); }},
  };
  for (const Gesture& g : gestures)
  {
    SCOPED_TRACE(g.what);
    g.run();
    // mCalls is never cleared between gestures, so each empty check covers every gesture run so
    // far.
    EXPECT_TRUE(rig.plug.mCalls.empty());
    EXPECT_TRUE(rig.host.Params().empty());
    EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown()) << "no value prompt";
    EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
    EXPECT_EQ(rig.background->GetValue(), 0.0);
  }
  rig.Redraw();
  // The redraw after all gestures must match the snapshot taken before them.
  EXPECT_EQ(rig.Pixels(IRECT(0, 0, 548, 520)), before);
}

TEST(StaticControls, TheUpdateIconSendsItsCommandOncePerClick)
{
  EditorRig rig;
  EXPECT_EQ(rig.updateIcon->GetRECT(), kIconRect);
  EXPECT_STREQ(rig.updateIcon->GetTooltip(), "Click to check for updates");
  // Index 6 is where the rig's layout handle picks the update icon.
  EXPECT_EQ(rig.ui->GetControl(6), rig.updateIcon)
      << "after the hidden controls, the background and the menu";
  struct Gesture
  {
    const char* what;
    std::function<void()> run;
    int commands;
  };
  const Gesture gestures[] = {
      {"a click", [&] { Press(*rig.ui, 70, 100, 1000); }, 1},
      {"a right click", [&] { Press(*rig.ui, 70, 100, 3000, 3); }, 1},
      {"a double-click sends from its first click only",
       [&] { Press(*rig.ui, 70, 100, 5000), Press(*rig.ui, 70, 100, 5100); }, 1},
      {"two clicks apart", [&] { Press(*rig.ui, 70, 100, 7000), Press(*rig.ui, 70, 100, 8000); }, 2},
      {"a press, a drag and the release: the press only", [&] { rig.Drag(70, 100, 10, 10, 3); }, 1},
      {"the wheel sends nothing", [&] { rig.ui->OnMouseWheel(70, 100, IMouseMod(), 1.0f); }, 0},
  };
  for (const Gesture& g : gestures)
  {
    SCOPED_TRACE(g.what);
    rig.Clear();
    rig.plug.mUpdateCheckRequested = false;
    g.run();
    // An ASSERT inside the loop ends the whole test on a wrong count, so the later gestures do not
    // run.
    ASSERT_EQ(rig.plug.mCalls.size(), static_cast<size_t>(g.commands));
    for (const auto& call : rig.plug.mCalls)
    {
      EXPECT_EQ(call.idx, kCmdCheckForUpdate);
      EXPECT_EQ(call.source, kSourceUI);
    }
    // The flag is reset before each gesture, so it is true only if that gesture sent at least one
    // command.
    EXPECT_EQ(rig.plug.mUpdateCheckRequested, g.commands > 0) << "the handler asks the idle handler for it";
    EXPECT_TRUE(rig.host.Params().empty()) << "nothing goes to the host";
  }

  // One built without a command sends nothing.
  auto* mute = rig.Attach(new IBUpdateControlQM(10, 480, rig.Bitmap("iconupdateavailable.png", 2), -1));
  // The new icon at (10, 480) contains the press at (15, 485); its command tag of -1 sends
  // nothing.
  rig.Clear();
  Press(*rig.ui, 15, 485, 20000);
  EXPECT_TRUE(rig.plug.mCalls.empty());
  EXPECT_EQ(mute->mCommandTag, -1);
}

TEST(StaticControls, TheUpdateIconsFrameFollowsTheMouseOnly)
{
  // A bare rig draws no background, so the icon's pixels sit on transparent ones and can equal
  // ProductFrame's un-premultiplied frame exactly.
  EditorRig rig(EditorRig::Bare());
  const std::vector<uint32_t> frame1 = ProductFrame("iconupdateavailable.png", 2, 1);
  const std::vector<uint32_t> frame2 = ProductFrame("iconupdateavailable.png", 2, 2);
  // If both frames were equal, the hover checks below would prove nothing.
  ASSERT_NE(frame1, frame2);
  rig.Redraw();
  EXPECT_EQ(rig.Pixels(kIconRect), frame1);
  // (78, 108) lies inside kIconRect; (5, 5) further down lies outside it.
  rig.MoveTo(78, 108);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(kIconRect), frame2);

  // A value from anywhere changes nothing: it keeps none.
  rig.updateIcon->SetValue(1.0);
  // Marks the icon for redraw without triggering its action.
  rig.updateIcon->SetDirty(false);
  EXPECT_EQ(rig.updateIcon->GetValue(), 0.0);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(kIconRect), frame2);
  rig.MoveTo(5, 5);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(kIconRect), frame1);
  rig.updateIcon->SetValueFromDelegate(1.0);
  // Even a delegate value followed by a redraw that triggers the action leaves frame 1 showing and
  // records no call.
  rig.updateIcon->SetDirty(true);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(kIconRect), frame1);
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(StaticControls, TheHiddenControlsAreNeverHitAndPaintNothingButFollowTheirParameters)
{
  EditorRig rig;
  const int params[4] = {kGUIScale, kToggleTooltips, kEnableKeyboardControl, kOnlineUpdateCheck};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(rig.ui->GetControl(i), rig.hidden[i]);
    EXPECT_EQ(rig.hidden[i]->GetParamIdx(), params[i]);
    EXPECT_TRUE(rig.hidden[i]->GetRECT().Empty());
  }
  // Nowhere in the editor, not even at its origin, is one of them under the pointer.
  for (float y = 0; y < 520; y += 13)
    for (float x = 0; x < 548; x += 13)
    {
      rig.MoveTo(x, y);
      // -1 over the corner resizer, which is not in the list.
      ASSERT_TRUE(rig.ui->mMouseOverIdx == -1 || rig.ui->mMouseOverIdx > 3) << x << ", " << y;
      for (IVParameterControlHiddenQM* h : rig.hidden)
        ASSERT_FALSE(h->IsHit(x, y));
    }

  // They take the values the plug-in pushes, like any control of their parameter.
  rig.HostSets(kToggleTooltips, 0.0);
  EXPECT_EQ(rig.hidden[1]->GetValue(), 0.0);
  // The value 1.0 is passed with the last argument false, and the hidden control shows 1.0.
  rig.plug.SendParameterValueFromDelegate(kEnableKeyboardControl, 1.0, false);
  EXPECT_EQ(rig.hidden[2]->GetValue(), 1.0);

  // Drawn on their own, they leave every pixel untouched.
  KitTestPlug kit;
  // A second 60 x 40 context at scale 1, apart from the rig. Three hidden controls, each with an
  // empty rectangle and a value of 1, are drawn in it; Draw must report that it drew, and every
  // pixel must still read 0.
  IGraphicsLinux alone(kit, 60, 40, 60, 1.0f);
  for (int p = 0; p < 3; ++p)
    alone.AttachControl(new IVParameterControlHiddenQM(IRECT(0, 0, 0, 0), p, nullptr))->SetValue(1.0);
  alone.SetAllControlsDirty();
  EXPECT_TRUE(alone.Draw());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(alone.GetPixel(x, y), 0u);
}
