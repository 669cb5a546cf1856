/*
 * Implements the kit string over a std::string; Set and SetFormatted clear it and then reuse
 * Append and AppendFormattedV.
 */
#include "kit/WDLString.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Without a cap, the whole C string; with one, up to the first terminator among the first maxLen
// bytes, reading no further ("abcdef" with maxLen 3 gives 3).
size_t CappedLength(const char* str, int maxLen)
{
  if (maxLen <= 0)
    return std::strlen(str);
  const void* end = std::memchr(str, 0, static_cast<size_t>(maxLen));
  return end ? static_cast<size_t>(static_cast<const char*>(end) - str) : static_cast<size_t>(maxLen);
}
} // namespace

void WDL_String::Set(const char* str, int maxLen)
{
  mText.clear();
  Append(str, maxLen);
}

void WDL_String::Append(const char* str, int maxLen)
{
  if (str)
    mText.append(str, CappedLength(str, maxLen));
}

void WDL_String::SetFormatted(int maxLen, const char* fmt, ...)
{
  mText.clear();
  va_list args;
  va_start(args, fmt);
  AppendFormattedV(maxLen, fmt, args);
  va_end(args);
}

void WDL_String::AppendFormatted(int maxLen, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  AppendFormattedV(maxLen, fmt, args);
  va_end(args);
}

void WDL_String::AppendFormattedV(int maxLen, const char* fmt, va_list args)
{
  if (!fmt || maxLen <= 1)
    return;
  // vsnprintf keeps at most maxLen - 1 characters plus the terminator, so with maxLen 4, "12345"
  // appends "123"; maxLen 1 or less appends nothing.
  std::vector<char> buf(static_cast<size_t>(maxLen));
  const int n = std::vsnprintf(buf.data(), buf.size(), fmt, args);
  if (n < 0)
    return;
  mText.append(buf.data());
}

void WDL_String::SetLen(int n)
{
  if (n >= 0 && static_cast<size_t>(n) < mText.size())
    mText.resize(static_cast<size_t>(n));
}
