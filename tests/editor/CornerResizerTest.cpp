#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"
#include "tests/support/KitTestPlug.h"

#include <gtest/gtest.h>

#include <memory>

using namespace iplug;

// The corner resizer: which tags it uses, how a drag and a double-click drive the context's
// drag-resize and what they send; on a kit plug-in that only records the commands, and on the
// product's editor, where kCmdGUIRescaled and kCmdResetGUIScale reach the real handler.

namespace
{
using PE = IGraphicsLinux::PlatformEvent;

void Send(IGraphicsLinux& ui, PE::Type type, int px, int py, unsigned state = 0, unsigned long timeMs = 0)
{
  PE e;
  e.type = type;
  e.x = px;
  e.y = py;
  e.button = type == PE::kMotion ? 0 : 1;
  e.state = state;
  e.timeMs = timeMs;
  ui.HandlePlatformEvent(e);
}

// A 200 x 100 editor of the kit's test plug-in with a resizer of the given tags on a 16-unit
// two-frame bitmap.
struct KitResizerRig
{
  explicit KitResizerRig(int sizeDone, int sizeReset, int scaleDone, int scaleReset)
  {
    res.WriteStrip("resize.png", 16, 16, {0xFF101010, 0xFFF0F0F0});
    ui = std::make_unique<IGraphicsLinux>(plug, 200, 100, 60, 1.0f);
    ui->SetResourcePath(res.Folder().c_str());
    ui->SetScaleConstraints(0.5f, 3.0f);
    resizer = new IBCornerResizerControlQM(IRECT(0, 0, 200, 100), ui->LoadBitmap("resize.png", 2), sizeDone,
                                           sizeReset, scaleDone, scaleReset, 0.0f, 0.0f);
    ui->AttachCornerResizer(resizer, kResizeScale, false);
  }
  std::vector<int> Commands() const
  {
    std::vector<int> tags;
    for (const auto& call : plug.mCalls)
    {
      EXPECT_EQ(call.second, kSourceUI);
      tags.push_back(call.first);
    }
    return tags;
  }

  TestResources res;
  KitTestPlug plug;
  std::unique_ptr<IGraphicsLinux> ui;
  IBCornerResizerControlQM* resizer = nullptr;
};
} // namespace

TEST(CornerResizer, TheTagsInUseGiveTheMode)
{
  struct Case
  {
    int sizeDone, sizeReset, scaleDone, scaleReset;
    int mode;
  };
  const Case cases[] = {
      {-1, -1, 41, 42, 2},  {5, 6, -1, -1, 1},   {5, 6, 41, 42, 0},  {5, -1, 41, 42, -1},
      {-1, -1, -1, -1, -1}, {-1, 6, -1, -1, -1}, {5, 6, 41, -1, -1},
  };
  for (const Case& c : cases)
  {
    IBCornerResizerControlQM resizer(IRECT(0, 0, 548, 520), IBitmap(), c.sizeDone, c.sizeReset, c.scaleDone,
                                     c.scaleReset, 0.0f, 0.0f);
    EXPECT_EQ(resizer.mResizeMode, c.mode)
        << c.sizeDone << " " << c.sizeReset << " " << c.scaleDone << " " << c.scaleReset;
  }
}

TEST(CornerResizer, ItIsTheBitmapWidthsSquareInTheCornerOneInsideEveryEdge)
{
  KitResizerRig rig(-1, -1, 41, 42);
  EXPECT_EQ(rig.resizer->GetRECT(), IRECT(185, 85, 199, 99));
  EXPECT_EQ(rig.resizer->GetTargetRECT(), IRECT(185, 85, 199, 99));
  EXPECT_EQ(rig.resizer->GetSize(), 16.0f);
}

