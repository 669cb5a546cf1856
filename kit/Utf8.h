#pragma once

#include <cstddef>
#include <cstdint>

namespace iplug
{
// The length of the well-formed UTF-8 sequence at text (1 to 4 bytes, none of them past n), or 0
// when the bytes there are not one: a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF or a sequence cut short. n must be at least 1.
// [any-thread]
inline size_t Utf8SequenceLength(const char* text, size_t n)
{
  const auto byte = [text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](size_t i, unsigned char low, unsigned char high)
  { return i < n && byte(i) >= low && byte(i) <= high; };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF)
  {
    // E0 would be overlong below A0; ED above 9F would be a surrogate.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4)
  {
    // F0 would be overlong below 90; F4 above 8F would pass U+10FFFF.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// Writes the UTF-8 sequence of the code point cp (1 to 4 bytes) to out, which has room for four,
// and returns its length; for a value above U+10FFFF it writes nothing and returns 0. The
// surrogates U+D800..U+DFFF are not told apart: the callers pass characters.
// [any-thread]
inline size_t Utf8Encode(uint32_t cp, char* out)
{
  if (cp < 0x80)
  {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800)
  {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000)
  {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp < 0x110000)
  {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

// How many of the first n bytes of text to keep so that at most maxBytes remain and the cut falls
// between two characters. A character is a well-formed UTF-8 sequence, or any other single byte
// (read as Latin-1), so a text in either encoding is never cut inside a character.
// [any-thread]
inline size_t Utf8CutLength(const char* text, size_t n, size_t maxBytes)
{
  size_t kept = 0;
  while (kept < n)
  {
    const size_t length = Utf8SequenceLength(text + kept, n - kept);
    const size_t step = length ? length : 1;
    if (kept + step > maxBytes)
      break;
    kept += step;
  }
  return kept;
}
} // namespace iplug
