// The settings file: the input's first line is a key (at most 63 bytes), the rest is the content
// of "plugin.ini". The key is looked up in the file, and each piece of the content is checked on
// its own, as the reader does; neither may read outside what it was given or overflow.

#include "core/TALVO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
TALVO* gPlug = nullptr;
std::string gIniPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  talvo_fuzz::UsePrivateDataHome();
  gPlug = new TALVO(MakeTALVOInstanceInfo());
  TALVO_FUZZ_CHECK(gPlug->mDataFolder.GetLength() > 0);
  gIniPath = std::string(gPlug->mDataFolder.Get()) + "/plugin.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* text = reinterpret_cast<const char*>(data);
  const void* newline = std::memchr(text, '\n', size);
  const size_t keyLength = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
  const std::string key(text, std::min<size_t>(strnlen(text, keyLength), 63));
  const std::string content =
      newline ? std::string(text + keyLength + 1, size - keyLength - 1) : std::string();

  FILE* file = std::fopen(gIniPath.c_str(), "wb");
  TALVO_FUZZ_CHECK(file);
  TALVO_FUZZ_CHECK(std::fwrite(content.data(), 1, content.size(), file) == content.size());
  TALVO_FUZZ_CHECK(std::fclose(file) == 0);

  const int a = gPlug->GetIniInt(key.c_str(), 7);
  const int b = gPlug->GetIniInt(key.c_str(), 7);
  TALVO_FUZZ_CHECK(a == b);
  gPlug->GetIniInt("HasUI", 1);

  // The content as one piece (what a line longer than a piece is cut into is covered above).
  int value = -1;
  const std::string piece =
      content.substr(0, std::min<size_t>(strnlen(content.c_str(), content.size()), 2047));
  if (IMPlugPaths::ReadIniLine(piece.c_str(), key.c_str(), value))
    TALVO_FUZZ_CHECK(piece.compare(0, key.size(), key) == 0 && piece[key.size()] == '=');
  return 0;
}
