#pragma once

#include <cstdint>
#include <vector>

// A picture of width x height pixels, given row after row from the top as 0xAARRGGBB words with
// straight alpha, encoded as an RGBA PNG file's bytes. False when it cannot be encoded.
bool EncodePNG(const std::vector<uint32_t>& pixels, int width, int height, std::vector<uint8_t>& png);
