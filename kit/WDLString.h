#pragma once

#include <cstdarg>
#include <string>

// The kit's string: a growable, always-terminated C string. Get() is never null ("" when empty).
// [any-thread] One owner at a time (no locking).
class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* str, int maxLen = 0) { Set(str, maxLen); }

  // maxLen > 0 copies at most maxLen characters; null sets "".
  void Set(const char* str, int maxLen = 0);
  void Append(const char* str, int maxLen = 0);

  // Formats like printf, keeping at most maxLen - 1 characters (maxLen counts the terminator, as a
  // fixed C buffer would). A format error leaves the string empty (Set) or unchanged (Append).
  void SetFormatted(int maxLen, const char* fmt, ...);
  void AppendFormatted(int maxLen, const char* fmt, ...);

  // Cuts the string to n characters (no effect when it is shorter).
  void SetLen(int n);

  char* Get() { return &mText[0]; }
  const char* Get() const { return mText.c_str(); }
  int GetLength() const { return static_cast<int>(mText.size()); }

private:
  void AppendFormattedV(int maxLen, const char* fmt, va_list args);

  std::string mText;
};
