/*
 * Checks the editor that EditorRig opens against a fixed description of its 41 controls. kList
 * gives, for each control index, the exact class, bitmap resource and frame count, placement,
 * parameter, tag and tooltip. The first test walks that list and derives each bitmap control's
 * rectangle from its top-left corner and the loaded frame size. The later tests check the set of
 * tags and lookup by tag, the three text styles, constructor arguments read back from the
 * controls' members, and the linked ranges of the crossover knobs and boxes. The last one checks
 * which controls open disabled for each processing mode and side-chain setting.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

// The plug-in's layout of the editor: the 41 controls with their classes, places, parameters,
// tags, tooltips and arguments, and the states they start in.

using namespace iplug;

namespace
{
// One row of the control list. A bitmap control is placed by its top-left corner and is one frame
// of its bitmap in size; every other control has its rectangle.
struct Row
{
  // Control index in the editor; rows are listed in that order, so idx also equals the row's
  // position in kList.
  int idx;
  // Compared with the typeid of the control object itself, so a subclass of the expected class
  // fails the check.
  const std::type_info& type;
  const char* bitmap; // null: none
  // Number of frames the bitmap is expected to have; 0 for controls without a bitmap.
  int frames;
  // Non-bitmap controls hold their exact rectangle here, all zero for the four hidden parameter
  // controls.
  IRECT place; // bitmap controls: (x, y, x, y)
  int param;
  int tag;
  const char* tooltip;
};

// Zero-size rectangle that marks only a top-left corner; the test adds the bitmap's frame width
// and height to get the real bounds.
IRECT At(float x, float y)
{
  return IRECT(x, y, x, y);
}

// One row per control, 41 in all to match NControls. Several rows share a bitmap (the five route
// buttons, the four crossover knobs, three switches), and each crossover parameter appears in both
// a knob row and a value-box row.
const Row kList[] = {
    {0, typeid(IVParameterControlHiddenQM), nullptr, 0, IRECT(0, 0, 0, 0), kGUIScale, kNoTag, ""},
    {1, typeid(IVParameterControlHiddenQM), nullptr, 0, IRECT(0, 0, 0, 0), kToggleTooltips, kNoTag, ""},
    {2, typeid(IVParameterControlHiddenQM), nullptr, 0, IRECT(0, 0, 0, 0), kEnableKeyboardControl, kNoTag,
     ""},
    {3, typeid(IVParameterControlHiddenQM), nullptr, 0, IRECT(0, 0, 0, 0), kOnlineUpdateCheck, kNoTag, ""},
    {4, typeid(IBBitmapControlQM), "background.png", 1, At(0, 0), kNoParameter, kNoTag, ""},
    {5, typeid(IBInfoMenuQM), "pluginmenu.png", 2, At(34, 95), kNoParameter, kCtrlTagInfoMenu,
     "Plugin info and options"},
    {6, typeid(IBUpdateControlQM), "iconupdateavailable.png", 2, At(65, 95), kNoParameter, kNoTag,
     "Click to check for updates"},
    {7, typeid(IBSwitchControlQM), "bypass.png", 2, At(461, 28), kByPass, kNoTag, "Bypass off/on (key m)"},
    {8, typeid(IBSwitchControlQM), "dim.png", 2, At(424, 373), kDimOnOff, kNoTag, "Dim off/on (key p)"},
    {9, typeid(IVParameterControlQM), nullptr, 0, IRECT(430, 445, 488, 465), kDimVal, kNoTag, "Dim val"},
    {10, typeid(IBKnobMultiControlQM), "knob_vol.png", 31, At(300, 373), kOutputVolume, kNoTag,
     "Output volume"},
    {11, typeid(IBPopupMenuQM), "chmode.png", 6, At(47, 377), kProcessingMode, kNoTag, "Processing mode"},
    {12, typeid(IBPopupMenuQM), "slopes.png", 2, At(47, 437), kFilterSlope, kNoTag, "Filter slope"},
    {13, typeid(IBSwitchControlQM), "lfmute.png", 2, At(43, 132), kLFMute, kCtrlTagLFMute, "LF mute (key q)"},
    {14, typeid(IBSwitchControlQM), "lmfmute.png", 2, At(136, 132), kLMFMute, kCtrlTagLMFMute,
     "LMF mute (key w)"},
    {15, typeid(IBSwitchControlQM), "mfmute.png", 2, At(229, 132), kMFMute, kCtrlTagMFMute,
     "MF mute (key e)"},
    {16, typeid(IBSwitchControlQM), "hmfmute.png", 2, At(322, 132), kHMFMute, kCtrlTagHMFMute,
     "HMF mute (key r)"},
    {17, typeid(IBSwitchControlQM), "hfmute.png", 2, At(415, 132), kHFMute, kCtrlTagHFMute,
     "HF mute (key t)"},
    {18, typeid(IBSwitchControlQM), "lfsolo.png", 2, At(43, 230), kLFSolo, kCtrlTagLFSolo, "LF solo (key a)"},
    {19, typeid(IBSwitchControlQM), "lmfsolo.png", 2, At(136, 230), kLMFSolo, kCtrlTagLMFSolo,
     "LMF solo (key s)"},
    {20, typeid(IBSwitchControlQM), "mfsolo.png", 2, At(229, 230), kMFSolo, kCtrlTagMFSolo,
     "MF solo (key d)"},
    {21, typeid(IBSwitchControlQM), "hmfsolo.png", 2, At(322, 230), kHMFSolo, kCtrlTagHMFSolo,
     "HMF solo (key f)"},
    {22, typeid(IBSwitchControlQM), "hfsolo.png", 2, At(415, 230), kHFSolo, kCtrlTagHFSolo,
     "HF solo (key g)"},
    {23, typeid(IBPopupMenuQM), "chbutton.png", 5, At(57, 325), kCHRoute1, kNoTag, "CH route 1"},
    {24, typeid(IBPopupMenuQM), "chbutton.png", 5, At(151, 325), kCHRoute2, kNoTag, "CH route 2"},
    {25, typeid(IBPopupMenuQM), "chbutton.png", 5, At(245, 325), kCHRoute3, kNoTag, "CH route 3"},
    {26, typeid(IBPopupMenuQM), "chbutton.png", 5, At(339, 325), kCHRoute4, kNoTag, "CH route 4"},
    {27, typeid(IBPopupMenuQM), "chbutton.png", 5, At(433, 325), kCHRoute5, kNoTag, "CH route 5"},
    {28, typeid(IBSwitchControlQM), "monitorcenter.png", 4, At(179, 349), kMonitorPlacement, kNoTag,
     "Monitor placement"},
    {29, typeid(IBRadioButtonsControl4), nullptr, 0, IRECT(179, 371, 284, 476), kMonitorMode, kNoTag,
     "Monitor mode (keys i,o,k,l)"},
    {30, typeid(IBKnobMultiControlRangeQM), "knob_xover1.png", 51, At(104, 28), kXOver1Freq, kNoTag,
     "XOver1 freq."},
    {31, typeid(IVParameterControlRangeQM), nullptr, 0, IRECT(104, 99, 164, 119), kXOver1Freq, kNoTag,
     "XOver1 freq."},
    {32, typeid(IBKnobMultiControlRangeQM), "knob_xover1.png", 51, At(197, 28), kXOver2Freq, kNoTag,
     "XOver2 freq."},
    {33, typeid(IVParameterControlRangeQM), nullptr, 0, IRECT(197, 99, 257, 119), kXOver2Freq, kNoTag,
     "XOver2 freq."},
    {34, typeid(IBKnobMultiControlRangeQM), "knob_xover1.png", 51, At(290, 28), kXOver3Freq, kNoTag,
     "XOver3 freq."},
    {35, typeid(IVParameterControlRangeQM), nullptr, 0, IRECT(290, 99, 350, 119), kXOver3Freq, kNoTag,
     "XOver3 freq."},
    {36, typeid(IBKnobMultiControlRangeQM), "knob_xover1.png", 51, At(383, 28), kXOver4Freq, kNoTag,
     "XOver4 freq."},
    {37, typeid(IVParameterControlRangeQM), nullptr, 0, IRECT(383, 99, 443, 119), kXOver4Freq, kNoTag,
     "XOver4 freq."},
    {38, typeid(IBSwitchControlQM), "lr_switch.png", 2, At(289, 360), kSwapLeftRight, kNoTag,
     "Swap left/right off/on (key n)"},
    {39, typeid(IBSwitchControlQM), "lr_switch.png", 2, At(320, 476), kEnableSideChain, kNoTag,
     "Enable side chain off/on"},
    {40, typeid(IBSwitchControlQM), "lr_switch.png", 2, At(352, 476), kMonitorSideChain, kNoTag,
     "Monitor side chain off/on (key h)"},
};

// Checks the parts of an IText that all three styles share: the text-entry colours, no rotation,
// and centring both ways; only font, size and colour vary between callers.
void ExpectStyle(const IText& text, const char* font, float size, const IColor& color)
{
  EXPECT_STREQ(text.mFont, font);
  EXPECT_EQ(text.mSize, size);
  EXPECT_EQ(text.mFGColor, color);
  EXPECT_EQ(text.mTextEntryBGColor, IColor(255, 255, 255, 255));
  EXPECT_EQ(text.mTextEntryFGColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(text.mAngle, 0.0f);
  EXPECT_EQ(text.mAlign, kAlignCenter);
  EXPECT_EQ(text.mVAlign, kVAlignMiddle);
}

// Returns null when the control at idx is missing or of another class, so every caller asserts the
// result before reading members.
template <class C> C* Control(const EditorRig& rig, int idx)
{
  return dynamic_cast<C*>(rig.ui->GetControl(idx));
}
} // namespace

TEST(EditorLayout, EveryControlOfTheListWithItsClassPlaceParameterTagAndTooltip)
{
  EditorRig rig;
  ASSERT_NE(rig.ui, nullptr);
  // The count must match exactly; with it, every index from 0 to 40 used by the later tests refers
  // to an existing control.
  ASSERT_EQ(rig.ui->NControls(), 41);
  for (const Row& row : kList)
  {
    SCOPED_TRACE(row.idx);
    const IControl* control = rig.ui->GetControl(row.idx);
    ASSERT_NE(control, nullptr);
    // Printing the actual class name on failure shows which control type was attached instead.
    EXPECT_EQ(typeid(*control), row.type) << typeid(*control).name();
    EXPECT_EQ(control->GetParamIdx(), row.param);
    EXPECT_EQ(control->GetTag(), row.tag);
    EXPECT_STREQ(control->GetTooltip(), row.tooltip);
    EXPECT_STREQ(control->GetGroup(), "");
    // Tells bitmap controls from the rest: rows with no bitmap must not derive from IBitmapBase
    // and are compared by their stored rectangle.
    const auto* bitmapControl = dynamic_cast<const IBitmapBase*>(control);
    if (!row.bitmap)
    {
      EXPECT_EQ(bitmapControl, nullptr);
      EXPECT_EQ(control->GetRECT(), row.place);
      continue;
    }
    ASSERT_NE(bitmapControl, nullptr);
    const IBitmap& bitmap = bitmapControl->GetBitmap();
    // IsValid is false when the resource could not be loaded from the resource path.
    EXPECT_TRUE(bitmap.IsValid()) << "the resource was read";
    EXPECT_EQ(bitmap.GetResourceName(), row.bitmap);
    EXPECT_EQ(bitmap.N(), row.frames);
    // Frames are expected stacked one above the other rather than side by side.
    EXPECT_FALSE(bitmap.GetFramesAreHorizontal());
    // The bitmap must be loaded at the editor's current draw scale.
    EXPECT_EQ(bitmap.GetScale(), rig.ui->GetDrawScale());
    // Example: a control placed at (461, 28) whose frame were 30 wide and 20 high would get (461,
    // 28, 491, 48). Both the control's rectangle and its mouse target must equal this frame.
    const IRECT frame(row.place.L, row.place.T, row.place.L + static_cast<float>(bitmap.FrameWidth()),
                      row.place.T + static_cast<float>(bitmap.FrameHeight()));
    EXPECT_EQ(control->GetRECT(), frame);
    EXPECT_EQ(control->GetTargetRECT(), frame);
  }
  // Every host parameter has a control; the crossover frequencies have two.
  for (int p = 0; p < kNumParams; ++p)
  {
    // Counts the controls bound to parameter p through the graphics' parameter lookup.
    int linked = 0;
    rig.ui->ForControlWithParam(p, [&linked](IControl*, int) { ++linked; });
    // The four crossover frequencies each have a knob and a value box, so two controls each; every
    // other parameter, the hidden ones included, has exactly one.
    EXPECT_EQ(linked, p >= kXOver1Freq && p <= kXOver4Freq ? 2 : 1) << p;
  }
}

TEST(EditorLayout, OnlyTheMenuButtonAndTheBandSwitchesHaveTags)
{
  EditorRig rig;
  // A set of distinct tags, so a tag used twice would shrink it and fail the comparison.
  std::set<int> tags;
  for (int i = 0; i < rig.ui->NControls(); ++i)
    if (rig.ui->GetControl(i)->GetTag() != kNoTag)
      tags.insert(rig.ui->GetControl(i)->GetTag());
  // Eleven values: one for the menu button and ten for the band switches. The literal numbers
  // therefore pin the values of those tag constants.
  EXPECT_EQ(tags, (std::set<int>{1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  // Probes -1 through 64: the lookup must find a control for each tag in the set and none for any
  // other value.
  for (int tag = -1; tag <= 64; ++tag)
    EXPECT_EQ(rig.ui->GetControlWithTag(tag) != nullptr, tags.count(tag) == 1) << tag;
  // rig.menu is the rig's own pointer to the menu button; the lookup must return that same object.
  EXPECT_EQ(rig.ui->GetControlWithTag(kCtrlTagInfoMenu), rig.menu);
  for (int b = 0; b < 10; ++b)
  {
    SCOPED_TRACE(b);
    // Band tags must run on from kCtrlTagLFMute in the same order as the mute-then-solo
    // parameters, so tag kCtrlTagLFMute + b belongs to parameter kLFMute + b; b = 5 is the LF solo
    // switch.
    const auto* band = dynamic_cast<const IBSwitchControlQM*>(rig.ui->GetControlWithTag(kCtrlTagLFMute + b));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetParamIdx(), kLFMute + b);
  }
}

TEST(EditorLayout, TheThreeTextStyles)
{
  EditorRig rig;
  {
    SCOPED_TRACE("dim value");
    // Index 9 is the dim value box and index 10 the output volume knob; they differ only in text
    // colour.
    ExpectStyle(rig.ui->GetControl(9)->GetText(), "Verdana Bold", 16.0f, IColor(255, 64, 63, 65));
  }
  {
    SCOPED_TRACE("volume");
    ExpectStyle(rig.ui->GetControl(10)->GetText(), "Verdana Bold", 16.0f, IColor(255, 255, 255, 255));
  }
  // Indices 30 to 37 are the four crossover knobs and their value boxes, alternating; all of them
  // use the smaller 14-point size.
  for (int idx = 30; idx <= 37; ++idx)
  {
    SCOPED_TRACE(idx);
    ExpectStyle(rig.ui->GetControl(idx)->GetText(), "Verdana Bold", 14.0f, IColor(255, 64, 63, 65));
  }
}

TEST(EditorLayout, TheControlsTakeTheirArguments)
{
  EditorRig rig;
  // The volume knob's arguments are read back from its members: a ten-character measure string and
  // text-entry length, with prompting, hover display and its label on.
  const auto* volume = Control<IBKnobMultiControlQM>(rig, 10);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->mValueBackgroundColor, IColor(128, 36, 36, 36));
  EXPECT_STREQ(volume->mMeasureString.Get(), "0000000000");
  EXPECT_EQ(volume->GetTextEntryLength(), 10);
  EXPECT_FALSE(volume->GetPromptDisabled());
  EXPECT_TRUE(volume->mShowOnHover);
  EXPECT_TRUE(volume->mShowLabel);
  EXPECT_EQ(volume->mValueTextPosition, 1);
  EXPECT_FALSE(volume->mAlwaysShowValue);
  EXPECT_TRUE(volume->mFillValueBackground);
  EXPECT_EQ(volume->mFarAlignOffset, 0.0f);

  // k walks the crossover pairs, with the knob at 30 + 2k and the box at 31 + 2k; k = 3 checks
  // indices 36 and 37.
  for (int k = 0; k < 4; ++k)
  {
    SCOPED_TRACE(k);
    const auto* knob = Control<IBKnobMultiControlRangeQM>(rig, 30 + 2 * k);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->mValueBackgroundColor, IColor(255, 0, 0, 0));
    EXPECT_STREQ(knob->mMeasureString.Get(), "000000");
    // Unlike the volume knob, the crossover knobs have their prompt disabled, while their value
    // boxes keep it.
    EXPECT_TRUE(knob->GetPromptDisabled());
    EXPECT_FALSE(knob->mShowOnHover);
    EXPECT_FALSE(knob->mShowLabel);
    EXPECT_EQ(knob->mValueTextPosition, 1);
    EXPECT_FALSE(knob->mAlwaysShowValue);
    EXPECT_TRUE(knob->mFillValueBackground);
    EXPECT_EQ(knob->mFarAlignOffset, 0.0f);
    const auto* box = Control<IVParameterControlRangeQM>(rig, 31 + 2 * k);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetPromptDisabled());
    EXPECT_FALSE(box->mShowLabel);
  }
  const auto* dim = Control<IVParameterControlQM>(rig, 9);
  ASSERT_NE(dim, nullptr);
  EXPECT_FALSE(dim->GetPromptDisabled());
  EXPECT_FALSE(dim->mShowLabel);

  // The two mode popups and the five route buttons all share the same three flags, all off.
  for (int idx : {11, 12, 23, 24, 25, 26, 27})
  {
    SCOPED_TRACE(idx);
    const auto* button = Control<IBPopupMenuQM>(rig, idx);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->mUseWheel);
    EXPECT_FALSE(button->mInvisible);
    EXPECT_FALSE(button->mHoverStyle);
  }

  const auto* monitor = Control<IBRadioButtonsControl4>(rig, 29);
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->mToggleOff);
  // The four buttons split the control's (179, 371, 284, 476) area into a 2 by 2 grid of 52-unit
  // squares with a one-unit gap. The columns are 179..231 and 232..284, the rows 371..423 and
  // 424..476, in the order L, R, M, S.
  const IRECT rects[4] = {IRECT(179, 371, 231, 423), IRECT(232, 371, 284, 423), IRECT(179, 424, 231, 476),
                          IRECT(232, 424, 284, 476)};
  const char* files[4] = {"L.png", "R.png", "M.png", "S.png"};
  for (size_t i = 0; i < 4; ++i)
  {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(monitor->mButtonRects[i], rects[i]);
    EXPECT_EQ(monitor->mButtonBitmaps[i].GetResourceName(), files[i]);
    // Each button bitmap has two frames and must have loaded.
    EXPECT_EQ(monitor->mButtonBitmaps[i].N(), 2);
    EXPECT_TRUE(monitor->mButtonBitmaps[i].IsValid());
  }

  // Every IBSwitchControlQM in kList must start with an empty stored mouse modifier: no button, no
  // shift, control or alt, and no touch.
  for (int idx : {7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 28, 38, 39, 40})
  {
    SCOPED_TRACE(idx);
    const auto* sw = Control<IBSwitchControlQM>(rig, idx);
    ASSERT_NE(sw, nullptr);
    const IMouseMod& m = sw->mMouseDownMod;
    EXPECT_FALSE(m.L || m.R || m.S || m.C || m.A);
    EXPECT_EQ(m.touchID, 0);
    EXPECT_EQ(m.touchRadius, 0.0f);
  }
}

TEST(EditorLayout, EachCrossoverKnobAndItsValueBoxShareParameterAndRange)
{
  EditorRig rig;
  struct Case
  {
    // The crossover parameter itself; lower and upper are its neighbours, with -1 for no
    // neighbour.
    int own;
    int lower;
    int upper;
  };
  // XOver1 has no lower neighbour and XOver4 no upper one; each middle frequency is bounded by the
  // ones on either side.
  const Case cases[] = {{kXOver1Freq, -1, kXOver2Freq},
                        {kXOver2Freq, kXOver1Freq, kXOver3Freq},
                        {kXOver3Freq, kXOver2Freq, kXOver4Freq},
                        {kXOver4Freq, kXOver3Freq, -1}};
  for (int k = 0; k < 4; ++k)
  {
    const Case& c = cases[k];
    SCOPED_TRACE(c.own);
    const auto* knob = Control<IBKnobMultiControlRangeQM>(rig, 30 + 2 * k);
    const auto* box = Control<IVParameterControlRangeQM>(rig, 31 + 2 * k);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(knob->GetParamIdx(), c.own);
    EXPECT_EQ(box->GetParamIdx(), c.own);
    EXPECT_EQ(knob->mRangeParamIdx, c.own);
    EXPECT_EQ(box->mRangeParamIdx, c.own);
    EXPECT_EQ(knob->mLowerParamIdx, c.lower);
    EXPECT_EQ(box->mLowerParamIdx, c.lower);
    EXPECT_EQ(knob->mUpperParamIdx, c.upper);
    EXPECT_EQ(box->mUpperParamIdx, c.upper);
    // Both controls of a pair carry the same mMinGap of 1.0.
    EXPECT_EQ(knob->mMinGap, 1.0);
    EXPECT_EQ(box->mMinGap, 1.0);
  }
}

TEST(EditorLayout, TheRouteButtonsAndTheSideChainMonitorStartAsTheModesSay)
{
  struct Case
  {
    double mode;
    double sideChain;
    bool routes;  // enabled
    bool monitor; // enabled
  };
  // Processing modes 0..5: Stereo, Left, Right, Mid, Side, MultiChannel.
  const Case cases[] = {{0, 0, false, false}, {1, 1, false, true}, {2, 0, false, false}, {3, 1, false, true},
                        {4, 0, false, false}, {5, 0, true, false}, {5, 1, true, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", side chain " << c.sideChain);
    // A fresh plug-in for each case, so states left by a previous editor cannot carry over.
    EditorTALVO plug;
    plug.GetParam(kProcessingMode)->Set(c.mode);
    plug.GetParam(kEnableSideChain)->Set(c.sideChain);
    // Turned on so the last check can show that disabling the switch does not clear its value.
    plug.GetParam(kMonitorSideChain)->Set(1.0);
    // The reset with these values comes before OpenEditor; the checks below read the states the
    // controls are created in.
    plug.OnParamReset(kSourceReset);
    IGraphics* ui = plug.OpenEditor();
    ASSERT_NE(ui, nullptr);
    for (int i = 0; i < ui->NControls(); ++i)
    {
      const IControl* control = ui->GetControl(i);
      const int p = control->GetParamIdx();
      bool enabled = true;
      // Only the route and side-chain monitor controls depend on the case; every other control,
      // hidden ones included, must be enabled.
      if (p >= kCHRoute1 && p <= kCHRoute5)
        enabled = c.routes;
      else if (p == kMonitorSideChain)
        enabled = c.monitor;
      EXPECT_EQ(control->IsDisabled(), !enabled) << i;
      // Disabled controls are drawn with blend weight 0.25, enabled ones with 1.0.
      EXPECT_EQ(control->GetBlend().mWeight, enabled ? 1.0f : 0.25f) << i;
    }
    EXPECT_EQ(plug.GetParam(kMonitorSideChain)->Value(), 1.0) << "the parameter keeps its value";
    // Closed in each iteration before the plug-in leaves scope.
    plug.CloseEditor();
  }
}
