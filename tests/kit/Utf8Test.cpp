// UTF-8 sequences as the kit writes and tells them, and preset names cut between characters.

#include "kit/Utf8.h"
#include "kit/IPlugStructs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace iplug;

// Each case gives the bytes, how many of them the function may read, and the length it must
// report, where 0 means the bytes do not begin one well-formed sequence.
TEST(Utf8, SequenceLengthTellsWellFormedSequencesOnly)
{
  struct Case
  {
    const char* bytes;
    size_t available;
    size_t length;
  };
  // Where `available` is shorter than the sequence, the length must come from the available bytes
  // alone. In "\xe9t" the lead byte is followed by a byte that is not a continuation.
  const Case kCases[] = {
      {"a", 1, 1},
      {"\xc3\xa9", 2, 2},
      {"\xe2\x82\xac", 3, 3},
      {"\xf0\x9f\x8e\xb5", 4, 4},
      {"\xc3\xa9", 1, 0}, // cut short by the end of the text
      {"\xe2\x82\xac", 2, 0},
      {"\xa9", 1, 0},             // a continuation byte alone
      {"\xc1\xbf", 2, 0},         // overlong two-byte form
      {"\xe0\x9f\xbf", 3, 0},     // overlong three-byte form
      {"\xed\xa0\x80", 3, 0},     // a surrogate
      {"\xf0\x8f\xbf\xbf", 4, 0}, // overlong four-byte form
      {"\xf4\x90\x80\x80", 4, 0}, // above U+10FFFF
      {"\xf5\x80\x80\x80", 4, 0},
      {"\xe9t", 2, 0}, // Latin-1 é before a letter
  };
  for (const Case& c : kCases)
  {
    // The trace prints exactly the `available` bytes passed, so a failing case shows its input.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes, c.available)));
    EXPECT_EQ(Utf8SequenceLength(c.bytes, c.available), c.length);
  }
}

TEST(Utf8, EncodeWritesEachCodePointInTheShortestForm)
{
  struct Case
  {
    uint32_t cp;
    std::string bytes;
  };
  const Case kCases[] = {
      {0x00, std::string(1, '\0')},
      {0x41, "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0xE9, "\xc3\xa9"},
      {0xFF, "\xc3\xbf"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0x20AC, "\xe2\x82\xac"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x1F3B5, "\xf0\x9f\x8e\xb5"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0x110000, ""}, // past the last code point: nothing
      {0xFFFFFFFF, ""},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.cp);
    // Five sentinel bytes: a four-byte sequence must leave out[4] as 'x', and a refused code point
    // writes nothing, so n is 0 and out[0] must stay 'x'.
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    const size_t n = Utf8Encode(c.cp, out);
    EXPECT_EQ(std::string(out, n), c.bytes);
    EXPECT_EQ(out[n], 'x') << "nothing written past the sequence";
  }
}

TEST(Utf8, EveryCharacterEncodedIsOneWellFormedSequence)
{
  int checked = 0;
  // Every code point up to U+10FFFF except the 0x800 surrogates D800..DFFF, so 0x110000 - 0x800 =
  // 0x10F800 pass. The loop stops at the first failure rather than report up to a million.
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
  {
    if (cp >= 0xD800 && cp <= 0xDFFF)
      continue;
    char out[4];
    const size_t n = Utf8Encode(cp, out);
    // Range boundaries: 0x7F gives 1, 0x7FF gives 2, 0x800 gives 3, 0x10000 gives 4.
    const size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (n != expected || Utf8SequenceLength(out, n) != n)
    {
      ADD_FAILURE() << "U+" << std::hex << cp << ": " << n << " bytes";
      break;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 0x110000 - 0x800);
}

TEST(Utf8, PresetNamesAreCutBetweenCharacters)
{
  const std::string e = "\xc3\xa9";
  const std::string euro = "\xe2\x82\xac";
  std::string twoByte, threeByte, latin1;
  // 200 repetitions make 400 and 600 bytes, well past the 255 bytes the cases below keep.
  for (int i = 0; i < 200; ++i)
  {
    twoByte += e;
    threeByte += euro;
    latin1 += '\xe9';
  }
  struct Case
  {
    const char* what;
    std::string name;
    std::string kept;
  };
  // At most 255 bytes are kept, and never part of a character. 127 two-byte characters are 254
  // bytes, since a 128th would need 256. 85 euros are exactly 255. "x" plus 84 euros is 253,
  // because an 85th would reach 256. Latin-1 bytes each count as one character, so 255 of them
  // stay.
  const Case kCases[] = {
      {"short", "Init", "Init"},
      {"ASCII", std::string(300, 'p'), std::string(255, 'p')},
      {"two-byte characters", twoByte, twoByte.substr(0, 254)},
      {"three-byte characters", threeByte, threeByte.substr(0, 255)},
      {"one ASCII letter, then three-byte characters", "x" + threeByte, "x" + threeByte.substr(0, 252)},
      {"Latin-1 bytes, one character each", latin1, latin1.substr(0, 255)},
      {"exactly 255 bytes", std::string(253, 'q') + e, std::string(253, 'q') + e},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    IPreset preset;
    preset.SetName(c.name.c_str());
    EXPECT_EQ(std::string(preset.mName), c.kept);
  }
}
