/*
 * Tests the bitmap popup-menu button by feeding mouse, wheel and key events to an EditorRig's
 * context, then checking the parameter, the plug-in's recorded calls, the host's notifications and
 * the drawn pixels. Each test or case builds its own rig. A starting value is set through the host
 * and followed by rig.Clear, so the later checks on mCalls and the host see only what the events
 * cause. Choices go through ChooseItem, which needs a menu already open. Pixel checks compare with
 * ProductFrame's reading of the bitmap file at scale 1.
 */
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The popup-menu button, driven through the context's events on the product's processing-mode
// button (six frames of 110 x 26 at (47, 377)), its route buttons (five frames of 62 x 20 at y
// 325) and buttons of the tests' own.

namespace
{
const IRECT kModeRect(47, 377, 157, 403);
const IMouseMod kLeft(true, false);

// Gives the plain value, an entry index 0..5, while the control's own GetValue is normalized as
// index / 5.
double Mode(const EditorRig& rig)
{
  return rig.plug.GetParam(kProcessingMode)->Value();
}

// The middle of item idx of the one open menu, whose rows share the panel's height.
void ChooseItem(EditorRig& rig, int idx, int nItems)
{
  IPopupMenuControl* menu = rig.ui->GetPopupMenuControl();
  ASSERT_TRUE(menu->IsShown());
  const IRECT panel = menu->GetPanelBounds(0);
  // The panel's rows sit inside a 2-pixel margin at top and bottom. For example, a panel 124 high
  // with 6 items gives rows of 20, and item 1's middle at T + 2 + 1.5 * 20 = T + 32.
  const float row = (panel.H() - 4.0f) / static_cast<float>(nItems);
  rig.Click(panel.MW(), panel.T + 2.0f + (static_cast<float>(idx) + 0.5f) * row);
}
} // namespace

TEST(PopupMenu, EachOfSixEntriesShowsItsOwnFrame)
{
  EditorRig rig(EditorRig::Bare());
  EXPECT_EQ(rig.modeButton->GetRECT(), kModeRect);
  std::vector<std::vector<uint32_t>> frames;
  for (int f = 1; f <= 6; ++f)
    frames.push_back(ProductFrame("chmode.png", 6, f));
  // The frames must differ pairwise, or a wrong frame drawn for a mode could still pass.
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b)
      ASSERT_NE(frames[static_cast<size_t>(a)], frames[static_cast<size_t>(b)]) << "the frames differ";
  // Entry k shows frame k + 1, held in frames[k]; the final 2 checks a step back to an earlier
  // frame as well as forward ones.
  for (int k : {0, 1, 2, 3, 4, 5, 2})
  {
    SCOPED_TRACE(k);
    rig.HostSets(kProcessingMode, k);
    rig.ui->Draw();
    EXPECT_EQ(rig.Pixels(kModeRect), frames[static_cast<size_t>(k)]);
  }
}

TEST(PopupMenu, AClickOpensTheMenuAndAChoiceIsSentOnce)
{
  struct Case
  {
    const char* what;
    IMouseMod mod;
    bool doubleClick;
  };
  const Case cases[] = {
      {"left click", kLeft, false},
      {"right click", IMouseMod(false, true), false},
      {"with Ctrl", IMouseMod(true, false, false, true), false},
      {"a double-click opens it as a click does", kLeft, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    // Starting at 3 makes choosing item 1 a real change that must be sent.
    rig.HostSets(kProcessingMode, 3);
    rig.Clear();
    if (c.doubleClick)
      rig.ui->OnMouseDblClick(kModeRect.MW(), kModeRect.MH(), c.mod);
    else
      rig.ui->OnMouseDown(kModeRect.MW(), kModeRect.MH(), c.mod);
    rig.ui->OnMouseUp(kModeRect.MW(), kModeRect.MH(), c.mod);
    ASSERT_TRUE(rig.ui->GetPopupMenuControl()->IsShown());
    EXPECT_EQ(Mode(rig), 3.0) << "opening changes nothing, and never resets";
    EXPECT_TRUE(rig.plug.mCalls.empty());
    ChooseItem(rig, 1, 6);
    EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
    EXPECT_EQ(Mode(rig), kProcessingLeft);
    EXPECT_EQ(rig.plug.ValuesFromUI(kProcessingMode), std::vector<double>{kProcessingLeft});
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kProcessingMode});
    // Entry 1 of six normalizes to 1 / 5 = 0.2.
    EXPECT_EQ(rig.modeButton->GetValue(), 0.2);
  }
}

