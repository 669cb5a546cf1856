/*
 * Tests the conversion of a tinyxml parse into a linked tree of XmlTreeNode records. A root record
 * of kind kXmlTreeOther holds the tinyxml document and reaches the top-level nodes through
 * children. Each element record chains its attributes and its children, and siblings follow one
 * another through next. Each test parses text, walks the records and checks kinds, names and
 * values, while the Tree and Copy holders release trees and attribute copies through the library's
 * own free functions. The tests also cover case-insensitive attribute lookup, rejection of
 * malformed or mis-sized input, destroying a tree in place, a long sibling chain, and
 * talvo::strndup.
 */
#include "core/XmlTree.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Lets std::unique_ptr release a whole parsed tree through XmlTreeFree, so an ASSERT that returns
// early still frees it.
struct TreeDeleter
{
  void operator()(XmlTreeNode* record) const { XmlTreeFree(record); }
};
using Tree = std::unique_ptr<XmlTreeNode, TreeDeleter>;

// Passes the string's true size as the length; the rejection test shows that a length disagreeing
// with the text gives null, and a null documentName gives a document whose Value() is the empty
// string.
Tree Parse(const std::string& text, const char* documentName = "doc")
{
  return Tree(XmlTreeParse(text.c_str(), text.size(), documentName));
}

// Attribute copies from XmlTreeGetAttributeCopy are released through XmlTreeFreeString.
struct StringDeleter
{
  void operator()(char* s) const { XmlTreeFreeString(s); }
};
using Copy = std::unique_ptr<char, StringDeleter>;

// A declaration, a comment, then element a with two attributes whose names differ in case (x and
// Y), an empty child b and the text hi; several tests walk this same shape.
const char kExample[] = "<?xml version=\"1.0\"?><!-- lead --><a x=\"1\" Y=\"2\"><b/>hi</a>";
} // namespace

TEST(XmlTree, ExampleDocumentBecomesElementTextAndAttributeRecords)
{
  const Tree doc = Parse(kExample);
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(doc->document, nullptr);
  EXPECT_STREQ(doc->document->Value(), "doc");
  // The root record stands for the whole document: kind other, with no name, value, attributes or
  // sibling, and only it carries a document pointer, since element records below have a null
  // document.
  EXPECT_EQ(doc->kind, kXmlTreeOther);
  EXPECT_EQ(doc->name, nullptr);
  EXPECT_EQ(doc->value, nullptr);
  EXPECT_EQ(doc->attributes, nullptr);
  EXPECT_EQ(doc->next, nullptr);

  // The declaration and the leading comment are left out: the first record is the element.
  const XmlTreeNode* a = doc->children;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, kXmlTreeElement);
  EXPECT_STREQ(a->name, "a");
  EXPECT_EQ(a->value, nullptr);
  EXPECT_EQ(a->document, nullptr);
  EXPECT_EQ(a->next, nullptr);

  // Attributes are records too, chained through next in document order, with kind other and the
  // name and value held as strings.
  const XmlTreeNode* x = a->attributes;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->kind, kXmlTreeOther);
  EXPECT_STREQ(x->name, "x");
  EXPECT_STREQ(x->value, "1");
  // An attribute record's children points back at the record itself instead of holding a list, and
  // XmlTreeGetChildren returns that same pointer.
  EXPECT_EQ(x->children, x);
  const XmlTreeNode* y = x->next;
  ASSERT_NE(y, nullptr);
  EXPECT_STREQ(y->name, "Y");
  EXPECT_STREQ(y->value, "2");
  EXPECT_EQ(y->children, y);
  EXPECT_EQ(y->next, nullptr);

  // Element children keep document order: the empty element b comes first and the text hi follows
  // as b's next.
  const XmlTreeNode* b = a->children;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, kXmlTreeElement);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->attributes, nullptr);
  EXPECT_EQ(b->children, nullptr);

  const XmlTreeNode* hi = b->next;
  ASSERT_NE(hi, nullptr);
  EXPECT_EQ(hi->kind, kXmlTreeText);
  EXPECT_EQ(hi->name, nullptr);
  EXPECT_STREQ(hi->value, "hi");
  EXPECT_EQ(hi->attributes, nullptr);
  EXPECT_EQ(hi->children, nullptr);
  EXPECT_EQ(hi->next, nullptr);
}

