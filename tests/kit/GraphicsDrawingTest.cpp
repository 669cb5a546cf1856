/*
 * Draws controls into a headless IGraphicsLinux context and reads its pixels back. The checks
 * cover bitmap placement and file choice per scale, disabled opacity, text colour and alignment,
 * glyph spacing, text measurement and partial redraws. Before each test the fixture writes bitmap
 * strips and a font into a resource folder, and Make builds a context of a given size and scale
 * that loads from there. Ink reduces a drawn frame to the bounding box of every pixel with alpha
 * and its most opaque pixel.
 */
#include "kit/IControls.h"
#include "kit/IGraphicsLinux.h"
#include "tests/support/KitTestPlug.h"
#include "tests/support/TestResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace iplug;

// What the context draws, read back from its pixels.

namespace
{
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;

// A control that draws a text in its style inside its rectangle.
class TextControl : public IControl
{
public:
  TextControl(const IRECT& r, const IText& style, const char* text) : IControl(r), mStr(text)
  {
    // Assigned in the body because mText is an IControl member and cannot appear in this class's
    // initialiser list.
    mText = style;
  }
  void Draw(IGraphics& g) override { g.DrawText(mText, mStr.c_str(), mRECT, &mBlend); }
  std::string mStr;
};

struct Box
{
  // Starts inverted so the first inked pixel sets every edge; r stays -1 only when nothing was
  // inked.
  int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
  uint32_t strongest = 0;
  bool Empty() const { return r < 0; }
};

// The box of every pixel with some alpha, and the most opaque pixel.
Box Ink(const IGraphics& ui)
{
  Box box;
  for (int y = 0; y < ui.WindowHeight(); ++y)
    for (int x = 0; x < ui.WindowWidth(); ++x)
    {
      const uint32_t p = ui.GetPixel(x, y);
      if (Alpha(p) == 0)
        continue;
      box.l = std::min(box.l, x);
      box.t = std::min(box.t, y);
      box.r = std::max(box.r, x);
      box.b = std::max(box.b, y);
      if (Alpha(p) > Alpha(box.strongest))
        box.strongest = p;
    }
  return box;
}

class GraphicsDrawing : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The @2x file is twice the size in other colours, so the colour drawn shows which file the
    // context chose.
    ASSERT_TRUE(res.WriteStrip("sw.png", 20, 10, {kRed, kGreen}));
    ASSERT_TRUE(res.WriteStrip("sw@2x.png", 40, 20, {kBlue, kYellow}));
    ASSERT_TRUE(res.WriteStrip("single.png", 20, 10, {kRed, kGreen}));
    ASSERT_TRUE(res.CopyFont("font.ttf"));
  }
  std::unique_ptr<IGraphicsLinux> Make(int w, int h, float scale)
  {
    auto ui = std::make_unique<IGraphicsLinux>(plug, w, h, 60, scale);
    ui->SetResourcePath(res.Folder().c_str());
    ui->LoadFont("font", "font.ttf");
    return ui;
  }

  TestResources res;
  KitTestPlug plug;
};
} // namespace

