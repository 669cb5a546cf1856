#pragma once

// Nothing in the plug-in calls this interface: the preset and state readers use TinyXML directly.
// It stays as part of what the core offers beside them: XML text read into plain C records (a tree
// of elements, texts and attributes, attributes found without regard to case, values copied out),
// for C code that walks a document without TinyXML's classes. Its own tests and its fuzz target
// keep it sound, since nothing else exercises it.

#include <cstddef>
#include <cstdint>

// A C-style view of an XML document: TinyXML parses the text and every element, text node and
// attribute becomes a plain record. Names and values are not copied; they point into the parsed
// document and stay valid until XmlTreeDestroy or XmlTreeFree releases it.
// [any-thread] Every function; one tree is used by one thread at a time, separate trees by
// separate threads.

class TiXmlDocument;

enum EXmlTreeKind : uint32_t
{
  kXmlTreeOther = 0, // comments, declarations, the document record and attribute records
  kXmlTreeElement = 1,
  kXmlTreeText = 2,
};

struct XmlTreeNode
{
  TiXmlDocument* document; // only in the document record that XmlTreeParse returns
  uint32_t kind;           // EXmlTreeKind
  const char* name;        // an element's tag or an attribute's name
  const char* value;       // a text node's text or an attribute's value
  XmlTreeNode* attributes; // an element's first attribute; attributes chain through next
  XmlTreeNode* children;   // first child; the document's first element; an attribute record itself
  XmlTreeNode* next;       // next sibling, or the next attribute of the same element
};

extern "C"
{
  // The document record of text, which must be exactly length bytes followed by its NUL; null for
  // a null text, a length mismatch (also a NUL inside the length), text that is not well-formed or
  // that nests elements more than 64 deep. Names and values are UTF-8: a byte of the text that
  // belongs to no well-formed UTF-8 sequence is read as a Latin-1 character. Nodes before the
  // first element are left out; later top-level nodes follow it as next records.
  XmlTreeNode* XmlTreeParse(const char* text, size_t length, const char* documentName);

  XmlTreeNode* XmlTreeGetChildren(XmlTreeNode* node);

  // First attribute of element whose name matches without regard to case; null for a null element,
  // a null or empty name, or no match.
  XmlTreeNode* XmlTreeFindAttribute(XmlTreeNode* element, const char* name);

  // A heap copy of the attribute's value, to be released with XmlTreeFreeString; null when missing.
  char* XmlTreeGetAttributeCopy(XmlTreeNode* element, const char* name);
  void XmlTreeFreeString(char* copy);

  // On a document record: releases every converted record below it together with the parsed
  // document, then clears the record's document and children, so no record can outlive the text
  // its names point into. Any other record (no document) is left alone. The document record itself
  // stays valid, and empty, for XmlTreeFree.
  void XmlTreeDestroy(XmlTreeNode* documentRecord);

  // XmlTreeDestroy, then releases the document record itself. Takes only what XmlTreeParse returned.
  void XmlTreeFree(XmlTreeNode* documentRecord);
}

namespace talvo
{
// POSIX strndup: a heap copy of at most n bytes of s, always NUL-terminated, released with free;
// null when memory runs out or s is null. Kept out of the global namespace so that it neither
// clashes with nor interposes the C library's own strndup.
char* strndup(const char* s, size_t n);
} // namespace talvo
