#pragma once

#include "kit/IControl.h"
#include "kit/IGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What the product's editor looks like, for the tests that compare its pixels: the text styles
// and places of its controls, a frame of one of its bitmaps as the build drew it, and a control
// that draws a text as a control of the product should.

namespace product
{
inline const char* ResourceFolder()
{
  return TALVO_RESOURCES_DIR;
}

// The product's text styles.
inline iplug::IText DimValueStyle()
{
  return iplug::IText(16.0f, iplug::IColor(255, 64, 63, 65), "Verdana Bold");
}
inline iplug::IText VolumeStyle()
{
  return iplug::IText(16.0f, iplug::IColor(255, 255, 255, 255), "Verdana Bold");
}
inline iplug::IText CrossoverStyle()
{
  return iplug::IText(14.0f, iplug::IColor(255, 64, 63, 65), "Verdana Bold");
}

constexpr int kXOverX[4] = {104, 197, 290, 383};
const iplug::IRECT kDimValRect(430, 445, 488, 465);
inline iplug::IRECT XOverBoxRect(int k)
{
  const float x = static_cast<float>(kXOverX[k]);
  return iplug::IRECT(x, 99, x + 60, 119);
}
// Route button i (0..4) at x.
constexpr int kRouteX[5] = {57, 151, 245, 339, 433};
} // namespace product

// Draws what a test expects a control to draw: an optional fill, then a text in a style and a
// rectangle of its own; attached in a second context, its pixels are compared with the control's.
class TextProbe : public iplug::IControl
{
public:
  TextProbe(const iplug::IRECT& r, const iplug::IText& style, const char* text)
      : IControl(r), mStyle(style), mString(text)
  {
  }
  void Draw(iplug::IGraphics& g) override
  {
    if (mFill)
      g.FillRect(mFillColor, mFillRect);
    g.DrawText(mStyle, mString.c_str(), mTextRect.Empty() ? mRECT : mTextRect);
  }
  iplug::IText mStyle;
  std::string mString;
  bool mFill = false;
  iplug::IColor mFillColor;
  iplug::IRECT mFillRect;
  iplug::IRECT mTextRect;
};

// One frame of a product bitmap as drawn 1:1 onto transparent pixels at scale 1: the file's
// pixels, un-premultiplied as IGraphics::GetPixel gives them, row by row; only the part sub of the
// frame when it is given. Empty when the file cannot be read.
inline std::vector<uint32_t> ProductFrame(const char* file, int nFrames, int frame,
                                          iplug::IRECT sub = iplug::IRECT())
{
  std::vector<uint32_t> out;
  cairo_surface_t* s =
      cairo_image_surface_create_from_png((std::string(product::ResourceFolder()) + "/" + file).c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return out;
  }
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s) / nFrames;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (sub.Empty())
    sub = iplug::IRECT(0, 0, static_cast<float>(w), static_cast<float>(h));
  for (int y = (frame - 1) * h + static_cast<int>(sub.T); y < (frame - 1) * h + static_cast<int>(sub.B); ++y)
    for (int x = static_cast<int>(sub.L); x < static_cast<int>(sub.R); ++x)
    {
      const uint32_t word =
          *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x);
      const uint32_t a = word >> 24;
      if (a == 0)
      {
        out.push_back(0);
        continue;
      }
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      out.push_back((a << 24) | (un((word >> 16) & 0xFF) << 16) | (un((word >> 8) & 0xFF) << 8) |
                    un(word & 0xFF));
    }
  cairo_surface_destroy(s);
  return out;
}