TEST_F(GraphicsDrawing, ABitmapFrameLandsAtItsRectangleTimesTheScale)
{
  struct Case
  {
    float scale;
    uint32_t frame2; // the colour of frame 2 in the file used at that scale
  };
  // Above scale 1 the @2x file is used (at 1.5 scaled down from it).
  const Case cases[] = {{1.0f, kGreen}, {1.5f, kYellow}, {2.0f, kYellow}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    auto ui = Make(100, 60, c.scale);
    // Two frames: the strip is 20 high in logical units, split into two frames 10 high.
    const IBitmap bitmap = ui->LoadBitmap("sw.png", 2);
    // Logical units whichever file was loaded.
    EXPECT_EQ(bitmap.W(), 20);
    EXPECT_EQ(bitmap.H(), 20);
    EXPECT_EQ(bitmap.FrameHeight(), 10);
    IControl* sw = ui->AttachControl(new IBSwitchControl(30, 20, bitmap, 0));
    EXPECT_EQ(sw->GetRECT(), IRECT(30, 20, 50, 30));
    sw->SetValue(1.0);
    ASSERT_TRUE(ui->Draw());
    const float s = c.scale;
    // At 1.5 the rectangle 30,20 to 50,30 covers pixels 45,30 to 75,45, with the right and bottom
    // edges excluded.
    const int l = static_cast<int>(std::lround(30 * s)), t = static_cast<int>(std::lround(20 * s));
    const int r = static_cast<int>(std::lround(50 * s)), b = static_cast<int>(std::lround(30 * s));
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        ASSERT_EQ(ui->GetPixel(x, y), c.frame2) << x << "," << y;
    // One pixel beyond each edge stays empty, so the frame is neither larger than its rectangle
    // nor shifted.
    EXPECT_EQ(ui->GetPixel(l - 1, t + 2), 0u);
    EXPECT_EQ(ui->GetPixel(r, t + 2), 0u);
    EXPECT_EQ(ui->GetPixel(l + 2, t - 1), 0u);
    EXPECT_EQ(ui->GetPixel(l + 2, b), 0u);

    sw->SetValue(0.0);
    sw->SetDirty(false);
    ui->Draw();
    // Value 0 selects the first frame: red in the plain file, blue in the @2x one.
    EXPECT_EQ(ui->GetPixel(l + 3, t + 3), c.scale > 1.0f ? kBlue : kRed);
  }
}

TEST_F(GraphicsDrawing, WithoutATwiceFileTheOneFileIsScaledUp)
{
  auto ui = Make(100, 60, 2.0f);
  IControl* sw = ui->AttachControl(new IBSwitchControl(10, 10, ui->LoadBitmap("single.png", 2), 0));
  sw->SetValue(1.0);
  ui->Draw();
  // At scale 2 the 20 x 10 rectangle at 10,10 covers pixels 20,20 to 59,39, so 60,40 lies just
  // outside it.
  EXPECT_EQ(ui->GetPixel(25, 25), kGreen);
  EXPECT_EQ(ui->GetPixel(59, 39), kGreen);
  EXPECT_EQ(ui->GetPixel(60, 40), 0u);
}

TEST_F(GraphicsDrawing, AMissingBitmapIsEmptyAndDrawsNothing)
{
  auto ui = Make(100, 60, 1.0f);
  const IBitmap none = ui->LoadBitmap("none.png", 2);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.W(), 0);
  EXPECT_EQ(none.GetResourceName(), "none.png");
  IControl* sw = ui->AttachControl(new IBSwitchControl(10, 10, none, 0));
  // With no width the switch's rectangle has no area, so one is set by hand to show that nothing
  // is drawn into it either.
  EXPECT_TRUE(sw->GetRECT().Empty() || sw->GetRECT().W() == 0.0f);
  sw->SetTargetAndDrawRECTs(IRECT(10, 10, 30, 20));
  ui->Draw();
  EXPECT_TRUE(Ink(*ui).Empty());
  // A damaged file is as good as a missing one.
  ASSERT_TRUE(res.WriteFile("broken.png", "\x89PNG\r\n\x1a\n not really"));
  EXPECT_FALSE(ui->LoadBitmap("broken.png", 1).IsValid());
}

TEST_F(GraphicsDrawing, ADisabledControlIsDrawnAtAQuarterOfItsOpacity)
{
  auto ui = Make(100, 60, 1.0f);
  IControl* sw = ui->AttachControl(new IBSwitchControl(10, 10, ui->LoadBitmap("sw.png", 2), 0));
  ui->Draw();
  const uint32_t enabled = ui->GetPixel(15, 15);
  ASSERT_EQ(Alpha(enabled), 255);
  sw->SetDisabled(true);
  EXPECT_EQ(sw->GetBlend().mWeight, 0.25f);
  ui->Draw();
  const uint32_t disabled = ui->GetPixel(15, 15);
  // Integer 255 / 4 is 63; one unit either way allows for rounding in the blend.
  EXPECT_NEAR(Alpha(disabled), 255 / 4, 1);
  EXPECT_NEAR(Red(disabled), 255, 3) << "the same colour, less opaque";
  sw->SetDisabled(false);
  ui->Draw();
  EXPECT_EQ(ui->GetPixel(15, 15), enabled);
}

