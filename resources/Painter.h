#pragma once

#include <cairo.h>

#include <string>

namespace talvo::resources
{
// The three fonts the editor ships, loaded from the files in the resources folder, so that the
// bitmaps carry the same letters the editor draws and nothing depends on the machine's fonts.
enum class Font
{
  kRoboto,      // "Roboto-Regular.ttf"
  kVerdana,     // "verdana.ttf"
  kVerdanaBold, // "verdanab.ttf"
};

struct Color
{
  double r, g, b, a = 1.0;
};

// A colour from 0xRRGGBB.
constexpr Color Hex(unsigned rgb, double alpha = 1.0)
{
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Mixes a toward b by t (0 gives a, 1 gives b).
Color Mix(Color a, Color b, double t);

// Owns the FreeType library and the three font faces for the life of the program.
class FontSet
{
public:
  // Loads the three files from folder. On failure Ok() is false and Error() says which file.
  explicit FontSet(const std::string& folder);
  ~FontSet();

  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool Ok() const { return mError.empty(); }
  const std::string& Error() const { return mError; }
  cairo_font_face_t* Face(Font font) const { return mFaces[static_cast<int>(font)]; }

private:
  void* mLibrary = nullptr; // FT_Library, kept opaque so the header needs no FreeType
  cairo_font_face_t* mFaces[3] = {nullptr, nullptr, nullptr};
  std::string mError;
};

enum class Align
{
  kLeft,
  kCenter,
  kRight,
};

// Drawing helpers over one cairo context, in logical pixels (the context carries the scale).
class Painter
{
public:
  Painter(cairo_t* cr, const FontSet& fonts);

  cairo_t* Cr() const { return mCr; }

  void SetColor(Color c);
  void RoundedRect(double x, double y, double w, double h, double radius);
  void FillRoundedRect(double x, double y, double w, double h, double radius, Color c);
  // A rounded rectangle filled with a vertical gradient from top to bottom.
  void FillRoundedGradient(double x, double y, double w, double h, double radius, Color top, Color bottom);
  // The outline sits inside the rectangle, so a 1-pixel line stays on the pixel grid at scale 1.
  void StrokeRoundedRect(double x, double y, double w, double h, double radius, double width, Color c);
  void Line(double x0, double y0, double x1, double y1, double width, Color c);
  void FillCircle(double cx, double cy, double r, Color c);

  // Text whose capital letters are centred on cy; x is the left edge, the centre or the right edge
  // by align. Returns the advance width.
  double Text(const std::string& text, Font font, double size, double x, double cy, Align align, Color c);
  double TextWidth(const std::string& text, Font font, double size);

private:
  void SelectFont(Font font, double size);

  cairo_t* mCr;
  const FontSet& mFonts;
};
} // namespace talvo::resources