TEST(PopupMenu, ChoosingTheCurrentEntryOrNoneSendsNothing)
{
  EditorRig rig;
  rig.HostSets(kProcessingMode, 3);
  rig.Clear();
  rig.Click(kModeRect.MW(), kModeRect.MH());
  // Item 3 is the current entry, so neither the plug-in nor the host may hear of it.
  ChooseItem(rig, 3, 6);
  EXPECT_EQ(Mode(rig), 3.0);
  EXPECT_TRUE(rig.plug.mCalls.empty());
  EXPECT_TRUE(rig.host.Params().empty());

  rig.Click(kModeRect.MW(), kModeRect.MH());
  ASSERT_TRUE(rig.ui->GetPopupMenuControl()->IsShown());
  // Escape closes the menu without a choice; the click at (5, 5) below does the same from outside
  // the panel.
  rig.ui->OnKeyDown(0, 0, IKeyPress("\x1B", kVK_ESCAPE));
  EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
  rig.Click(kModeRect.MW(), kModeRect.MH());
  rig.Click(5, 5); // outside the menu
  EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
  EXPECT_EQ(Mode(rig), 3.0);
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(PopupMenu, TheWheelVariantStepsThroughTheEntriesAndStopsAtBothEnds)
{
  struct Case
  {
    double start;
    float delta;
    double expected;
  };
  // A positive delta moves toward lower entries and a negative one toward higher entries. Whole
  // steps are taken toward zero, so 0.5 moves nothing and 2.7 moves 3 to 1. Steps stop at 0 and 5:
  // 1 + 4 gives 0, and 4 - 3 gives 5.
  const Case cases[] = {
      {3, 1.0f, 2}, {3, -1.0f, 4}, {3, 0.5f, 3}, {3, -0.5f, 3}, {3, 2.7f, 1},
      {0, 1.0f, 0}, {5, -1.0f, 5}, {1, 4.0f, 0}, {4, -3.0f, 5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.delta));
    EditorRig rig;
    // Placed at the mode button's own position, so kModeRect's centre reaches this control.
    auto* wheel = rig.Attach(new IBPopupMenuQM(47, 377, kProcessingMode, rig.Bitmap("chmode.png", 6), true,
                                               nullptr, false, false));
    rig.HostSets(kProcessingMode, c.start);
    rig.Clear();
    rig.ui->OnMouseWheel(kModeRect.MW(), kModeRect.MH(), IMouseMod(), c.delta);
    EXPECT_EQ(Mode(rig), c.expected);
    // The control's value follows the parameter, normalized over six entries.
    EXPECT_EQ(wheel->GetValue(), c.expected / 5.0);
    ASSERT_EQ(rig.plug.ValuesFromUI(kProcessingMode).size(), 1u) << "the value is set and sent";
  }

  // The product's buttons have no wheel.
  EditorRig rig;
  rig.HostSets(kProcessingMode, 3);
  rig.Clear();
  rig.ui->OnMouseWheel(kModeRect.MW(), kModeRect.MH(), IMouseMod(), 1.0f);
  EXPECT_EQ(Mode(rig), 3.0);
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(PopupMenu, AnInvisibleButtonDrawsNothingButStillOpensItsMenu)
{
  EditorRig rig(EditorRig::Bare());
  const IRECT r(10, 480, 120, 506);
  rig.Attach(
      new IBPopupMenuQM(10, 480, kFilterSlope, rig.Bitmap("chmode.png", 6), false, nullptr, true, false));
  rig.Redraw();
  // Every pixel must stay transparent, showing the button draws nothing at all.
  for (uint32_t p : rig.Pixels(r))
    ASSERT_EQ(p, 0u);
  rig.Click(r.MW(), r.MH());
  ASSERT_TRUE(rig.ui->GetPopupMenuControl()->IsShown());
  // Item 1 of the two-entry slope menu selects kSlope48dBOct, both in the parameter and in the
  // plug-in's copy.
  ChooseItem(rig, 1, 2);
  EXPECT_EQ(rig.plug.GetParam(kFilterSlope)->Value(), kSlope48dBOct);
  EXPECT_EQ(rig.plug.mFilterSlope, kSlope48dBOct);
}

TEST(PopupMenu, AHoverStyleButtonShowsFrameTwoOnlyWhileTheMouseIsOverIt)
{
  EditorRig rig(EditorRig::Bare());
  const IRECT r(10, 480, 120, 506);
  rig.Attach(
      new IBPopupMenuQM(10, 480, kProcessingMode, rig.Bitmap("slopes.png", 2), false, nullptr, false, true));
  const std::vector<uint32_t> frame1 = ProductFrame("slopes.png", 2, 1),
                              frame2 = ProductFrame("slopes.png", 2, 2);
  // The frame depends on hover alone: modes 4 and 5, beyond the bitmap's two frames, still show
  // frame 1 until the mouse is over the button.
  for (double mode : {0.0, 4.0, 5.0})
  {
    SCOPED_TRACE(mode);
    rig.HostSets(kProcessingMode, mode);
    rig.ui->Draw();
    EXPECT_EQ(rig.Pixels(r), frame1);
    rig.MoveTo(r.MW(), r.MH());
    rig.ui->Draw();
    EXPECT_EQ(rig.Pixels(r), frame2);
    rig.MoveTo(5, 5);
    rig.ui->Draw();
    EXPECT_EQ(rig.Pixels(r), frame1);
  }
}

TEST(PopupMenu, ADisabledRouteButtonIsDrawnAtAQuarterOfItsOpacityAndTakesNoClick)
{
  EditorRig rig(EditorRig::Bare());
  const IRECT route(57, 325, 119, 345);
  ASSERT_EQ(rig.routeButton[0]->GetRECT(), route);
  ASSERT_TRUE(rig.routeButton[0]->IsDisabled()) << "outside the multichannel mode";
  rig.Redraw();
  const std::vector<uint32_t> frame = ProductFrame("chbutton.png", 5, 1);
  const std::vector<uint32_t> disabled = rig.Pixels(route);
  ASSERT_EQ(disabled.size(), frame.size());
  for (size_t i = 0; i < frame.size(); ++i)
    ASSERT_NEAR(Alpha(disabled[i]), Alpha(frame[i]) / 4.0, 1.0) << i;
  rig.Click(route.MW(), route.MH());
  EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());

  // The multichannel mode enables the route buttons, so the same click now opens their menu.
  rig.HostSets(kProcessingMode, kProcessingMultiChannel);
  EXPECT_FALSE(rig.routeButton[0]->IsDisabled());
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(route), frame);
  rig.Click(route.MW(), route.MH());
  // Item 4 of five sets kOutputPair910, which the button then draws as frame 5.
  ChooseItem(rig, 4, 5);
  EXPECT_EQ(rig.plug.GetParam(kCHRoute1)->Value(), kOutputPair910);
  EXPECT_EQ(rig.plug.mCHRoute[0], kOutputPair910);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(route), ProductFrame("chbutton.png", 5, 5));
}

TEST(PopupMenu, ItTakesItsBitmapForTheNewScaleAfterARescale)
{
  EditorRig rig;
  // The editor's size in logical units stays the same while the scale doubles, so the rectangle
  // must not move.
  rig.ui->Resize(kEditorWidth, kEditorHeight, 2.0f);
  rig.ui->EndDragResize();
  EXPECT_EQ(rig.modeButton->GetBitmap().GetScale(), 2.0f);
  EXPECT_EQ(rig.modeButton->GetBitmap().GetResourceName(), "chmode.png");
  EXPECT_EQ(rig.modeButton->GetBitmap().N(), 6);
  EXPECT_EQ(rig.modeButton->GetRECT(), kModeRect);
}
