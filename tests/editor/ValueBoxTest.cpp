/*
 * Tests the value box on the product's Dim val box and on boxes that the tests attach themselves.
 * The cases cover typing into its text entry from the numeric keypad, the alpha of its text when
 * disabled, and how its text is put together, which is checked by comparing its pixels with
 * TextProbe controls drawn in the same style. Each case opens a fresh rig, and the drawing tests
 * use bare rigs so that glyphs lie on transparent pixels.
 */
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace iplug;

// The value box's text and its text entry, driven through the context's events on the product's
// "Dim val" box (58 x 20 at (430, 445), gearing 4, vertical) and on boxes of the tests' own. What it
// does with the mouse, alike with the bitmap knob or not: KnobAndValueBoxTest.cpp.

namespace
{
// The box's centre: (430 + 488) / 2 = 459 and (445 + 465) / 2 = 455.
const float kBoxX = product::kDimValRect.MW();
const float kBoxY = product::kDimValRect.MH();

const IMouseMod kLeft(true, false);
// This is the parameter's plain value, not its normalized one.
double DimValue(const EditorRig& rig)
{
  return rig.plug.GetParam(kDimVal)->Value();
}
} // namespace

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
    EditorRig rig;
    // The pointer is moved over the box first. Then a double-click and its release open the text
    // entry.
    rig.MoveTo(kBoxX, kBoxY);
    rig.ui->OnMouseDblClick(kBoxX, kBoxY, kLeft);
    rig.ui->OnMouseUp(kBoxX, kBoxY, kLeft);
    ITextEntryControl* entry = rig.ui->GetTextEntryControl();
    ASSERT_TRUE(entry->IsShown());
    // One event is reused for every key; only its keysym changes, and each key must be reported as
    // handled.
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

TEST(ValueBox, ADisabledBoxDrawsItsTextAtHalfTheAlpha)
{
  EditorRig rig(EditorRig::Bare());
  rig.Redraw();
  const std::vector<uint32_t> enabled = rig.Pixels(product::kDimValRect);
  rig.dimBox->SetDisabled(true);
  EXPECT_TRUE(rig.dimBox->IsDisabled());
  rig.ui->Draw();
  const std::vector<uint32_t> disabled = rig.Pixels(product::kDimValRect);
  int maxEnabled = 0, maxDisabled = 0, solid = 0;
  for (size_t i = 0; i < enabled.size(); ++i)
  {
    // Alpha, like Red, comes from ProductLook.h.
    maxEnabled = std::max(maxEnabled, Alpha(enabled[i]));
    maxDisabled = std::max(maxDisabled, Alpha(disabled[i]));
    if (Alpha(enabled[i]) == 255)
    {
      ++solid;
      // Every fully opaque glyph pixel drops to 127, which is 255 / 2 truncated, and keeps the
      // style's red of about 64.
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
  // The box, the probe and the wrong probe are each 120 x 20, so their pixel lists line up one for
  // one.
  const IRECT boxRect(10, 480, 130, 500);
  const IRECT probeRect(140, 480, 260, 500);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig(EditorRig::Bare());
    // In order: vertical, false, the case's label flag and a gearing of 4.
    rig.Attach(new IVParameterControlQM(boxRect, c.paramIdx, product::DimValueStyle(), kVertical, false,
                                        c.showLabel, 4.0));
    rig.Attach(new TextProbe(probeRect, product::DimValueStyle(), c.expected));
    auto* wrong = rig.Attach(new TextProbe(IRECT(270, 480, 390, 500), product::DimValueStyle(),
                                           (std::string(c.expected) + " ").c_str()));
    rig.Redraw();
    const std::vector<uint32_t> box = rig.Pixels(boxRect);
    EXPECT_EQ(box, rig.Pixels(probeRect));
    // The wrong probe draws the expected text followed by one space, so an extra trailing space in
    // the box would match it instead.
    EXPECT_NE(box, rig.Pixels(wrong->GetRECT())) << "a trailing space would show";
  }
}
