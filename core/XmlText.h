#pragma once

#include <cstddef>
#include <string>

#include <tinyxml.h>

// Text on its way into TinyXML, and names on their way into a document. Every document the plug-in
// reads (state, preset files, the XML-tree interface) is parsed through Parse, so that no text can
// take the library outside its buffer or its stack.
// [any-thread] Every function.
namespace xml_text
{
// Far above the four levels of the preset document. The library's parser, its destructor and its
// printer all recurse once per level of nesting.
constexpr int kMaxDepth = 64;

// The text (up to its first NUL, or length bytes) as well-formed UTF-8: every byte that does not
// belong to a well-formed UTF-8 sequence is taken as a Latin-1 character and converted.
std::string ValidUtf8(const char* text, size_t length);
inline std::string ValidUtf8(const std::string& text)
{
  return ValidUtf8(text.c_str(), text.size());
}

// Whether the library, parsing text (well-formed UTF-8, up to its first NUL or length bytes), holds
// at most maxDepth elements open at once. A linear scan that follows the library's own reading of
// elements, attribute values, comments, CDATA sections, declarations and other markup. False also
// for an XML declaration with a byte from 0x80 up, where the library's reading may depend on the
// encoding and the locale.
bool NestingWithin(const char* text, size_t length, int maxDepth);

// Parses text (up to its first NUL, or length bytes) into doc with the library's encoding option.
// The text is first made well-formed UTF-8 (ValidUtf8): a byte that does not belong to a sequence
// is read as the Latin-1 character it is in a legacy document, and in a UTF-8 document it can no
// longer make the library's UTF-8 reader step over the characters after it (a quote, a '<', the
// terminator). The library gets a copy followed by zero bytes, more than its longest step. A text
// nested deeper than kMaxDepth is refused without parsing. False when refused or when the library
// reports an error.
bool Parse(TiXmlDocument& doc, const char* text, size_t length, TiXmlEncoding encoding);
} // namespace xml_text
