// Draws the editor's bitmaps as PNG files, at scale 1 ("name.png") and scale 2 ("name@2x.png").
// Every picture is vector art drawn at its own scale, so the large files are as sharp as the small.
//
// Usage: talvo_draw_resources FONT_FOLDER OUTPUT_FOLDER
// The fonts are the files the editor ships (Roboto-Regular.ttf, verdana.ttf, verdanab.ttf).

#include "resources/Bitmaps.h"
#include "resources/Painter.h"

#include <cairo.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{
using talvo::resources::BitmapArt;

// Draws every frame of art at scale and writes the strip to path (through a temporary file, so
// a failed run never leaves a half-written picture under the real name).
bool WriteBitmap(const BitmapArt& art, int scale, const talvo::resources::FontSet& fonts,
                 const std::string& path)
{
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art.width * scale, art.height * art.frames * scale);
  cairo_t* cr = cairo_create(surface);
  talvo::resources::Painter painter(cr, fonts);
  for (int frame = 0; frame < art.frames; ++frame)
  {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, 0.0, double(art.height) * frame);
    cairo_rectangle(cr, 0.0, 0.0, art.width, art.height);
    cairo_clip(cr);
    art.draw(painter, art, frame);
    cairo_restore(cr);
  }
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  const std::string temporary = path + ".part";
  ok = ok && cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok)
  {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "talvo_draw_resources: cannot write %s\n", path.c_str());
  }
  return ok;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: talvo_draw_resources FONT_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string output = argv[2];
  struct stat info;
  if (stat(output.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
  {
    std::fprintf(stderr, "talvo_draw_resources: %s is not a folder\n", output.c_str());
    return 1;
  }
  bool ok = true;
  {
    talvo::resources::FontSet fonts(argv[1]);
    if (!fonts.Ok())
    {
      std::fprintf(stderr, "talvo_draw_resources: %s\n", fonts.Error().c_str());
      return 1;
    }
    for (const BitmapArt& art : talvo::resources::EditorBitmaps())
    {
      ok = WriteBitmap(art, 1, fonts, output + "/" + art.name + ".png") && ok;
      ok = WriteBitmap(art, 2, fonts, output + "/" + art.name + "@2x.png") && ok;
    }
  }
  return ok ? 0 : 1;
}