TEST(CornerResizer, TheModeDecidesWhatADragChangesAndWhatItSends)
{
  struct Case
  {
    const char* what;
    int sizeDone, sizeReset, scaleDone, scaleReset;
    bool ctrl;
    EResizeMode resizeMode; // the context's, after the mouse-down
    float scale;
    int w, h;
    std::vector<int> commands;
  };
  // The pointer goes from (192, 92) through (230, 110) to (288, 138): 1.2 and 1.5 times as far.
  const Case cases[] = {
      {"mode 0 with Ctrl: the scale, done at every step and at the end",
       5,
       6,
       41,
       42,
       true,
       kResizeScale,
       1.5f,
       200,
       100,
       {41, 41, 41}},
      {"mode 0 plain: the size, done at every step",
       5,
       6,
       41,
       42,
       false,
       kResizeSize,
       1.0f,
       288,
       138,
       {5, 5}},
      {"mode 1: the size", 5, 6, -1, -1, true, kResizeSize, 1.0f, 288, 138, {5, 5}},
      {"mode 2: the scale", -1, -1, 41, 42, false, kResizeScale, 1.5f, 200, 100, {41, 41, 41}},
      {"mode -1: the context's own mode, no tag", 5, -1, 41, 42, true, kResizeScale, 1.5f, 200, 100, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    KitResizerRig rig(c.sizeDone, c.sizeReset, c.scaleDone, c.scaleReset);
    const unsigned mods = c.ctrl ? IGraphicsLinux::kControlMask : 0u;
    Send(*rig.ui, PE::kButtonPress, 192, 92, mods, 1000);
    EXPECT_TRUE(rig.ui->mDragResizing);
    EXPECT_EQ(rig.ui->mResizeMode, c.resizeMode);
    Send(*rig.ui, PE::kMotion, 230, 110, mods | IGraphicsLinux::kButton1Mask);
    Send(*rig.ui, PE::kMotion, 288, 138, mods | IGraphicsLinux::kButton1Mask);
    Send(*rig.ui, PE::kButtonRelease, 288, 138, mods | IGraphicsLinux::kButton1Mask, 1100);
    EXPECT_FALSE(rig.ui->mDragResizing);
    EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), c.scale);
    EXPECT_EQ(rig.ui->Width(), c.w);
    EXPECT_EQ(rig.ui->Height(), c.h);
    EXPECT_EQ(rig.Commands(), c.commands);
    // Back in the corner of the logical area after any resize.
    EXPECT_EQ(rig.resizer->GetRECT(), IRECT(static_cast<float>(c.w) - 16, static_cast<float>(c.h) - 16,
                                            static_cast<float>(c.w), static_cast<float>(c.h)));
  }
}

TEST(CornerResizer, ADoubleClickSendsTheResetTagOfTheMode)
{
  struct Case
  {
    const char* what;
    int sizeDone, sizeReset, scaleDone, scaleReset;
    bool ctrl;
    std::vector<int> commands;
    EResizeMode resizeMode;
  };
  const Case cases[] = {
      {"mode 0 with Ctrl: the scale reset", 5, 6, 41, 42, true, {41, 42}, kResizeScale},
      {"mode 0 plain: the size reset", 5, 6, 41, 42, false, {6}, kResizeSize},
      {"mode 1", 5, 6, -1, -1, false, {6}, kResizeSize},
      {"mode 2", -1, -1, 41, 42, false, {41, 42}, kResizeScale},
      {"mode -1: nothing", 5, -1, 41, 42, true, {}, kResizeScale},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    KitResizerRig rig(c.sizeDone, c.sizeReset, c.scaleDone, c.scaleReset);
    const unsigned mods = c.ctrl ? IGraphicsLinux::kControlMask : 0u;
    // Two presses within the double-click time: the first is a drag-resize of no length, whose end
    // in scale mode sends the done tag with the scale unchanged.
    Send(*rig.ui, PE::kButtonPress, 192, 92, mods, 1000);
    Send(*rig.ui, PE::kButtonRelease, 192, 92, mods | IGraphicsLinux::kButton1Mask, 1050);
    Send(*rig.ui, PE::kButtonPress, 192, 92, mods, 1150);
    Send(*rig.ui, PE::kButtonRelease, 192, 92, mods | IGraphicsLinux::kButton1Mask, 1200);
    EXPECT_EQ(rig.Commands(), c.commands);
    EXPECT_EQ(rig.ui->mResizeMode, c.resizeMode);
    EXPECT_EQ(rig.ui->GetDrawScale(), 1.0f);
    EXPECT_FALSE(rig.ui->mDragResizing);
  }
}

