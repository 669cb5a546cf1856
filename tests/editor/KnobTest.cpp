#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The bitmap knob's frames and value text, driven through the context's events on the product's
// output-volume knob (100 x 100 at (300, 373), gearing 4, value text on hover with its background),
// the crossover knobs and knobs of the tests' own. What it does with the mouse, alike with the value
// box or not: KnobAndValueBoxTest.cpp.

namespace
{
const IRECT kVolumeRect(300, 373, 400, 473);
const float kKnobX = kVolumeRect.MW();
const float kKnobY = kVolumeRect.MH();
const IMouseMod kLeft(true, false);
} // namespace

TEST(Knob, ItsRectangleIsOneFrameAndItDrawsTheFrameForTheValue)
{
  EditorRig rig(EditorRig::Bare());
  EXPECT_EQ(rig.volumeKnob->GetRECT(), kVolumeRect);
  EXPECT_EQ(rig.xoverKnob[2]->GetRECT(), IRECT(290, 28, 350, 88));
  struct Case
  {
    double dB;
    int frame; // 1 + int(0.5 + v * 30)
  };
  const Case cases[] = {{-24.0, 1}, {0.0, 16}, {24.0, 31}, {1.0, 17}, {0.7, 16}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.dB);
    rig.HostSets(kOutputVolume, c.dB);
    rig.ui->Draw();
    // Below the swap switch, which overlaps the knob's top-left corner.
    EXPECT_EQ(rig.Pixels(IRECT(300, 380, 400, 473)),
              ProductFrame("knob_vol.png", 31, c.frame, IRECT(0, 7, 100, 100)));
  }
}

TEST(Knob, TheValueTextBoxIsAsWideAsTheEntryLengthsZerosPlacedByItsPosition)
{
  EditorRig rig;
  struct Case
  {
    int length;
    int position;
  };
  const Case cases[] = {{10, 0}, {10, 1}, {10, 2}, {6, 1}, {1, 2}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.length) + " zeros, position " + std::to_string(c.position));
    auto* knob = rig.Attach(new IBKnobMultiControlQM(300, 373, kOutputVolume, rig.Bitmap("knob_vol.png", 31),
                                                     product::VolumeStyle(), IColor(), c.length, 0, false,
                                                     true, true, c.position, false, true, 4.0, 0.0f));
    EXPECT_EQ(knob->GetTextEntryLength(), c.length);
    IRECT zeros;
    rig.ui->MeasureText(product::VolumeStyle(), std::string(static_cast<size_t>(c.length), '0').c_str(),
                        zeros);
    const IRECT r = knob->GetValueTextRect();
    EXPECT_FLOAT_EQ(r.W(), zeros.W());
    EXPECT_FLOAT_EQ(r.H(), zeros.H());
    EXPECT_FLOAT_EQ(r.MW(), kVolumeRect.MW());
    if (c.position == 0)
      EXPECT_FLOAT_EQ(r.T, kVolumeRect.T);
    else if (c.position == 1)
      EXPECT_FLOAT_EQ(r.MH(), kVolumeRect.MH());
    else
      EXPECT_FLOAT_EQ(r.B, kVolumeRect.B);
  }
  EXPECT_GT(rig.volumeKnob->GetValueTextRect().W(), kVolumeRect.W()) << "ten zeros are wider than the knob";
}

TEST(Knob, TheVolumeKnobShowsItsValueTextOnlyWhileTheMouseIsOverIt)
{
  // What the hovered knob shows: its frame, the filled box of ten zeros, display text, a space and
  // the label; drawn in a second editor by a probe over the same knob.
  EditorRig rig(EditorRig::Bare());
  EditorRig expected(EditorRig::Bare());
  const IRECT box = expected.volumeKnob->GetValueTextRect();
  auto* probe = expected.Attach(new TextProbe(box, product::VolumeStyle(), "-3.5 dB"));
  probe->mFill = true;
  probe->mFillColor = IColor(128, 36, 36, 36);
  probe->mFillRect = box;
  for (EditorRig* r : {&rig, &expected})
    r->HostSets(kOutputVolume, -3.5);
  const IRECT area(285, 373, 415, 473);
  rig.Redraw();
  expected.Redraw();
  const std::vector<uint32_t> before = rig.Pixels(area);
  EXPECT_NE(before, expected.Pixels(area));

  rig.MoveTo(kKnobX, kKnobY);
  EXPECT_TRUE(rig.volumeKnob->GetMouseIsOver());
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(area), expected.Pixels(area));
  // Beside the knob the box lies on nothing: the fill colour itself.
  EXPECT_EQ(rig.ui->GetPixel(static_cast<int>(box.L) + 1, static_cast<int>(box.MH())), 0x80242424u);
  EXPECT_EQ(rig.ui->GetPixel(static_cast<int>(box.L) - 1, static_cast<int>(box.MH())), 0u);
  EXPECT_EQ(rig.ui->GetPixel(static_cast<int>(box.R) - 1, static_cast<int>(box.MH())), 0x80242424u);
  EXPECT_EQ(rig.ui->GetPixel(static_cast<int>(box.R) + 1, static_cast<int>(box.MH())), 0u);

  // Gone with the mouse, also beside the knob, where only the box had drawn.
  rig.MoveTo(5, 5);
  EXPECT_FALSE(rig.volumeKnob->GetMouseIsOver());
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(area), before);

  // The crossover knobs never show theirs.
  const IRECT xover = rig.xoverKnob[0]->GetRECT();
  rig.Redraw();
  const std::vector<uint32_t> plain = rig.Pixels(xover);
  rig.MoveTo(xover.MW(), xover.MH());
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(xover), plain);
}

