// The C XML-tree interface: the input (up to its first NUL) is the text. Every tree it gives is
// walked, its attributes looked up and copied, and released; no tree is nested deeper than the
// limit. And the nesting scan never finds less than the library reaches: where it lets a text
// through, the library's own tree (even the part left after a parse error) is no deeper.

#include "core/XmlText.h"
#include "core/XmlTree.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace
{
// Depth of the library's tree, without recursion (the scan's bound is what is being checked).
int TreeDepth(const TiXmlNode* root)
{
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending{{root, 0}};
  while (!pending.empty())
  {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    const int here = depth + (node->ToElement() ? 1 : 0);
    deepest = std::max(deepest, here);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      pending.emplace_back(child, here);
  }
  return deepest;
}

void WalkTree(XmlTreeNode* documentRecord)
{
  std::vector<std::pair<XmlTreeNode*, int>> pending{{XmlTreeGetChildren(documentRecord), 1}};
  while (!pending.empty())
  {
    auto [node, depth] = pending.back();
    pending.pop_back();
    for (; node; node = node->next)
    {
      TALVO_FUZZ_CHECK(node->kind <= kXmlTreeText);
      if (node->kind == kXmlTreeElement)
      {
        // Text and other nodes inside the deepest element sit one record deeper.
        TALVO_FUZZ_CHECK(depth <= xml_text::kMaxDepth);
        TALVO_FUZZ_CHECK(node->name);
        for (XmlTreeNode* attribute = node->attributes; attribute; attribute = attribute->next)
        {
          TALVO_FUZZ_CHECK(XmlTreeGetChildren(attribute) == attribute);
          XmlTreeNode* found = XmlTreeFindAttribute(node, attribute->name);
          TALVO_FUZZ_CHECK(!attribute->name[0] || (found && strcasecmp(found->name, attribute->name) == 0));
          if (char* copy = XmlTreeGetAttributeCopy(node, attribute->name))
          {
            TALVO_FUZZ_CHECK(std::strcmp(copy, found->value) == 0);
            XmlTreeFreeString(copy);
          }
        }
      }
      if (node->kind == kXmlTreeText)
        TALVO_FUZZ_CHECK(node->value);
      if (node->children)
        pending.emplace_back(node->children, depth + 1);
    }
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  if (XmlTreeNode* tree = XmlTreeParse(text.c_str(), text.size(), "fuzz"))
  {
    WalkTree(tree);
    XmlTreeFree(tree);
  }

  const std::string valid = xml_text::ValidUtf8(text);
  if (xml_text::NestingWithin(valid.data(), valid.size(), xml_text::kMaxDepth))
  {
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY})
    {
      std::string padded = valid;
      padded.append(4, '\0');
      TiXmlDocument doc;
      doc.Parse(padded.c_str(), nullptr, encoding);
      TALVO_FUZZ_CHECK(TreeDepth(&doc) <= xml_text::kMaxDepth);
    }
  }
  return 0;
}