TEST_F(GraphicsDrawing, TextIsDrawnInItsColourAndAlignmentInsideItsRectangle)
{
  struct Case
  {
    EAlign align;
    float scale;
  };
  const Case cases[] = {{kAlignNear, 1.0f}, {kAlignCenter, 1.0f}, {kAlignFar, 1.0f}, {kAlignCenter, 2.0f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "align " << c.align << " scale " << c.scale);
    auto ui = Make(200, 60, c.scale);
    const IRECT rect(10, 10, 190, 50);
    // The strongest inked pixel must be exactly this colour at full alpha, so antialiased edges do
    // not affect the check.
    const IText style(20.0f, IColor(255, 0, 0, 255), "font", c.align, kVAlignMiddle);
    ui->AttachControl(new TextControl(rect, style, "MWMW"));
    ui->Draw();
    const Box ink = Ink(*ui);
    ASSERT_FALSE(ink.Empty());
    const float s = c.scale;
    EXPECT_EQ(ink.strongest, 0xFF0000FFu);
    // The logical rectangle's edges times the scale are the pixel bounds the ink must stay within.
    EXPECT_GE(ink.l, rect.L * s);
    EXPECT_LE(ink.r, rect.R * s);
    EXPECT_GE(ink.t, rect.T * s);
    EXPECT_LE(ink.b, rect.B * s);
    // Middle alignment: the ink is centred vertically within a few pixels.
    EXPECT_NEAR(0.5 * (ink.t + ink.b), rect.MH() * s, 4 * s);
    IRECT measured;
    // MeasureText answers in logical units, so the result is scaled to pixels before it is
    // compared with the ink width.
    const float w = ui->MeasureText(style, "MWMW", measured) * s;
    if (c.align == kAlignNear)
      EXPECT_NEAR(ink.l, rect.L * s, 3 * s);
    else if (c.align == kAlignFar)
      EXPECT_NEAR(ink.r, rect.R * s, 3 * s);
    else
      EXPECT_NEAR(0.5 * (ink.l + ink.r), rect.MW() * s, 3 * s);
    // The ink's width must match the measured width to within 4 pixels per unit of scale.
    EXPECT_NEAR(ink.r - ink.l, w, 4 * s);
  }
}

TEST_F(GraphicsDrawing, GlyphsSitAtTheirFractionalAdvancesAtSmallScales)
{
  // "0 0 0 0 0 0" in DejaVu Sans at 14: one zero every 1303 + 651 font units of its 2048 per em.
  // Placed at whole pixels the zeros' gaps would differ by up to a pixel; at their fractional
  // advances each gap is the pitch within a quarter of a pixel.
  const char* text = "0 0 0 0 0 0";
  // Left edges of 3.3 and 3.7 start the text between pixels, where snapping to whole pixels would
  // show up in the gaps.
  for (float scale : {0.5f, 0.75f, 1.0f})
    for (float left : {3.0f, 3.3f, 3.7f})
    {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " from x " << left);
      auto ui = Make(120, 30, scale);
      const IText style(14.0f, IColor(255, 0, 0, 0), "font", kAlignNear, kVAlignMiddle);
      ui->AttachControl(new TextControl(IRECT(left, 0, 120, 30), style, text));
      ui->Draw();
      // Each zero is one run of columns with ink; its place is the alpha-weighted mean column.
      std::vector<double> centres;
      // Running alpha-weighted sum of column centres, and its total weight, for the zero being
      // scanned.
      double sum = 0.0, weight = 0.0;
      // Runs one column past the last; that extra column adds no alpha, so a zero touching the
      // right edge is still closed and counted.
      for (int x = 0; x <= ui->WindowWidth(); ++x)
      {
        double column = 0.0;
        for (int y = 0; x < ui->WindowWidth() && y < ui->WindowHeight(); ++y)
          column += Alpha(ui->GetPixel(x, y));
        if (column > 0.0)
        {
          // x + 0.5 is the column's centre, so a zero in columns 10 and 11 with equal alpha is
          // placed at 11.0.
          sum += column * (x + 0.5);
          weight += column;
        }
        else if (weight > 0.0)
        {
          centres.push_back(sum / weight);
          sum = weight = 0.0;
        }
      }
      ASSERT_EQ(centres.size(), 6u);
      // The two advances as a fraction of the em, times size and scale: about 13.36 pixels at
      // scale 1, 10.02 at 0.75 and 6.68 at 0.5.
      const double pitch = 1954.0 / 2048.0 * 14.0 * scale;
      for (size_t k = 1; k < centres.size(); ++k)
        EXPECT_NEAR(centres[k] - centres[k - 1], pitch, 0.25) << "between zeros " << k - 1 << " and " << k;
    }
}

