// The editor's resources as the build leaves them beside the bundle: every bitmap with its frames
// at scale 1 and 2, the controls fitting the editor's layout, and the shipped fonts.

#include "tests/support/TempFolder.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#if !defined(TALVO_RESOURCES_DIR) || !defined(TALVO_DRAW_RESOURCES)
#error "the resource tests need the resources folder and the drawing program"
#endif

namespace
{
const std::string kFolder = TALVO_RESOURCES_DIR;

// A PNG as cairo holds it, with its channels read back without the premultiplication.
struct Picture
{
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb; // premultiplied, as cairo keeps it

  static Picture Load(const std::string& path)
  {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    {
      cairo_surface_flush(surface);
      picture.width = cairo_image_surface_get_width(surface);
      picture.height = cairo_image_surface_get_height(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      picture.argb.resize(size_t(picture.width) * picture.height);
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
          picture.argb[size_t(y) * picture.width + x] =
              reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
    }
    cairo_surface_destroy(surface);
    return picture;
  }

  bool Loaded() const { return width > 0; }
  uint32_t At(int x, int y) const { return argb[size_t(y) * width + x]; }
  int Alpha(int x, int y) const { return int(At(x, y) >> 24); }
  // Channel c (0 red, 1 green, 2 blue) without the premultiplication.
  int Channel(int x, int y, int c) const
  {
    const int a = Alpha(x, y);
    const int v = int((At(x, y) >> (16 - 8 * c)) & 0xff);
    return a == 0 ? 0 : (v * 255 + a / 2) / a;
  }
  bool SameRows(int top, const Picture& other, int otherTop, int rows) const
  {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, top + y) != other.At(x, otherTop + y))
          return false;
    return true;
  }
};

std::string File(const std::string& name, int scale)
{
  return kFolder + "/" + name + (scale == 2 ? "@2x.png" : ".png");
}

struct Bitmap
{
  const char* name;
  int frames;
  int frameWidth; // logical pixels: the size of the editor's control
  int frameHeight;
};

// File names and frame counts the editor loads; the frame sizes its layout is drawn for.
const Bitmap kBitmaps[] = {
    {"background", 1, 548, 520},
    {"button_resize", 2, 16, 16},
    {"pluginmenu", 2, 26, 26},
    {"iconupdateavailable", 2, 26, 26},
    {"bypass", 2, 68, 60},
    {"dim", 2, 70, 52},
    {"knob_vol", 31, 100, 100},
    {"knob_xover1", 51, 60, 60},
    {"chmode", 6, 110, 26},
    {"slopes", 2, 110, 26},
    {"chbutton", 5, 62, 20},
    {"monitorcenter", 4, 105, 20},
    {"lfmute", 2, 90, 72},
    {"lmfmute", 2, 90, 72},
    {"mfmute", 2, 90, 72},
    {"hmfmute", 2, 90, 72},
    {"hfmute", 2, 90, 72},
    {"lfsolo", 2, 90, 72},
    {"lmfsolo", 2, 90, 72},
    {"mfsolo", 2, 90, 72},
    {"hmfsolo", 2, 90, 72},
    {"hfsolo", 2, 90, 72},
    {"L", 2, 52, 52},
    {"R", 2, 52, 52},
    {"M", 2, 52, 52},
    {"S", 2, 52, 52},
    {"lr_switch", 2, 28, 18},
};

const Bitmap& Find(const std::string& name)
{
  for (const Bitmap& b : kBitmaps)
    if (name == b.name)
      return b;
  ADD_FAILURE() << "no bitmap " << name;
  return kBitmaps[0];
}

