/*
 * Builds the single-quoted, escaped form of a file name for messages; ShownName calls QuotedName
 * only when the name holds a byte that needs escaping.
 */
#include "kit/QuotedName.h"

namespace iplug
{
std::string QuotedName(const std::string& name)
{
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "'";
  for (const char c : name)
  {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c)
    {
    case '\n':
      quoted += "\\n";
      break;
    case '\r':
      quoted += "\\r";
      break;
    case '\t':
      quoted += "\\t";
      break;
    case '\\':
      quoted += "\\\\";
      break;
    default:
      // Other control bytes and DEL become \x with two lowercase hex digits (byte 0x1b gives
      // \x1b); bytes 0x80 and above pass unchanged.
      if (u < 0x20 || u == 0x7f)
      {
        quoted += "\\x";
        quoted += kHex[u >> 4];
        quoted += kHex[u & 15];
      }
      else
        quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShownName(const std::string& name)
{
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
      return QuotedName(name);
  return name;
}
} // namespace iplug