TEST_F(GraphicsDrawing, MeasureTextGrowsWithTheTextAndTheSize)
{
  auto ui = Make(100, 60, 1.0f);
  const IText small(14.0f, IColor(), "font");
  const IText large(28.0f, IColor(), "font");
  IRECT r1, r2, r3;
  const float one = ui->MeasureText(small, "0", r1);
  const float ten = ui->MeasureText(small, "0000000000", r2);
  const float big = ui->MeasureText(large, "0000000000", r3);
  EXPECT_GT(one, 0.0f);
  // Ten identical glyphs measure ten times one, and doubling the size doubles the width, both
  // within 0.01.
  EXPECT_NEAR(ten, 10.0f * one, 0.01f);
  EXPECT_NEAR(big, 2.0f * ten, 0.01f);
  EXPECT_EQ(r2.L, 0.0f) << "measured from an empty rectangle";
  EXPECT_EQ(r2.W(), ten);
  EXPECT_GT(r3.H(), r2.H());
  // Aligned inside a given rectangle.
  IRECT box(0, 0, 100, 40);
  // Given a non-empty rectangle, MeasureText narrows it to the text's width about its centre, so a
  // box 100 wide keeps its middle at 50.
  const float w = ui->MeasureText(small, "0", box);
  EXPECT_FLOAT_EQ(box.MW(), 50.0f);
  EXPECT_FLOAT_EQ(box.W(), w);
}

TEST_F(GraphicsDrawing, FillRectAndOnlyTheDirtyAreaIsRedrawn)
{
  auto ui = Make(100, 60, 1.0f);
  class Fill : public IControl
  {
  public:
    Fill(const IRECT& r, IColor c) : IControl(r), mColor(c) {}
    void Draw(IGraphics& g) override
    {
      ++mDraws;
      g.FillRect(mColor, mRECT, &mBlend);
    }
    IColor mColor;
    int mDraws = 0;
  };
  auto* a = static_cast<Fill*>(ui->AttachControl(new Fill(IRECT(0, 0, 10, 10), IColor(255, 255, 0, 0))));
  auto* b = static_cast<Fill*>(ui->AttachControl(new Fill(IRECT(50, 0, 60, 10), IColor(128, 0, 0, 255))));
  ui->Draw();
  EXPECT_EQ(ui->GetPixel(5, 5), kRed);
  EXPECT_EQ(Alpha(ui->GetPixel(55, 5)), 128);
  // The first draw cleared every dirty mark, so Draw now reports there was nothing to draw.
  EXPECT_FALSE(ui->Draw()) << "nothing dirty";
  b->SetDirty(false);
  ui->Draw();
  EXPECT_EQ(a->mDraws, 1);
  EXPECT_EQ(b->mDraws, 2);
  // Only b was marked, so only b's rectangle is redrawn and a's draw count stays at 1.
  EXPECT_EQ(ui->GetLastDrawnRect(), IRECT(50, 0, 60, 10));
}