TEST(Resources, EveryBitmapHasItsFramesStackedAtBothScales)
{
  for (const Bitmap& b : kBitmaps)
  {
    SCOPED_TRACE(b.name);
    const Picture one = Picture::Load(File(b.name, 1));
    const Picture two = Picture::Load(File(b.name, 2));
    ASSERT_TRUE(one.Loaded());
    ASSERT_TRUE(two.Loaded());
    EXPECT_EQ(one.width, b.frameWidth);
    EXPECT_EQ(one.height, b.frames * b.frameHeight);
    EXPECT_EQ(two.width, 2 * one.width);
    EXPECT_EQ(two.height, 2 * one.height);
  }
  // The fixed points of the layout: the background covers the editor, the monitor buttons fill
  // their 52-pixel rectangles, the corner resizer is a square (its width gives its height).
  EXPECT_EQ(Find("background").frameWidth, 548);
  EXPECT_EQ(Find("background").frameHeight, 520);
  EXPECT_EQ(Find("button_resize").frameWidth, Find("button_resize").frameHeight);
}

// No picture the editor does not know, and no half-written one left by the drawing.
TEST(Resources, FolderHoldsNoOtherPictures)
{
  std::set<std::string> expected;
  for (const Bitmap& b : kBitmaps)
  {
    expected.insert(std::string(b.name) + ".png");
    expected.insert(std::string(b.name) + "@2x.png");
  }
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder))
  {
    const std::string extension = entry.path().extension().string();
    if (extension == ".png" || extension == ".part")
      found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected);
}

TEST(Resources, FramesOfEveryBitmapDifferFromEachOther)
{
  for (const Bitmap& b : kBitmaps)
    for (int scale : {1, 2})
    {
      SCOPED_TRACE(std::string(b.name) + " at scale " + std::to_string(scale));
      const Picture p = Picture::Load(File(b.name, scale));
      ASSERT_TRUE(p.Loaded());
      const int rows = b.frameHeight * scale;
      for (int i = 0; i < b.frames; ++i)
        for (int j = i + 1; j < b.frames; ++j)
          EXPECT_FALSE(p.SameRows(i * rows, p, j * rows, rows)) << "frames " << i + 1 << " and " << j + 1;
    }
}

// Scale 2 is drawn anew, not blown up: averaged back down it is the scale-1 picture, yet it is
// not the scale-1 picture with every pixel doubled.
TEST(Resources, ScaleTwoIsTheSamePictureDrawnSharper)
{
  for (const Bitmap& b : kBitmaps)
  {
    SCOPED_TRACE(b.name);
    const Picture one = Picture::Load(File(b.name, 1));
    const Picture two = Picture::Load(File(b.name, 2));
    ASSERT_TRUE(one.Loaded() && two.Loaded());
    double difference = 0.0;
    bool doubled = true;
    for (int y = 0; y < one.height; ++y)
      for (int x = 0; x < one.width; ++x)
        for (int shift : {0, 8, 16, 24})
        {
          const auto byte = [&](int px, int py) { return int((two.At(px, py) >> shift) & 0xff); };
          const int sum = byte(2 * x, 2 * y) + byte(2 * x + 1, 2 * y) + byte(2 * x, 2 * y + 1) +
                          byte(2 * x + 1, 2 * y + 1);
          const int small = int((one.At(x, y) >> shift) & 0xff);
          difference += std::fabs(sum / 4.0 - small);
          doubled = doubled && byte(2 * x, 2 * y) == small && byte(2 * x + 1, 2 * y) == small &&
                    byte(2 * x, 2 * y + 1) == small && byte(2 * x + 1, 2 * y + 1) == small;
        }
    EXPECT_LT(difference / (4.0 * one.width * one.height), 6.0) << "mean difference on 0..255";
    EXPECT_FALSE(doubled);
  }
}

// The pointer is the near-white stroke on the cap; its angle is that of its pixels' centroid
// around the knob's pivot, clockwise from straight up.
double PointerAngle(const Picture& p, int top, double pivotX, double pivotY, double capRadius)
{
  double sx = 0.0, sy = 0.0;
  int n = 0;
  for (int y = 0; y < p.width; ++y)
    for (int x = 0; x < p.width; ++x)
    {
      const double dx = x + 0.5 - pivotX, dy = y + 0.5 - pivotY;
      if (dx * dx + dy * dy > capRadius * capRadius || p.Alpha(x, top + y) < 200)
        continue;
      if (p.Channel(x, top + y, 0) > 215 && p.Channel(x, top + y, 1) > 215 && p.Channel(x, top + y, 2) > 215)
      {
        sx += dx;
        sy += dy;
        ++n;
      }
    }
  if (n == 0)
    return NAN;
  return std::atan2(sx / n, -sy / n) * 180.0 / M_PI;
}

