#include "tests/editor/ProductRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The bitmap knob, driven through the context's events on the product's output-volume knob
// (100 x 100 at (300, 373), gearing 4, value text on hover with its background), the crossover
// knobs and knobs of the tests' own.

namespace
{
const IRECT kVolumeRect(300, 373, 400, 473);
const float kKnobX = kVolumeRect.MW();
const float kKnobY = kVolumeRect.MH();
const IMouseMod kLeft(true, false);

double Volume(const ProductRig& rig)
{
  return rig.plug.GetParam(kOutputVolume)->Value();
}

IBKnobMultiControlQM* VolumeKnobOnTop(ProductRig& rig, int direction)
{
  auto* knob = rig.Attach(new IBKnobMultiControlQM(300, 373, kOutputVolume, rig.Bitmap("knob_vol.png", 31),
                                                   product::VolumeStyle(), IColor(128, 36, 36, 36), 10,
                                                   direction, false, true, true, 1, false, true, 4.0, 0.0f));
  // Attached after the editor opened: it shows the current value once the plug-in gives it.
  knob->SetValueFromDelegate(rig.plug.GetParam(kOutputVolume)->GetNormalized());
  return knob;
}
} // namespace

TEST(Knob, ItsRectangleIsOneFrameAndItDrawsTheFrameForTheValue)
{
  ProductRig rig(true);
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

TEST(Knob, ADragOverTheKnobsHeightMovesAQuarterOfTheRangeAndAFortiethWithShift)
{
  struct Case
  {
    const char* what;
    int direction; // -1: the product's knob (vertical)
    float dx, dy;
    bool shift;
    double expected; // dB, from 0 dB
  };
  const Case cases[] = {
      {"up the full height", -1, 0, -100, false, 12.0},
      {"down the full height", -1, 0, 100, false, -12.0},
      {"with Shift", -1, 0, -100, true, 1.2},
      {"sideways moves a vertical knob nowhere", -1, 100, 0, false, 0.0},
      {"horizontal: to the right", 1, 100, 0, false, 12.0},
      {"horizontal: up moves nothing", 1, 0, -100, false, 0.0},
      {"direction 2: down increases", 2, 0, 100, false, 12.0},
      {"direction 2: up decreases", 2, 0, -100, false, -12.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    if (c.direction >= 0)
      VolumeKnobOnTop(rig, c.direction);
    rig.Drag(kKnobX, kKnobY, c.dx, c.dy, 10, IMouseMod(true, false, c.shift));
    EXPECT_NEAR(Volume(rig), c.expected, 1e-9);
    EXPECT_EQ(rig.plug.mOutputVolume, Volume(rig));
    const std::vector<double> sent = rig.plug.ValuesFromUI(kOutputVolume);
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_NEAR(sent.back(), c.expected, 1e-9);
    EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>(10, kOutputVolume));
    EXPECT_FALSE(rig.ui->IsCursorHidden());
  }
}

TEST(Knob, ADragPastTheEndStopsThereAndComesBackAtOnce)
{
  ProductRig rig;
  rig.ui->OnMouseDown(kKnobX, kKnobY, kLeft);
  EXPECT_TRUE(rig.ui->IsCursorHidden());
  for (int i = 0; i < 30; ++i)
    rig.ui->OnMouseDrag(kKnobX, kKnobY - 10.0f * (i + 1), 0, -10, kLeft);
  EXPECT_EQ(Volume(rig), 24.0);
  rig.ui->OnMouseDrag(kKnobX, kKnobY - 290.0f, 0, 10, kLeft);
  EXPECT_NEAR(Volume(rig), 24.0 - 1.2, 1e-9) << "10 px of 400 for the whole range";
  rig.ui->OnMouseUp(kKnobX, kKnobY - 290.0f, kLeft);
}

TEST(Knob, ACtrlClickSetsTheDefaultAndACtrlDragChangesNothing)
{
  ProductRig rig;
  rig.HostSets(kOutputVolume, 6.0);
  rig.Forget();
  const IMouseMod ctrl(true, false, false, true);
  rig.Drag(kKnobX, kKnobY, 0, -60, 6, ctrl);
  EXPECT_EQ(Volume(rig), 0.0);
  EXPECT_EQ(rig.plug.ValuesFromUI(kOutputVolume), std::vector<double>{0.0});
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kOutputVolume});

  rig.Forget();
  rig.Click(kKnobX, kKnobY, IMouseMod(false, true));
  EXPECT_TRUE(rig.plug.mCalls.empty()) << "no right-click prompt";
  EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
}

