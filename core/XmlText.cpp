#include "core/XmlText.h"

#include "kit/Utf8.h"

#include <cstring>

namespace xml_text
{
namespace
{
// The library's longest step is one four-byte UTF-8 character: from a lead byte at the last place
// of the text it lands at most three bytes past the terminator, which is still a zero byte here.
constexpr size_t kZeroPadding = 4;

// The library's white space: isspace of the C locale.
bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The library takes every byte from 127 up as a letter, whatever the encoding.
bool IsNameStart(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 127;
}

bool IsNameChar(char c)
{
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool StartsWith(const char* p, const char* end, const char* prefix, bool ignoreCase)
{
  for (; *prefix; ++p, ++prefix)
  {
    if (p == end)
      return false;
    char c = *p;
    if (ignoreCase && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != *prefix)
      return false;
  }
  return true;
}

// Just past the first occurrence of token from p on, or end when there is none.
const char* After(const char* p, const char* end, const char* token)
{
  const size_t n = std::strlen(token);
  for (; p + n <= end; ++p)
    if (std::memcmp(p, token, n) == 0)
      return p + n;
  return end;
}

const char* SkipSpace(const char* p, const char* end)
{
  while (p < end && IsSpace(*p))
    ++p;
  return p;
}

// One attribute as the library reads it: a name, '=', and a value either in quotes (which may
// hold '>') or running up to white space, '/' or '>'. end where the library stops with an error.
const char* SkipAttribute(const char* p, const char* end)
{
  p = SkipSpace(p, end);
  if (p == end || !IsNameStart(*p))
    return end;
  while (p < end && IsNameChar(*p))
    ++p;
  p = SkipSpace(p, end);
  if (p == end || *p != '=')
    return end;
  p = SkipSpace(p + 1, end);
  if (p == end)
    return end;
  if (*p == '"' || *p == '\'')
  {
    const char* close = static_cast<const char*>(std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
    return close ? close + 1 : end;
  }
  for (; p < end && !IsSpace(*p) && *p != '/' && *p != '>'; ++p)
    if (*p == '"' || *p == '\'')
      return end;
  return p;
}

// From just after "<?xml": the library reads version, encoding and standalone as attributes and
// reads over any other word up to white space or '>'. Where the declaration ends therefore depends
// on which words stand in it, so it is followed word by word. Null when the declaration holds a
// byte from 0x80 up: how the library splits words there may depend on the encoding (its UTF-8
// reader takes a byte-order mark for white space) and on the locale (isspace), and no declaration
// of ours has one.
const char* SkipDeclaration(const char* p, const char* end)
{
  while (p < end)
  {
    if (*p == '>')
      return p + 1;
    const char* const from = p;
    const char* word = SkipSpace(p, end);
    if (StartsWith(word, end, "version", true) || StartsWith(word, end, "encoding", true) ||
        StartsWith(word, end, "standalone", true))
      p = SkipAttribute(word, end);
    else
      for (p = word; p < end && *p != '>' && !IsSpace(*p);)
        ++p;
    for (const char* q = from; q < p; ++q)
      if (static_cast<unsigned char>(*q) >= 0x80)
        return nullptr;
  }
  return end;
}
} // namespace

std::string ValidUtf8(const char* text, size_t length)
{
  const size_t n = strnlen(text, length);
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n;)
  {
    const size_t sequence = iplug::Utf8SequenceLength(text + i, n - i);
    if (sequence > 0)
    {
      out.append(text + i, sequence);
      i += sequence;
      continue;
    }
    // A Latin-1 character from U+0080 up: two bytes.
    char utf8[4];
    out.append(utf8, iplug::Utf8Encode(static_cast<unsigned char>(text[i++]), utf8));
  }
  return out;
}

bool NestingWithin(const char* text, size_t length, int maxDepth)
{
  const char* p = text;
  const char* const end = text + strnlen(text, length);
  int depth = 0;
  while (p < end)
  {
    // Text, entities included, runs to the next '<': with well-formed UTF-8 no character of the
    // library's reader spans one.
    if (*p != '<')
    {
      ++p;
      continue;
    }
    if (StartsWith(p, end, "<?xml", true))
    {
      p = SkipDeclaration(p + 5, end);
      if (!p)
        return false;
    }
    else if (StartsWith(p, end, "<!--", false))
      p = After(p + 4, end, "-->");
    else if (StartsWith(p, end, "<![CDATA[", false))
      p = After(p + 9, end, "]]>");
    else if (StartsWith(p, end, "</", false) && depth > 0)
    {
      // The end tag of the open element, or the library stops with an error.
      --depth;
      p = After(p + 2, end, ">");
    }
    else if (p + 1 < end && IsNameStart(p[1]))
    {
      // An element's tag: up to the first '>' outside a quoted value. Outside a value the library
      // takes no quote but as the start of one (it stops with an error anywhere else).
      const char* q = p + 1;
      bool closed = false;
      while (q < end && !closed)
      {
        if (*q == '"' || *q == '\'')
        {
          const char* close =
              static_cast<const char*>(std::memchr(q + 1, *q, static_cast<size_t>(end - q - 1)));
          q = close ? close + 1 : end;
        }
        else
          closed = *q++ == '>';
      }
      // Even an empty element, or one whose tag the text ends in, is a level deeper while it is
      // read.
      if (depth + 1 > maxDepth)
        return false;
      if (!closed)
        return true; // the library stops at the end of the text
      if (q[-2] != '/')
        ++depth;
      p = q;
    }
    else
      // Any other markup ("<!DOCTYPE", "<?other", a top-level end tag, '<' before a non-letter)
      // is read over to the first '>'.
      p = After(p + 1, end, ">");
  }
  return true;
}

bool Parse(TiXmlDocument& doc, const char* text, size_t length, TiXmlEncoding encoding)
{
  std::string valid = ValidUtf8(text, length);
  if (!NestingWithin(valid.data(), valid.size(), kMaxDepth))
    return false;
  valid.append(kZeroPadding, '\0');
  doc.Parse(valid.c_str(), nullptr, encoding);
  return !doc.Error();
}
} // namespace xml_text