TEST(Resources, KnobPointersTurnOver270DegreesAcrossTheirFrames)
{
  struct Case
  {
    const char* name;
    double pivotX, pivotY, capRadius;
  };
  const Case kCases[] = {{"knob_xover1", 30.0, 30.0, 19.0}, {"knob_vol", 50.0, 48.0, 29.0}};
  for (const Case& c : kCases)
    for (int scale : {1, 2})
    {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      const Bitmap& b = Find(c.name);
      const Picture p = Picture::Load(File(c.name, scale));
      ASSERT_TRUE(p.Loaded());
      for (int frame = 0; frame < b.frames; ++frame)
      {
        const double expected = -135.0 + 270.0 * frame / (b.frames - 1);
        const double angle = PointerAngle(p, frame * b.frameHeight * scale, c.pivotX * scale,
                                          c.pivotY * scale, c.capRadius * scale);
        EXPECT_NEAR(angle, expected, 3.0) << "frame " << frame + 1;
      }
    }
}

struct Place
{
  const char* bitmap;
  int x, y;
};

// Every bitmap control of the editor at its top-left corner (the monitor buttons at their
// rectangles, the corner resizer in the corner of the editor).
const Place kPlaces[] = {
    {"pluginmenu", 34, 95},
    {"iconupdateavailable", 65, 95},
    {"bypass", 461, 28},
    {"dim", 424, 373},
    {"knob_vol", 300, 373},
    {"chmode", 47, 377},
    {"slopes", 47, 437},
    {"lfmute", 43, 132},
    {"lmfmute", 136, 132},
    {"mfmute", 229, 132},
    {"hmfmute", 322, 132},
    {"hfmute", 415, 132},
    {"lfsolo", 43, 230},
    {"lmfsolo", 136, 230},
    {"mfsolo", 229, 230},
    {"hmfsolo", 322, 230},
    {"hfsolo", 415, 230},
    {"chbutton", 57, 325},
    {"chbutton", 151, 325},
    {"chbutton", 245, 325},
    {"chbutton", 339, 325},
    {"chbutton", 433, 325},
    {"monitorcenter", 179, 349},
    {"L", 179, 371},
    {"R", 232, 371},
    {"M", 179, 424},
    {"S", 232, 424},
    {"knob_xover1", 104, 28},
    {"knob_xover1", 197, 28},
    {"knob_xover1", 290, 28},
    {"knob_xover1", 383, 28},
    {"lr_switch", 289, 360},
    {"lr_switch", 320, 476},
    {"lr_switch", 352, 476},
    {"button_resize", 532, 504},
};

struct Box
{
  int l, t, r, b;
};

// The value boxes: the editor draws their text, on the background.
const Box kValueBoxes[] = {
    {104, 99, 164, 119}, {197, 99, 257, 119}, {290, 99, 350, 119}, {383, 99, 443, 119}, {430, 445, 488, 465},
};