TEST(XmlTree, OtherNodesAreKindZeroAndLaterTopLevelNodesFollowAsNext)
{
  // A comment inside an element stays among its children as a kind-other record with no name or
  // value, a comment before the root is dropped, and one after the root follows it as next.
  const Tree doc = Parse("<!-- before --><a><!-- inside --><c k='v'/></a><!-- after -->", nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->document->Value(), "");
  const XmlTreeNode* a = doc->children;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "a");

  const XmlTreeNode* inside = a->children;
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->kind, kXmlTreeOther);
  EXPECT_EQ(inside->name, nullptr);
  EXPECT_EQ(inside->value, nullptr);
  ASSERT_NE(inside->next, nullptr);
  EXPECT_STREQ(inside->next->name, "c");

  const XmlTreeNode* after = a->next;
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->kind, kXmlTreeOther);
  EXPECT_EQ(after->next, nullptr);
}

TEST(XmlTree, ChildrenOfAnAttributeIsTheAttributeItself)
{
  const Tree doc = Parse(kExample);
  ASSERT_NE(doc, nullptr);
  XmlTreeNode* a = XmlTreeGetChildren(doc.get());
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "a");
  XmlTreeNode* x = a->attributes;
  EXPECT_EQ(XmlTreeGetChildren(x), x);
  EXPECT_EQ(XmlTreeGetChildren(x->next), x->next);
  // A null argument gives null rather than failing.
  EXPECT_EQ(XmlTreeGetChildren(nullptr), nullptr);
}

TEST(XmlTree, AttributesAreFoundWithoutRegardToCase)
{
  const Tree doc = Parse(kExample);
  ASSERT_NE(doc, nullptr);
  XmlTreeNode* a = doc->children;
  XmlTreeNode* b = a->children;
  struct Case
  {
    XmlTreeNode* element;
    const char* name;
    const char* expectedName; // null: no attribute expected
  };
  // Lookup ignores case, so X finds x and y finds Y, while the found record keeps the name as
  // written; an unknown, empty, null or longer name, an element with no attributes and a null
  // element all give null, and XmlTreeGetAttributeCopy then gives null too.
  const Case kCases[] = {
      {a, "x", "x"},    {a, "X", "x"},         {a, "y", "Y"},      {a, "Y", "Y"},     {a, "z", nullptr},
      {a, "", nullptr}, {a, nullptr, nullptr}, {a, "xY", nullptr}, {b, "x", nullptr}, {nullptr, "x", nullptr},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    const XmlTreeNode* found = XmlTreeFindAttribute(c.element, c.name);
    if (c.expectedName == nullptr)
    {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(XmlTreeGetAttributeCopy(c.element, c.name), nullptr);
    }
    else
    {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, c.expectedName);
    }
  }
}

TEST(XmlTree, AttributeCopiesAreIndependentOfTheDocument)
{
  Tree doc = Parse(kExample);
  ASSERT_NE(doc, nullptr);
  XmlTreeNode* a = doc->children;
  Copy one(XmlTreeGetAttributeCopy(a, "X"));
  Copy two(XmlTreeGetAttributeCopy(a, "y"));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // The copy is a separate allocation: writing into it leaves the record's value unchanged, and it
  // stays readable after doc.reset() frees the tree.
  EXPECT_NE(one.get(), a->attributes->value);
  EXPECT_STREQ(one.get(), "1");
  EXPECT_STREQ(two.get(), "2");
  one.get()[0] = '9';
  EXPECT_STREQ(a->attributes->value, "1");
  // The copies outlive the document.
  doc.reset();
  EXPECT_STREQ(one.get(), "9");
  EXPECT_STREQ(two.get(), "2");
}