TEST(Knob, TheWheelMovesAContinuousValueByAHundredthAndASteppedOneByOneStep)
{
  struct Case
  {
    const char* what;
    bool shift, ctrl;
    float delta;
    double normalized; // from 0.5
  };
  const Case cases[] = {
      {"plain", false, false, 1.0f, 0.51}, {"Shift", true, false, 1.0f, 0.501},
      {"Ctrl", false, true, 1.0f, 0.6},    {"Ctrl and Shift", true, true, 1.0f, 0.6},
      {"-2", false, false, -2.0f, 0.48},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProductRig rig;
    rig.ui->OnMouseWheel(kKnobX, kKnobY, IMouseMod(false, false, c.shift, c.ctrl), c.delta);
    EXPECT_NEAR(Volume(rig), -24.0 + 48.0 * c.normalized, 1e-9);
    EXPECT_EQ(rig.plug.ValuesFromUI(kOutputVolume).size(), 1u);
  }

  // "Monitor Placement" (0..3, stepped): any delta is one step, kept inside the range.
  struct Step
  {
    double start;
    float delta;
    double expected;
  };
  const Step steps[] = {{1, 1.0f, 2}, {1, 0.1f, 2}, {1, 7.0f, 2}, {2, -0.3f, 1}, {3, 1.0f, 3}, {0, -2.0f, 0}};
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.start + s.delta);
    ProductRig rig;
    auto* knob = rig.Attach(new IBKnobMultiControlQM(
        300, 373, kMonitorPlacement, rig.Bitmap("knob_vol.png", 31), product::VolumeStyle(), IColor(), 10, 0,
        false, false, false, 1, false, false, 4.0, 0.0f));
    rig.plug.GetParam(kMonitorPlacement)->Set(s.start);
    knob->SetValueFromDelegate(s.start / 3.0);
    rig.ui->OnMouseWheel(kKnobX, kKnobY, IMouseMod(), s.delta);
    EXPECT_EQ(rig.plug.GetParam(kMonitorPlacement)->Value(), s.expected);
    EXPECT_EQ(knob->GetValue(), s.expected / 3.0);
  }
}

TEST(Knob, WithThePromptDisabledADoubleClickDoesNothing)
{
  ProductRig rig;
  rig.HostSets(kXOver2Freq, 1000.0);
  rig.Forget();
  const IRECT r = rig.xoverKnob[1]->GetRECT();
  rig.ui->OnMouseDblClick(r.MW(), r.MH(), kLeft);
  EXPECT_FALSE(rig.ui->GetTextEntryControl()->IsShown());
  EXPECT_FALSE(rig.ui->GetPopupMenuControl()->IsShown());
  EXPECT_EQ(rig.plug.GetParam(kXOver2Freq)->Value(), 1000.0) << "no reset to the default either";
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(Knob, ADoubleClickOpensTheValuePromptOverTheValueText)
{
  ProductRig rig;
  const int knobIdx = rig.ui->GetControlIdx(rig.volumeKnob);
  rig.MoveTo(kKnobX, kKnobY);
  rig.ui->OnMouseDblClick(kKnobX, kKnobY, kLeft);
  rig.ui->OnMouseUp(kKnobX, kKnobY, kLeft);
  ITextEntryControl* entry = rig.ui->GetTextEntryControl();
  ASSERT_TRUE(entry->IsShown());
  EXPECT_EQ(entry->GetRECT(), rig.volumeKnob->GetValueTextRect());
  EXPECT_EQ(entry->GetEditText(), "0.0");
  rig.MoveTo(5, 5);
  int indexDuringChange = -2;
  rig.plug.mOnCall = [&](int) { indexDuringChange = rig.ui->mMouseOverIdx; };
  for (const char* k : {"7", ".", "5", "\r"})
    rig.ui->OnKeyDown(5, 5, IKeyPress(k, *k == '\r' ? kVK_RETURN : 0));
  EXPECT_EQ(Volume(rig), 7.5);
  EXPECT_EQ(rig.plug.ValuesFromUI(kOutputVolume), std::vector<double>{7.5});
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kOutputVolume});
  EXPECT_EQ(indexDuringChange, knobIdx);
}

TEST(Knob, TheValueTextBoxIsAsWideAsTheEntryLengthsZerosPlacedByItsPosition)
{
  ProductRig rig;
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
  ProductRig rig(true);
  ProductRig expected(true);
  const IRECT box = expected.volumeKnob->GetValueTextRect();
  auto* probe = expected.Attach(new TextProbe(box, product::VolumeStyle(), "-3.5 dB"));
  probe->mFill = true;
  probe->mFillColor = IColor(128, 36, 36, 36);
  probe->mFillRect = box;
  for (ProductRig* r : {&rig, &expected})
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
  ProductRig rig(true);
  ProductRig expected(true);
  for (ProductRig* r : {&rig, &expected})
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
  ProductRig rig(true);
  ProductRig expected(true);
  auto make = [&right](ProductRig& r, bool show, float offset)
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
  ProductRig centred;
  IBKnobMultiControlQM* other = centred.Attach(new IBKnobMultiControlQM(
      300, 373, kOutputVolume, centred.Bitmap("knob_vol.png", 31), product::VolumeStyle(), IColor(), 10, 0,
      false, true, true, 1, false, true, 4.0, 20.0f));
  centred.ui->OnMouseDblClick(kKnobX, kKnobY, kLeft);
  ASSERT_TRUE(centred.ui->GetTextEntryControl()->IsShown());
  EXPECT_EQ(centred.ui->GetTextEntryControl()->GetRECT(), other->GetValueTextRect());
}

TEST(Knob, ItTakesItsBitmapForTheNewScaleAfterARescale)
{
  ProductRig rig;
  rig.ui->Resize(kEditorWidth, kEditorHeight, 2.0f);
  rig.ui->EndDragResize();
  EXPECT_EQ(rig.volumeKnob->GetBitmap().GetScale(), 2.0f);
  EXPECT_EQ(rig.volumeKnob->GetBitmap().GetResourceName(), "knob_vol.png");
  EXPECT_EQ(rig.volumeKnob->GetRECT(), kVolumeRect) << "the same logical place";
}