// Controls may share transparent corners of their frames (the swap switch and the output knob
// do), but what one control shows is never covered by another, and all of it is in the editor.
TEST(Resources, ControlsFitTheLayoutWithoutCoveringEachOther)
{
  constexpr int kW = 548, kH = 520;
  std::vector<int> owner(size_t(kW) * kH, -1);
  const auto claim = [&](int index, int x, int y)
  {
    ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << "outside the editor at " << x << "," << y;
    int& o = owner[size_t(y) * kW + x];
    ASSERT_EQ(o, -1) << "control " << index << " covers control " << o << " at " << x << "," << y;
    o = index;
  };
  int index = 0;
  for (const Place& place : kPlaces)
  {
    SCOPED_TRACE(std::string(place.bitmap) + " at " + std::to_string(place.x) + "," +
                 std::to_string(place.y));
    const Bitmap& b = Find(place.bitmap);
    const Picture p = Picture::Load(File(place.bitmap, 1));
    ASSERT_TRUE(p.Loaded());
    for (int y = 0; y < b.frameHeight; ++y)
      for (int x = 0; x < b.frameWidth; ++x)
      {
        int alpha = 0;
        for (int frame = 0; frame < b.frames; ++frame)
          alpha = std::max(alpha, p.Alpha(x, frame * b.frameHeight + y));
        if (alpha > 24)
          claim(index, place.x + x, place.y + y);
      }
    ++index;
  }
  for (const Box& box : kValueBoxes)
  {
    for (int y = box.t; y < box.b; ++y)
      for (int x = box.l; x < box.r; ++x)
        claim(index, x, y);
    ++index;
  }
}

double Luminance(double r, double g, double b)
{
  const auto linear = [](double c)
  {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The value boxes draw dark grey text (64, 63, 65) with no background of their own; the
// background gives each a light field that the text reads on.
TEST(Resources, ValueBoxesSitOnLightFields)
{
  const double text = Luminance(64, 63, 65);
  for (int scale : {1, 2})
  {
    const Picture p = Picture::Load(File("background", scale));
    ASSERT_TRUE(p.Loaded());
    for (const Box& box : kValueBoxes)
    {
      SCOPED_TRACE("box at " + std::to_string(box.l) + "," + std::to_string(box.t) + " scale " +
                   std::to_string(scale));
      double worst = 1e9;
      for (int y = (box.t + 1) * scale; y < (box.b - 1) * scale; ++y)
        for (int x = (box.l + 1) * scale; x < (box.r - 1) * scale; ++x)
        {
          const double field = Luminance(p.Channel(x, y, 0), p.Channel(x, y, 1), p.Channel(x, y, 2));
          worst = std::min(worst, (field + 0.05) / (text + 0.05));
        }
      EXPECT_GE(worst, 4.5) << "contrast ratio of the text on its field";
    }
  }
}

std::string Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Resources, ShippedFontsAreTheFreeStandIns)
{
  struct Case
  {
    const char* file;
    const char* source;
    const char* family;
    const char* style;
  };
  const Case kCases[] = {
      {"Roboto-Regular.ttf", TALVO_FONT_ROBOTO, "Roboto", "Regular"},
      {"verdana.ttf", TALVO_FONT_DEJAVU, "DejaVu Sans", "Book"},
      {"verdanab.ttf", TALVO_FONT_DEJAVU_BOLD, "DejaVu Sans", "Bold"},
  };
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.file);
    const std::string path = kFolder + "/" + c.file;
    const std::string shipped = Bytes(path);
    EXPECT_FALSE(shipped.empty());
    EXPECT_EQ(shipped, Bytes(c.source)) << "a copy of " << c.source;
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    EXPECT_TRUE(FT_IS_SFNT(face));
    EXPECT_STREQ(face->family_name, c.family);
    EXPECT_STREQ(face->style_name, c.style);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

int RunDrawing(const std::string& args)
{
  const int raw =
      std::system((std::string("'") + TALVO_DRAW_RESOURCES + "' " + args + " 2>/dev/null").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Resources, DrawingProgramRefusesBadUseAndWritesNothingWithoutFonts)
{
  const talvo_test::TempFolder temp("talvo-resources");
  const std::string& dir = temp.Path();
  EXPECT_EQ(RunDrawing(""), 2);
  EXPECT_EQ(RunDrawing("'" + dir + "'"), 2);
  EXPECT_EQ(RunDrawing("'" + dir + "/no-fonts' '" + dir + "'"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // With the fonts but an output folder that does not exist: a failure, not a crash.
  EXPECT_EQ(RunDrawing("'" + kFolder + "' '" + dir + "/missing'"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}
} // namespace