TEST(Knob, ADisabledKnobShowsItsValueTextAtHalfAlphaOnAQuarterOpacityFrame)
{
  EditorRig rig(EditorRig::Bare());
  EditorRig expected(EditorRig::Bare());
  for (EditorRig* r : {&rig, &expected})
    r->volumeKnob->SetDisabled(true);
  rig.volumeKnob->mAlwaysShowValue = true;
  const IRECT box = rig.volumeKnob->GetValueTextRect();
  IText halfAlpha = product::VolumeStyle();
  halfAlpha.mFGColor.A = 127;
  auto* probe = expected.Attach(new TextProbe(box, halfAlpha, "0.0 dB"));
  probe->mFill = true;
  probe->mFillColor = IColor(128, 36, 36, 36);
  probe->mFillRect = box;
  rig.Redraw();
  expected.Redraw();
  const IRECT area(285, 373, 415, 473);
  EXPECT_EQ(rig.Pixels(area), expected.Pixels(area))
      << "text at half alpha, fill at its own, frame at a quarter";
  EXPECT_EQ(rig.ui->GetPixel(305, 378), 0u) << "the frame's transparent corner";
  EXPECT_LE(Alpha(rig.ui->GetPixel(350, 380)), 64) << "the frame at a quarter of its opacity";
}

TEST(Knob, ARightAlignedOffsetMovesTheTextAndThePromptButNotTheFill)
{
  IText right = product::VolumeStyle();
  right.mAlign = kAlignFar;
  EditorRig rig(EditorRig::Bare());
  EditorRig expected(EditorRig::Bare());
  auto make = [&right](EditorRig& r, bool show, float offset)
  {
    return r.Attach(new IBKnobMultiControlQM(300, 373, kOutputVolume, r.Bitmap("knob_vol.png", 31), right,
                                             IColor(128, 36, 36, 36), 10, 0, false, false, true, 1, show,
                                             true, 4.0, offset));
  };
  IBKnobMultiControlQM* knob = make(rig, true, 20.0f);
  make(expected, false, 20.0f);
  const IRECT box = knob->GetValueTextRect();
  auto* probe = expected.Attach(new TextProbe(IRECT(box.L, box.T, box.R + 20.0f, box.B), right, "0.0 dB"));
  probe->mFill = true;
  probe->mFillColor = IColor(128, 36, 36, 36);
  probe->mFillRect = box;
  const IRECT area(285, 373, 440, 473);
  rig.Redraw();
  expected.Redraw();
  EXPECT_EQ(rig.Pixels(area), expected.Pixels(area));
  // The text reaches past the fill, onto nothing.
  int beyond = 0;
  for (uint32_t p : rig.Pixels(IRECT(box.R + 1.0f, box.T, box.R + 20.0f, box.B)))
    beyond += Alpha(p) > 0;
  EXPECT_GT(beyond, 0);

  rig.ui->OnMouseDblClick(kKnobX, kKnobY, kLeft);
  ASSERT_TRUE(rig.ui->GetTextEntryControl()->IsShown());
  EXPECT_EQ(rig.ui->GetTextEntryControl()->GetRECT(), IRECT(box.L, box.T, box.R + 20.0f, box.B));

  // With a centred style the offset moves nothing.
  EditorRig centred;
  IBKnobMultiControlQM* other = centred.Attach(new IBKnobMultiControlQM(
      300, 373, kOutputVolume, centred.Bitmap("knob_vol.png", 31), product::VolumeStyle(), IColor(), 10, 0,
      false, true, true, 1, false, true, 4.0, 20.0f));
  centred.ui->OnMouseDblClick(kKnobX, kKnobY, kLeft);
  ASSERT_TRUE(centred.ui->GetTextEntryControl()->IsShown());
  EXPECT_EQ(centred.ui->GetTextEntryControl()->GetRECT(), other->GetValueTextRect());
}

TEST(Knob, ItTakesItsBitmapForTheNewScaleAfterARescale)
{
  EditorRig rig;
  rig.ui->Resize(kEditorWidth, kEditorHeight, 2.0f);
  rig.ui->EndDragResize();
  EXPECT_EQ(rig.volumeKnob->GetBitmap().GetScale(), 2.0f);
  EXPECT_EQ(rig.volumeKnob->GetBitmap().GetResourceName(), "knob_vol.png");
  EXPECT_EQ(rig.volumeKnob->GetRECT(), kVolumeRect) << "the same logical place";
}
