// Nothing in the plug-in calls this interface: the preset and state readers use TinyXML directly.
// It stays as part of what the core offers beside them: XML text read into plain C records (a tree
// of elements, texts and attributes, attributes found without regard to case, values copied out),
// for C code that walks a document without TinyXML's classes. Its own tests and its fuzz target
// keep it sound, since nothing else exercises it.

#include "core/XmlTree.h"

#include "core/XmlText.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{
XmlTreeNode* NewRecord()
{
  return new (std::nothrow) XmlTreeNode{};
}

void FreeAttributes(XmlTreeNode* attribute)
{
  // An attribute record is its own child; only next leads on.
  while (attribute != nullptr)
  {
    XmlTreeNode* next = attribute->next;
    delete attribute;
    attribute = next;
  }
}

// Frees a record, its attributes, its subtree and every sibling after it. Siblings are walked in a
// loop and only nesting recurses, so the depth stays that of the document, as in the parser.
void FreeRecords(XmlTreeNode* node)
{
  while (node != nullptr)
  {
    XmlTreeNode* next = node->next;
    FreeAttributes(node->attributes);
    FreeRecords(node->children);
    delete node;
    node = next;
  }
}

XmlTreeNode* XmlTreeConvertAttributes(const TiXmlAttribute* attribute, bool& ok)
{
  XmlTreeNode* first = nullptr;
  XmlTreeNode** link = &first;
  for (; attribute != nullptr; attribute = attribute->Next())
  {
    XmlTreeNode* record = NewRecord();
    if (record == nullptr)
    {
      ok = false;
      break;
    }
    record->name = attribute->Name();
    record->value = attribute->Value();
    record->children = record;
    *link = record;
    link = &record->next;
  }
  return first;
}

// The node, its subtree and, as its next records, the siblings that follow it. A record is linked
// into the tree before its own parts are converted, so that on running out of memory everything
// made so far can be released from the top.
XmlTreeNode* XmlTreeConvertNode(const TiXmlNode* node, bool& ok)
{
  XmlTreeNode* first = nullptr;
  XmlTreeNode** link = &first;
  for (; node != nullptr && ok; node = node->NextSibling())
  {
    XmlTreeNode* record = NewRecord();
    if (record == nullptr)
    {
      ok = false;
      break;
    }
    *link = record;
    link = &record->next;
    if (const TiXmlElement* element = node->ToElement())
    {
      record->kind = kXmlTreeElement;
      record->name = element->Value();
      record->attributes = XmlTreeConvertAttributes(element->FirstAttribute(), ok);
    }
    else if (node->ToText() != nullptr)
    {
      record->kind = kXmlTreeText;
      record->value = node->Value();
    }
    if (ok)
      record->children = XmlTreeConvertNode(node->FirstChild(), ok);
  }
  return first;
}
} // namespace

extern "C"
{
  XmlTreeNode* XmlTreeParse(const char* text, size_t length, const char* documentName)
  {
    // strlen first: it stops at the terminator, so nothing past it is read when the text is shorter
    // than claimed; equal lengths also mean text[length] is the NUL.
    if (text == nullptr || std::strlen(text) != length)
      return nullptr;

    TiXmlDocument* document = new (std::nothrow) TiXmlDocument(documentName != nullptr ? documentName : "");
    if (document == nullptr)
      return nullptr;
    if (!xml_text::Parse(*document, text, length, TIXML_ENCODING_UNKNOWN))
    {
      delete document;
      return nullptr;
    }

    XmlTreeNode* record = NewRecord();
    if (record == nullptr)
    {
      delete document;
      return nullptr;
    }
    record->document = document;
    bool ok = true;
    record->children = XmlTreeConvertNode(document->FirstChildElement(), ok);
    if (!ok)
    {
      XmlTreeFree(record);
      return nullptr;
    }
    return record;
  }

  XmlTreeNode* XmlTreeGetChildren(XmlTreeNode* node)
  {
    return node != nullptr ? node->children : nullptr;
  }

  XmlTreeNode* XmlTreeFindAttribute(XmlTreeNode* element, const char* name)
  {
    if (element == nullptr || name == nullptr || name[0] == '\0')
      return nullptr;
    for (XmlTreeNode* attribute = element->attributes; attribute != nullptr; attribute = attribute->next)
    {
      if (attribute->name != nullptr && strcasecmp(attribute->name, name) == 0)
        return attribute;
    }
    return nullptr;
  }

  char* XmlTreeGetAttributeCopy(XmlTreeNode* element, const char* name)
  {
    const XmlTreeNode* attribute = XmlTreeFindAttribute(element, name);
    if (attribute == nullptr || attribute->value == nullptr)
      return nullptr;
    return strdup(attribute->value);
  }

  void XmlTreeFreeString(char* copy)
  {
    std::free(copy);
  }

  void XmlTreeDestroy(XmlTreeNode* documentRecord)
  {
    if (documentRecord == nullptr || documentRecord->document == nullptr)
      return;
    // Records first: their names point into the document.
    FreeRecords(documentRecord->children);
    delete documentRecord->document;
    documentRecord->document = nullptr;
    documentRecord->children = nullptr;
  }

  void XmlTreeFree(XmlTreeNode* documentRecord)
  {
    if (documentRecord == nullptr)
      return;
    XmlTreeDestroy(documentRecord);
    delete documentRecord;
  }
}

namespace talvo
{
char* strndup(const char* s, size_t n)
{
  if (s == nullptr)
    return nullptr;
  // strnlen never looks past n bytes, so s need not be terminated within them.
  const size_t length = strnlen(s, n);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr)
    return nullptr;
  std::memcpy(copy, s, length);
  copy[length] = '\0';
  return copy;
}
} // namespace talvo
