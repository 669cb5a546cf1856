// Documents a damaged or hostile host, file or user can hand the plug-in: nesting deep enough to
// exhaust the parser's stack, text that ends inside a UTF-8 character, and preset names in any
// encoding. None may crash, and whatever the plug-in writes it must read back.

#include "core/AUFactory.h"
#include "core/XmlText.h"
#include "core/XmlTree.h"
#include "kit/Utf8.h"
#include "tests/core/PresetTestSupport.h"
#include "tests/support/AUTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

using namespace iplug;

using namespace talvo_test;

namespace
{
std::string Nested(int depth)
{
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<a>";
  for (int i = 0; i < depth; ++i)
    text += "</a>";
  return text;
}

std::string FromHex(const std::string& hex)
{
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// How deep the library's tree goes, also the partial tree it leaves after an error.
int TreeDepth(const TiXmlNode* node)
{
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, TreeDepth(child));
  return deepest + (node->ToElement() ? 1 : 0);
}

// The library's depth for text as xml_text::Parse would hand it over, without the depth check.
int ParsedDepth(const std::string& text, TiXmlEncoding encoding)
{
  std::string valid = xml_text::ValidUtf8(text);
  valid.append(4, '\0');
  TiXmlDocument doc;
  doc.Parse(valid.c_str(), nullptr, encoding);
  return TreeDepth(&doc);
}

// The smallest limit the scan accepts text at, or -1 when it accepts it at none up to 200.
int ScannedDepth(const std::string& text)
{
  const std::string valid = xml_text::ValidUtf8(text);
  for (int limit = 0; limit <= 200; ++limit)
    if (xml_text::NestingWithin(valid.data(), valid.size(), limit))
      return limit;
  return -1;
}

// Whether plug applied the state in chunk (not merely stepped over it).
bool Applies(TALVO& plug, const IStateChunk& chunk)
{
  bool applied = false;
  IExtSerializer::ReadStateChunk(&plug, chunk, 0, &applied);
  return applied;
}

bool IsUtf8(const std::string& text)
{
  return xml_text::ValidUtf8(text) == text;
}
} // namespace

TEST(XmlNesting, ScanFollowsTheParsersReadingOfMarkup)
{
  struct Case
  {
    const char* text;
    int depth;
  };
  const Case kCases[] = {
      {"<a/>", 1},
      {"<a></a>", 1},
      {"<a><b/><b/></a>", 2},
      {"<a b=\"/>\"><c/></a>", 2},            // an empty-element end inside a value
      {"<a b='</a></a>'><c><d/></c></a>", 3}, // end tags inside a value
      {"<a b=\"x>y\" c='\"'><c/></a>", 2},    // '>' and the other quote inside values
      {"<a b=c/><d/>", 1},                    // an unquoted value ends at '/'
      {"<a><!-- <b><c><d> --><e/></a>", 2},
      {"<a><![CDATA[<b><c>]]><e/></a>", 2},
      {"<?xml version=\"1>\" ?><a><b/></a>", 2}, // the declaration's own values may hold '>'
      {"<?xml other=\"x?><a><b/></a>", 2},       // other words end at '>', quotes or not
      {"</a></a></a><a><b/></a>", 2},            // end tags at the top are read over
      {"<a>x<1><b/></a>", 2},                    // '<' before a digit is other markup
      {"<a\xc3\xa9><b\xe9/></a\xc3\xa9>", 2},    // letters from 127 up
      {"<a>&#x3c;b&gt;<c/></a>", 2},             // references never open an element
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsedDepth(c.text, TIXML_ENCODING_UNKNOWN), c.depth) << "the library's own depth";
    EXPECT_EQ(ScannedDepth(c.text), c.depth);
  }
}

