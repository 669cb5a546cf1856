#pragma once

// A whole file as bytes, and a file made of given bytes: what the command tests read back and
// write as a person's files.

#include <fstream>
#include <iterator>
#include <string>

namespace talvo_test
{
// The file's bytes; empty when it cannot be read.
inline std::string FileText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates or replaces the file at path with text.
inline void WriteText(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}
} // namespace talvo_test