TEST(CornerResizer, TheProductsHandleRescalesWithinItsLimitsAndTellsThePlugInAtEveryChange)
{
  EditorRig rig;
  IBCornerResizerControlQM* resizer = rig.resizer;
  EXPECT_EQ(resizer->mResizeMode, 2);
  EXPECT_EQ(resizer->GetRECT(), IRECT(533, 505, 547, 519));
  struct Move
  {
    int px, py;
    float scale;
  };
  // From (540, 512): the scale is the smaller of the two ratios, held within 0.5..3.0.
  const Move up[] = {
      {648, 700, 1.2f}, {810, 768, 1.5f}, {1620, 1536, 3.0f}, {2000, 2000, 3.0f}, {1080, 1024, 2.0f}};
  Send(*rig.ui, PE::kButtonPress, 540, 512, 0, 1000);
  int changes = 0;
  float last = 1.0f;
  for (const Move& m : up)
  {
    SCOPED_TRACE(m.px);
    Send(*rig.ui, PE::kMotion, m.px, m.py, IGraphicsLinux::kButton1Mask);
    EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), m.scale);
    changes += m.scale != last;
    last = m.scale;
    EXPECT_EQ(rig.plug.NCalls(kCmdGUIRescaled), changes) << "one command per change of the scale";
    EXPECT_EQ(rig.ui->Width(), kEditorWidth);
  }
  Send(*rig.ui, PE::kButtonRelease, 1080, 1024, IGraphicsLinux::kButton1Mask, 1200);
  EXPECT_EQ(rig.plug.NCalls(kCmdGUIRescaled), changes + 1) << "and once more at the mouse-up";
  // The handler took each scale as the GUI scale and told the host.
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 2.0);
  EXPECT_DOUBLE_EQ(rig.plug.mGUIScale, 2.0);
  EXPECT_FALSE(rig.host.ParamIndices().empty());
  EXPECT_EQ(rig.host.ParamIndices().back(), kGUIScale);
  EXPECT_EQ(resizer->GetRECT(), IRECT(532, 504, 548, 520)) << "the corner square, logical";

  // Down to the minimum from a scale of 2: the window pixels halve twice over.
  rig.Clear();
  Send(*rig.ui, PE::kButtonPress, 1080, 1024, 0, 5000);
  Send(*rig.ui, PE::kMotion, 540, 512, IGraphicsLinux::kButton1Mask);
  EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), 1.0f);
  Send(*rig.ui, PE::kMotion, 100, 100, IGraphicsLinux::kButton1Mask);
  EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), 0.5f);
  Send(*rig.ui, PE::kMotion, 50, 50, IGraphicsLinux::kButton1Mask);
  Send(*rig.ui, PE::kButtonRelease, 50, 50, IGraphicsLinux::kButton1Mask, 5200);
  EXPECT_EQ(rig.plug.NCalls(kCmdGUIRescaled), 3);
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 0.5);
}