TEST(XmlNesting, ScanNeverFindsLessThanTheParserReaches)
{
  // Random texts from pieces that put the parser's modes against each other: quotes, tag ends,
  // comments, CDATA, declarations and bytes of broken UTF-8.
  const std::vector<std::string> kPieces = {"<a>",
                                            "</a>",
                                            "<b/>",
                                            "<c x=\"",
                                            "<d y='",
                                            "\"",
                                            "'",
                                            ">",
                                            "/>",
                                            "/",
                                            "</",
                                            "<",
                                            "<!--",
                                            "-->",
                                            "<![CDATA[",
                                            "]]>",
                                            "<?xml version=\"",
                                            "<?xml encoding='",
                                            "?>",
                                            "<!",
                                            "t",
                                            " ",
                                            "=",
                                            "\xc3\xa9",
                                            "\xe9",
                                            "\xe0",
                                            "&#x3c;",
                                            "&amp;",
                                            "\n"};
  std::mt19937 gen(9);
  int checked = 0;
  for (int round = 0; round < 20000; ++round)
  {
    std::string text;
    const int n = 1 + static_cast<int>(gen() % 40);
    for (int i = 0; i < n; ++i)
      text += kPieces[gen() % kPieces.size()];
    const int scanned = ScannedDepth(text);
    if (scanned < 0)
      continue; // refused at any depth (a declaration with bytes from 0x80 up)
    ++checked;
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY})
    {
      const int parsed = ParsedDepth(text, encoding);
      if (parsed > scanned)
        FAIL() << "scanned " << scanned << ", parsed " << parsed << ": " << text;
    }
  }
  EXPECT_GT(checked, 15000);
}

TEST(XmlNesting, DeepDocumentsAreRefusedWhereverThePlugInReadsThem)
{
  const std::string deep = "<Data>" + Nested(50000) + "</Data>";
  const std::string document = Replace(DefaultsDocument("Deep"), "<PluginVendor>", deep + "<PluginVendor>");

  // A state: passed over as a whole, nothing changed, and the host is told it was not restored.
  {
    HomedPlug h;
    const std::vector<double> before = ParamValues(*h.plug);
    const IStateChunk chunk = ChunkOf(Replace(document, "\"-18.000000\"", "\"-30.000000\""));
    EXPECT_EQ(h.plug->UnserializeState(chunk, 0), chunk.Size());
    EXPECT_FALSE(Applies(*h.plug, chunk));
    EXPECT_EQ(ParamValues(*h.plug), before);
    EXPECT_STREQ(h.plug->GetPresetName(0), "Init");

    AUTestClient au(&TALVO_Factory);
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    EXPECT_EQ(au.SetState(std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size())),
              kTalvoErr_InvalidPropertyValue);
  }
  // A default preset: ignored as a damaged one is, by every instance made after it.
  {
    ScopedDataHome home;
    home.WriteFile("TALVO/AU/default.qps", Replace(document, "\"-18.000000\"", "\"-30.000000\""));
    TALVO plug(MakeTALVOInstanceInfo());
    EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
    EXPECT_STREQ(plug.GetPresetName(0), "Init");
  }
  // The XML-tree interface: null.
  {
    const std::string text = "<?xml version=\"1.0\"?>" + Nested(50000);
    EXPECT_EQ(XmlTreeParse(text.c_str(), text.size(), "deep"), nullptr);
  }
}

TEST(XmlNesting, DocumentsWithinTheLimitStillRead)
{
  struct Case
  {
    int depth;
    bool reads;
  };
  for (const Case c : {Case{xml_text::kMaxDepth, true}, Case{xml_text::kMaxDepth + 1, false}})
  {
    SCOPED_TRACE(c.depth);
    const std::string text = Nested(c.depth);
    XmlTreeNode* tree = XmlTreeParse(text.c_str(), text.size(), "doc");
    EXPECT_EQ(tree != nullptr, c.reads);
    XmlTreeFree(tree);

    // The preset document is four levels deep itself; a Data element below the root adds one.
    HomedPlug h;
    const std::string state = Replace(DefaultsDocument("Nest"), "<PluginVendor>",
                                      "<Data>" + Nested(c.depth - 2) + "</Data><PluginVendor>");
    EXPECT_EQ(Applies(*h.plug, ChunkOf(Replace(state, "\"-18.000000\"", "\"-30.000000\""))), c.reads);
    EXPECT_EQ(h.plug->GetParam(kDimVal)->Value(), c.reads ? -30.0 : -18.0);
  }
}

