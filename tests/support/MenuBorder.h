#pragma once

#include "kit/IGraphics.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace talvo_test
{
// The popup menu's border colour (un-premultiplied 0xAARRGGBB).
constexpr uint32_t kMenuBorderColor = 0xFF787878;

// What keeps the last drawing of ui from showing a menu panel's whole border: the panel must lie
// at least one pixel inside the editor on every side, and every pixel of its outermost ring must be
// drawn in the border colour (an edge between pixels would be a faded, smeared line). Empty when
// the whole border shows.
inline std::string BorderFault(const iplug::IGraphics& ui, const iplug::IRECT& panel)
{
  const float s = ui.GetDrawScale();
  const int l = static_cast<int>(std::lround(panel.L * s));
  const int t = static_cast<int>(std::lround(panel.T * s));
  const int r = static_cast<int>(std::lround(panel.R * s));
  const int b = static_cast<int>(std::lround(panel.B * s));
  std::ostringstream fault;
  if (l < 1 || t < 1 || r > ui.WindowWidth() - 1 || b > ui.WindowHeight() - 1)
    fault << "the panel (" << l << ", " << t << ", " << r << ", " << b << ") px is not inside the "
          << ui.WindowWidth() << " x " << ui.WindowHeight() << " editor with a pixel to spare; ";
  auto check = [&](int x, int y)
  {
    const uint32_t p = ui.GetPixel(x, y);
    if (p != kMenuBorderColor && fault.tellp() < 400)
      fault << "pixel (" << x << ", " << y << ") is " << std::hex << p << std::dec << "; ";
  };
  for (int x = l; x < r; ++x)
  {
    check(x, t);
    check(x, b - 1);
  }
  for (int y = t; y < b; ++y)
  {
    check(l, y);
    check(r - 1, y);
  }
  return fault.str();
}
} // namespace talvo_test
