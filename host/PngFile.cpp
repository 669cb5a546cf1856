/*
 * Encodes 0xAARRGGBB pixels as PNG bytes in memory through stb_image_write, collecting the output
 * with a callback that appends to the vector.
 */
#include "host/PngFile.h"

#include <stb_image_write.h>

namespace
{
// The encoder calls this for each piece of output; the piece is appended to the vector given as
// context.
void AppendBytes(void* context, void* data, int size)
{
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool EncodePNG(const std::vector<uint32_t>& pixels, int width, int height, std::vector<uint8_t>& png)
{
  // A size that disagrees with the pixel count is refused before any work.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i)
  {
    const uint32_t p = pixels[i];
    // Each word becomes R, G, B, A bytes: 0x80FF2010 becomes FF 20 10 80.
    rgba[4 * i + 0] = static_cast<uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(p);
    rgba[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
  png.clear();
  // The row stride is width × 4 bytes. A reported success that wrote nothing still counts as
  // failure.
  return stbi_write_png_to_func(&AppendBytes, &png, width, height, 4, rgba.data(), width * 4) != 0 &&
         !png.empty();
}
