#pragma once

#include "tests/support/TempFolder.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A temporary resource folder for editor contexts, made at test time and removed afterwards:
// frame strips of solid colours written as PNGs with Cairo, and a TrueType font copied from the
// system's DejaVu fonts under the name a test asks for.
//
//   TestResources res;
//   res.WriteStrip("sw.png", 20, 10, {0xFFFF0000, 0xFF00FF00}); // 2 frames, 20 x 10 each
//   res.WriteStrip("sw@2x.png", 40, 20, {0xFF0000FF, 0xFFFFFF00});
//   res.CopyFont("font.ttf");
//   ui->SetResourcePath(res.Folder().c_str());
class TestResources
{
public:
  const std::string& Folder() const { return mFolder.Path(); }

  // Frames stacked vertically, frame k filled with colors[k] (0xAARRGGBB, straight alpha).
  bool WriteStrip(const char* name, int frameW, int frameH, const std::vector<uint32_t>& colors) const
  {
    const int n = static_cast<int>(colors.size());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameW, frameH * n);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (int k = 0; k < n; ++k)
    {
      const uint32_t c = colors[static_cast<size_t>(k)];
      cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                            (c >> 24) / 255.0);
      cairo_rectangle(cr, 0, k * frameH, frameW, frameH);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, mFolder.File(name).c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
  }

  bool CopyFont(const char* name, const char* systemFont = "DejaVuSans.ttf") const
  {
    std::error_code ec;
    return std::filesystem::copy_file(std::string("/usr/share/fonts/truetype/dejavu/") + systemFont,
                                      mFolder.File(name), ec);
  }

  bool WriteFile(const char* name, const std::string& bytes) const
  {
    std::ofstream out(mFolder.File(name), std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  }

private:
  talvo_test::TempFolder mFolder{"talvo-res"};
};

// Channels of an 0xAARRGGBB pixel.
inline int Alpha(uint32_t p)
{
  return static_cast<int>(p >> 24);
}
inline int Red(uint32_t p)
{
  return static_cast<int>((p >> 16) & 0xFF);
}
inline int Green(uint32_t p)
{
  return static_cast<int>((p >> 8) & 0xFF);
}
inline int Blue(uint32_t p)
{
  return static_cast<int>(p & 0xFF);
}