TEST(Utf8Text, TextEndingInsideACharacterIsReadWithinItsBuffer)
{
  // A whole state chunk whose text ends in the lead byte of a three-byte character: the parser's
  // UTF-8 reader used to step over the terminator and read past the buffer.
  const std::string state = FromHex("524946463400000001000000515043"
                                    "4d5150435323000000010000001b0000003c3f786d6c2076657273696f6e3d"
                                    "22312e3022203f3e3c613e78e000");
  ASSERT_EQ(state.size(), 60u);
  {
    HomedPlug h;
    IStateChunk chunk;
    chunk.PutBytes(state.data(), static_cast<int>(state.size()));
    const std::vector<double> before = ParamValues(*h.plug);
    EXPECT_EQ(h.plug->UnserializeState(chunk, 0), 60);
    EXPECT_FALSE(Applies(*h.plug, chunk));
    EXPECT_EQ(ParamValues(*h.plug), before);
  }
  // The XML-tree interface gets its text from the caller: here it ends right before a page that
  // may not be read, so one byte read past the terminator is a crash.
  const long page = sysconf(_SC_PAGESIZE);
  void* pages = mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  char* const guard = static_cast<char*>(pages) + page;
  ASSERT_EQ(mprotect(guard, static_cast<size_t>(page), PROT_NONE), 0);
  for (const std::string& text :
       {std::string("<?xml version=\"1.0\"?><a b=\"\xe0"), std::string("<?xml version=\"1.0\"?><a>x\xe0")})
  {
    SCOPED_TRACE(text);
    char* const copy = guard - (text.size() + 1);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    EXPECT_EQ(XmlTreeParse(copy, text.size(), "cut"), nullptr) << "no end tag";
  }
  munmap(pages, static_cast<size_t>(2 * page));
}

TEST(Utf8Text, BytesOfNoSequenceAreTakenAsLatin1)
{
  struct Case
  {
    std::string text;
    std::string utf8;
  };
  const Case kCases[] = {
      {"plain", "plain"},
      {"Gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x8e\xb5", "Gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x8e\xb5"},
      {"Caf\xe9", "Caf\xc3\xa9"},
      {"\xc3", "\xc3\x83"},                                     // a sequence cut short
      {"\xe2\x82", "\xc3\xa2\xc2\x82"},                         // its continuation alone is one too
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                         // overlong
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a surrogate
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"}, // above U+10FFFF
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xml_text::ValidUtf8(c.text), c.utf8);
    EXPECT_EQ(xml_text::ValidUtf8(c.utf8), c.utf8) << "well-formed text stays as it is";
  }
}

TEST(PresetNames, WhatThePlugInWritesItReadsBack)
{
  const std::string e = "\xc3\xa9"; // é in UTF-8
  std::string longUtf8;
  for (int i = 0; i < 200; ++i)
    longUtf8 += e;
  struct Case
  {
    const char* what;
    std::string defaultPresetName; // empty: no default preset file
    std::string stateText;         // empty: no state restored
    std::string expectedName;
  };
  const Case kCases[] = {
      {"a Latin-1 name in the default preset", "Caf\xe9", "", "Caf" + e},
      {"a Latin-1 name in a state without a declaration", "",
       Replace(DefaultsDocument("\xe9t\xe9"), "<?xml version=\"1.0\" ?>\n", ""), e + "t" + e},
      {"a Latin-1 name in a state declared as such", "",
       Replace(DefaultsDocument("\xe9t\xe9"), "version=\"1.0\" ?>",
               "version=\"1.0\" encoding=\"ISO-8859-1\" ?>"),
       e + "t" + e},
      {"a UTF-8 name of 400 bytes, cut between characters", "", DefaultsDocument(longUtf8),
       longUtf8.substr(0, 254)},
      {"text that looks like character references", "", DefaultsDocument("&amp;#xq &amp;#x41;"),
       "&#xq &#x41;"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    ScopedDataHome home;
    if (!c.defaultPresetName.empty())
      home.WriteFile("TALVO/AU/default.qps", DefaultsDocument(c.defaultPresetName));
    TALVO first(MakeTALVOInstanceInfo());
    if (!c.stateText.empty())
    {
      ASSERT_TRUE(Applies(first, ChunkOf(c.stateText)));
    }
    EXPECT_EQ(std::string(first.GetPresetName(0)), c.expectedName);

    // What the first instance saves, a second one restores, name and values alike.
    first.SetParameterValue(kDimVal, 0.25);
    IStateChunk saved;
    ASSERT_TRUE(first.SerializeState(saved));
    TALVO second(MakeTALVOInstanceInfo());
    ASSERT_TRUE(Applies(second, saved));
    EXPECT_EQ(std::string(second.GetPresetName(0)), c.expectedName);
    EXPECT_TRUE(IsUtf8(second.GetPresetName(0)));
    EXPECT_EQ(ParamValues(second), ParamValues(first));

    // And the same name through a preset file.
    const WDL_String path((home.Path() + "/named.qps").c_str());
    ASSERT_TRUE(IXMLPreset::SavePresetFile(&second, path, WDL_String(second.GetPresetName(0))));
    double values[kNumParams] = {};
    WDL_String name;
    ASSERT_TRUE(IXMLPreset::ReadPresetFileValues(&second, path, values, name));
    EXPECT_EQ(std::string(name.Get()), c.expectedName);
  }
}