TEST(XmlTree, RejectsMismatchedLengthsEmbeddedNulsAndMalformedText)
{
  const std::string good = "<a x='1'><b/></a>";
  // Nine bytes with a NUL at index 4, so the stated length runs past the first terminator.
  const std::string withNul = std::string("<a/>\0<b/>", 9);
  struct Case
  {
    const char* name;
    const char* text;
    size_t length;
  };
  // Every case must give null: a length that disagrees with the text, an embedded NUL, null or
  // empty text, and text tinyxml cannot parse, including a repeated attribute.
  const Case kCases[] = {
      {"length one short", good.c_str(), good.size() - 1},
      {"length one long", good.c_str(), good.size() + 1},
      {"NUL inside the length", withNul.c_str(), withNul.size()},
      {"null text", nullptr, 0},
      {"unclosed element", "<a><b></a>", 10},
      {"truncated tag", "<a", 2},
      {"empty text", "", 0},
      {"mismatched end tag", "<a></b>", 7},
      {"repeated attribute", "<a x='1' x='2'/>", 16},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlTreeParse(c.text, c.length, "doc"), nullptr);
  }
  // The same text with its true length parses.
  EXPECT_NE(Parse(good), nullptr);
}

TEST(XmlTree, EncodingIsDetectedFromAByteOrderMark)
{
  // EF BB BF is the UTF-8 byte order mark; the attribute value must come back as the same two
  // bytes that follow n=.
  const Tree doc = Parse("\xEF\xBB\xBF<a n='\xC3\xA9'/>");
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->children, nullptr);
  EXPECT_STREQ(doc->children->attributes->value, "\xC3\xA9");
}

TEST(XmlTree, DestroyReleasesTheRecordsWithTheDocumentAndLeavesAnEmptyRecord)
{
  // A raw pointer rather than Tree, because the test destroys and frees the records by hand in a
  // set order.
  XmlTreeNode* doc = XmlTreeParse(kExample, std::strlen(kExample), "doc");
  ASSERT_NE(doc, nullptr);
  XmlTreeNode* a = doc->children;
  // A record without a document is left alone.
  XmlTreeDestroy(a);
  EXPECT_NE(a->children, nullptr);
  EXPECT_NE(a->attributes, nullptr);

  // Destroying the root releases the document and every record under it but keeps the root itself,
  // now empty; a second destroy and null arguments are accepted, and XmlTreeFree then releases the
  // root.
  XmlTreeDestroy(doc);
  EXPECT_EQ(doc->document, nullptr);
  EXPECT_EQ(doc->children, nullptr);
  XmlTreeDestroy(doc);
  XmlTreeDestroy(nullptr);
  XmlTreeFree(doc);
  XmlTreeFree(nullptr);
}

TEST(XmlTree, LongSiblingChainsConvertInFull)
{
  // Twenty thousand empty siblings under one root; the walk must reach every one of them through
  // next.
  const int count = 20000;
  std::string text = "<r>";
  for (int i = 0; i < count; ++i)
    text += "<e/>";
  text += "</r>";
  const Tree doc = Parse(text);
  ASSERT_NE(doc, nullptr);
  int seen = 0;
  for (const XmlTreeNode* e = doc->children->children; e != nullptr; e = e->next)
  {
    ASSERT_STREQ(e->name, "e");
    ++seen;
  }
  EXPECT_EQ(seen, count);
}

TEST(Strndup, CopiesAtMostNBytesAndAlwaysTerminates)
{
  struct Case
  {
    const char* s;
    size_t n;
    const char* expected;
  };
  const Case kCases[] = {
      {"abcdef", 3, "abc"}, {"abcdef", 10, "abcdef"}, {"abcdef", 0, ""}, {"abcdef", 6, "abcdef"}, {"", 5, ""},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.s << ", " << c.n);
    char* copy = talvo::strndup(c.s, c.n);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c.s);
    EXPECT_STREQ(copy, c.expected);
    std::free(copy);
  }
  // Bytes beyond n are never read, so the source need not be terminated within reach.
  const char unterminated[3] = {'x', 'y', 'z'};
  char* copy = talvo::strndup(unterminated, sizeof unterminated);
  EXPECT_STREQ(copy, "xyz");
  std::free(copy);
  // A null source gives null.
  EXPECT_EQ(talvo::strndup(nullptr, 4), nullptr);
}
