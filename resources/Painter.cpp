/*
 * Loads the editor's three font files into cairo font faces backed by FreeType, and wraps one
 * cairo context with helpers for rounded rectangles, gradients, lines, circles and text, all in
 * logical pixels. A Painter keeps a reference to its FontSet and picks faces from it by Font
 * value, so the FontSet must outlive every Painter built on it. Each fill, stroke and text call
 * sets its own colour and line width just before drawing, so the calls can come in any order. Text
 * clears the path it leaves behind, so the next shape starts fresh.
 */
#include "resources/Painter.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace talvo::resources
{
namespace
{
// The order matches the Font enum, because FontSet::Face indexes mFaces by the enum's value.
const char* const kFontFiles[3] = {"Roboto-Regular.ttf", "verdana.ttf", "verdanab.ttf"};

// Cairo keeps font faces in its caches beyond our last reference; the FreeType face must live
// until cairo lets go of it, so cairo closes it through this key.
cairo_user_data_key_t kFaceKey;

// Cairo calls this when it frees a font face that carries kFaceKey, which closes the FreeType face
// that face was built on.
void DoneFace(void* face)
{
  FT_Done_Face(static_cast<FT_Face>(face));
}
} // namespace

// Interpolates every channel, alpha included, and does not clamp t. For example, red 0.2 mixed
// toward 0.6 at t 0.25 gives 0.3, while t 2 would give 1.0.
Color Mix(Color a, Color b, double t)
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Stops at the first failure with mError set. Faces loaded before the failure stay in mFaces and
// are released by the destructor, and the later slots stay null.
FontSet::FontSet(const std::string& folder)
{
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0)
  {
    mError = "cannot start FreeType";
    return;
  }
  // mLibrary is set only after FreeType starts, so the destructor never closes a library that
  // failed.
  mLibrary = library;
  for (int i = 0; i < 3; ++i)
  {
    const std::string path = folder + "/" + kFontFiles[i];
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
    {
      mError = "cannot load the font " + path;
      return;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // If the face is unusable or the key cannot be attached, cairo will not close the FreeType
    // face, so both are released here by hand.
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS)
    {
      cairo_font_face_destroy(cairoFace);
      FT_Done_Face(face);
      mError = "cannot use the font " + path;
      return;
    }
    // From here on, cairo closes the FreeType face through DoneFace when it drops the face.
    mFaces[i] = cairoFace;
  }
}

// Works on a partly loaded set: null slots are skipped, and a library that never started is left
// alone.
FontSet::~FontSet()
{
  for (cairo_font_face_t* face : mFaces)
    if (face)
      cairo_font_face_destroy(face);
  // Empties cairo's font caches, which closes the FreeType faces before their library goes.
  cairo_debug_reset_static_data();
  if (mLibrary)
    FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

Painter::Painter(cairo_t* cr, const FontSet& fonts) : mCr(cr), mFonts(fonts)
{
  // Unhinted outlines and metrics: text lands at the same logical place at every scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Grey antialiasing rather than subpixel, so glyph edges get no coloured fringes in the PNG.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(mCr, options);
  cairo_font_options_destroy(options);
}

void Painter::SetColor(Color c)
{
  cairo_set_source_rgba(mCr, c.r, c.g, c.b, c.a);
}

void Painter::RoundedRect(double x, double y, double w, double h, double radius)
{
  // The radius is clamped to half the shorter side. For example, w 20, h 10 and radius 8 give r 5,
  // so the short sides become full half-circles. The path is built but not filled here.
  const double r = std::fmin(radius, std::fmin(w, h) / 2.0);
  // The new sub-path keeps the first arc from being joined by a line to any current point.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, x + w - r, y + r, r, -M_PI / 2.0, 0.0);
  cairo_arc(mCr, x + w - r, y + h - r, r, 0.0, M_PI / 2.0);
  cairo_arc(mCr, x + r, y + h - r, r, M_PI / 2.0, M_PI);
  cairo_arc(mCr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(mCr);
}

void Painter::FillRoundedRect(double x, double y, double w, double h, double radius, Color c)
{
  RoundedRect(x, y, w, h, radius);
  SetColor(c);
  cairo_fill(mCr);
}

void Painter::FillRoundedGradient(double x, double y, double w, double h, double radius, Color top,
                                  Color bottom)
{
  // The gradient runs along y only, from the rectangle's top to its bottom, so its colours follow
  // the rectangle wherever it sits.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, y, 0.0, y + h);
  cairo_pattern_add_color_stop_rgba(gradient, 0.0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(gradient, 1.0, bottom.r, bottom.g, bottom.b, bottom.a);
  RoundedRect(x, y, w, h, radius);
  cairo_set_source(mCr, gradient);
  cairo_fill(mCr);
  cairo_pattern_destroy(gradient);
}

void Painter::StrokeRoundedRect(double x, double y, double w, double h, double radius, double width, Color c)
{
  // Insets by half the width because cairo strokes centred on the path. With x 0, w 20 and width
  // 2, the path runs from 1 to 19 and the stroke covers 0 to 20 exactly; the radius shrinks by the
  // same half.
  const double half = width / 2.0;
  RoundedRect(x + half, y + half, w - width, h - width, radius - half);
  SetColor(c);
  cairo_set_line_width(mCr, width);
  cairo_stroke(mCr);
}

void Painter::Line(double x0, double y0, double x1, double y1, double width, Color c)
{
  cairo_move_to(mCr, x0, y0);
  cairo_line_to(mCr, x1, y1);
  SetColor(c);
  cairo_set_line_width(mCr, width);
  // Round caps reach half the width past each end point.
  cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(mCr);
}

void Painter::FillCircle(double cx, double cy, double r, Color c)
{
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, cx, cy, r, 0.0, 2.0 * M_PI);
  SetColor(c);
  cairo_fill(mCr);
}

void Painter::SelectFont(Font font, double size)
{
  cairo_set_font_face(mCr, mFonts.Face(font));
  cairo_set_font_size(mCr, size);
}

// Leaves the font selected on the context. It returns the advance rather than the ink width, so it
// matches the spacing Text returns.
double Painter::TextWidth(const std::string& text, Font font, double size)
{
  SelectFont(font, size);
  cairo_text_extents_t extents;
  cairo_text_extents(mCr, text.c_str(), &extents);
  return extents.x_advance;
}

double Painter::Text(const std::string& text, Font font, double size, double x, double cy, Align align,
                     Color c)
{
  SelectFont(font, size);
  cairo_text_extents_t extents;
  cairo_text_extents(mCr, text.c_str(), &extents);
  // The height of a capital, the same for every text of one font and size, so that labels of one
  // row share their baseline whatever letters they hold.
  cairo_text_extents_t capital;
  // y_bearing of "H" is negative, the top of the capital sitting above the baseline. For a capital
  // 10 tall, the baseline goes to cy + 5, putting the capital's middle on cy.
  cairo_text_extents(mCr, "H", &capital);
  // Alignment uses the advance. Right-aligned at x 100 with an advance of 40, the text starts at
  // 60.
  double left = x;
  if (align == Align::kCenter)
    left = x - extents.x_advance / 2.0;
  else if (align == Align::kRight)
    left = x - extents.x_advance;
  cairo_move_to(mCr, left, cy - capital.y_bearing / 2.0);
  SetColor(c);
  cairo_show_text(mCr, text.c_str());
  // show_text leaves the current point at the end of the text; clearing the path keeps the next
  // shape from joining it.
  cairo_new_path(mCr);
  return extents.x_advance;
}
} // namespace talvo::resources