TEST(CornerResizer, TheProductsDoubleClickAsksForTheDefaultScale)
{
  EditorRig rig(EditorRig::Product().Scale(2.0f));
  rig.plug.mGUIScale = 2.0;
  rig.plug.GetParam(kGUIScale)->Set(2.0);
  rig.Clear();
  Send(*rig.ui, PE::kButtonPress, 1080, 1024, 0, 1000);
  Send(*rig.ui, PE::kButtonRelease, 1080, 1024, IGraphicsLinux::kButton1Mask, 1050);
  Send(*rig.ui, PE::kButtonPress, 1080, 1024, 0, 1150);
  Send(*rig.ui, PE::kButtonRelease, 1080, 1024, IGraphicsLinux::kButton1Mask, 1200);
  std::vector<int> commands;
  for (const auto& call : rig.plug.mCalls)
    commands.push_back(call.idx);
  EXPECT_EQ(commands, (std::vector<int>{kCmdGUIRescaled, kCmdResetGUIScale}));
  EXPECT_EQ(rig.plug.GetParam(kGUIScale)->Value(), 1.0);
  EXPECT_TRUE(rig.plug.mGUIResizePending) << "the resize itself is the idle handler's";
}

TEST(CornerResizer, TheHandleShowsFrameTwoForTheWholeDrag)
{
  EditorRig rig(EditorRig::Bare());
  rig.Redraw();
  const IRECT handle(533, 505, 547, 519);
  // Until the first resize the handle is 14 units: the frame's top-left 14 x 14.
  EXPECT_EQ(rig.Pixels(handle), ProductFrame("button_resize.png", 2, 1, IRECT(0, 0, 14, 14)));

  // Pressed without a hover first: the drag alone shows frame 2, with the pointer far away.
  Send(*rig.ui, PE::kButtonPress, 540, 512, 0, 1000);
  EXPECT_FALSE(rig.resizer->GetMouseIsOver());
  rig.Redraw();
  EXPECT_EQ(rig.Pixels(handle), ProductFrame("button_resize.png", 2, 2, IRECT(0, 0, 14, 14)));
  Send(*rig.ui, PE::kMotion, 810, 768, IGraphicsLinux::kButton1Mask);
  ASSERT_FLOAT_EQ(rig.ui->GetDrawScale(), 1.5f);
  // In scale mode the corner follows the pointer; straight down it stays at 1.5 and leaves it.
  Send(*rig.ui, PE::kMotion, 810, 1000, IGraphicsLinux::kButton1Mask);
  ASSERT_FLOAT_EQ(rig.ui->GetDrawScale(), 1.5f);
  rig.Redraw();
  const IRECT corner(532, 504, 548, 520);
  const std::vector<uint32_t> during = rig.Pixels(corner);
  Send(*rig.ui, PE::kButtonRelease, 810, 1000, IGraphicsLinux::kButton1Mask, 1100);
  EXPECT_FALSE(rig.resizer->GetMouseIsOver());
  rig.ui->Draw();
  const std::vector<uint32_t> after = rig.Pixels(corner);
  EXPECT_NE(after, during) << "frame 1 once the drag is over, the pointer elsewhere";
  rig.MoveTo(540, 512);
  EXPECT_TRUE(rig.resizer->GetMouseIsOver());
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(corner), during) << "frame 2, as on hover";
  rig.MoveTo(5, 5);
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(corner), after);
}

TEST(CornerResizer, TheDrawOffsetShiftsTheBitmap)
{
  KitResizerRig rig(-1, -1, 41, 42);
  rig.resizer->mDrawOffsetX = -3.0f;
  rig.resizer->mDrawOffsetY = -2.0f;
  rig.ui->SetAllControlsDirty();
  rig.ui->Draw();
  // The 14-unit handle's frame 1, moved up and left.
  EXPECT_EQ(rig.ui->GetPixel(182, 83), 0xFF101010u);
  EXPECT_EQ(rig.ui->GetPixel(195, 96), 0xFF101010u);
  EXPECT_EQ(rig.ui->GetPixel(196, 96), 0u);
  EXPECT_EQ(rig.ui->GetPixel(182, 82), 0u);
  EXPECT_EQ(rig.ui->GetPixel(181, 83), 0u);
}
