// Preset files: the document as written, the reading rules, and the default preset.

#include "tests/core/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace iplug;

using namespace talvo_test;

namespace
{
// The defaults with "Dim Val" at -30: a document whose acceptance shows in one value.
std::string DimAt30()
{
  // The quoted "-18.000000" is Dim Val's default as the defaults document writes it, so the
  // returned document differs from the defaults only where that exact text appears. A load that
  // was accepted then shows as kDimVal reading -30 instead of -18.
  return Replace(DefaultsDocument(), "\"-18.000000\"", "\"-30.000000\"");
}

// Counts the preset-changed notifications a load sends. Tests compare the count before and after a
// load to tell whether the host was told, and how many times.
class HostCounter : public IHostCallbacks
{
public:
  void OnPresetChanged() override { ++mPresetChanges; }
  int mPresetChanges = 0;
};

class PresetFile : public ::testing::Test
{
protected:
  // Writes the text to preset.qps in the scoped home, then loads that file into plug. When the
  // caller passes no name, a local string takes the preset name. atStartup defaults to true; the
  // later-load tests pass false.
  bool Load(const std::string& text, WDL_String* name = nullptr, bool atStartup = true)
  {
    mHome.WriteFile("preset.qps", text);
    WDL_String presetName;
    const bool loaded = IXMLPreset::LoadPresetFile(plug.get(), Path(), name ? *name : presetName, atStartup);
    return loaded;
  }
  // This is the same path Load writes to, so ReadPresetFileValues reads the file that WriteFile
  // just left.
  WDL_String Path() const { return WDL_String((mHome.Path() + "/preset.qps").c_str()); }
  double Value(int idx) const { return plug->GetParam(idx)->Value(); }
  // Puts every parameter back to its default, so each looped case starts from the defaults
  // whatever the case before it loaded.
  void SetAllToDefaults()
  {
    for (int i = 0; i < plug->NParams(); ++i)
      plug->GetParam(i)->SetToDefault();
  }

  // Members are built in declaration order, so the scoped home exists before the TALVO instance is
  // built and outlives it. The second-instance test shows that construction reads the saved
  // default from that home.
  ScopedDataHome mHome;
  std::unique_ptr<TALVO> plug = std::make_unique<TALVO>(MakeTALVOInstanceInfo());
};
} // namespace

TEST_F(PresetFile, DefaultPresetOfTheDefaultsIsWrittenByteForByte)
{
  // Saving the untouched instance into its AU folder must give exactly the text DefaultsDocument
  // builds.
  ASSERT_TRUE(IXMLPreset::SaveDefaultPreset(plug.get(), plug->mAUFolder));
  EXPECT_EQ(ReadFile(mHome.AUFolder() + "/default.qps"), DefaultsDocument());
}

TEST_F(PresetFile, SavedDefaultStartsTheNextInstanceWhileSlotZeroStaysInit)
{
  // Two values are changed before the save. The expected text is the defaults document with just
  // those two values replaced.
  plug->GetParam(kGUIScale)->Set(1.5);
  plug->GetParam(kDimVal)->Set(-12.0);
  ASSERT_TRUE(IXMLPreset::SaveDefaultPreset(plug.get(), plug->mAUFolder));
  const std::string expected =
      Replace(Replace(DefaultsDocument(), "\"GUI Scale\" val=\"1.000000\"", "\"GUI Scale\" val=\"1.500000\""),
              "\"-18.000000\"", "\"-12.000000\"");
  EXPECT_EQ(ReadFile(mHome.AUFolder() + "/default.qps"), expected);

  // A fresh instance built after the save starts with the saved values, but its slot 0 keeps the
  // name Init.
  TALVO next(MakeTALVOInstanceInfo());
  EXPECT_EQ(next.GetParam(kGUIScale)->Value(), 1.5);
  EXPECT_EQ(next.GetParam(kDimVal)->Value(), -12.0);
  EXPECT_STREQ(next.GetPresetName(0), "Init");
  // Slot 0 now holds the loaded values: its text is the file's.
  EXPECT_EQ(ChunkBytes(next.GetPreset(0)->mChunk, 32).substr(0, expected.size()), expected);
  // The running instance is not affected by its own save.
  EXPECT_EQ(plug->GetParam(kDimVal)->Value(), -12.0);
}

TEST_F(PresetFile, DamagedDocumentsAreRejectedBeforeAnyValueIsSet)
{
  // Every case damages the accepted DimAt30 document in one way. Had any value been read, Dim Val
  // would be -30, so equal parameter and default lists show that nothing was set. In the
  // childless-Parameter case, 12 is the length of "</Parameter>", so the whole Parameter block is
  // cut out.
  const std::string good = DimAt30();
  struct Case
  {
    const char* name;
    std::string text;
  };
  const Case kCases[] = {
      {"maker differs in its last byte", Replace(good, ">Quillmarsh<", ">Quillmarsi<")},
      {"maker differs in case", Replace(good, ">Quillmarsh<", ">quillmarsh<")},
      {"maker with an extra byte", Replace(good, ">Quillmarsh<", ">Quillmarsh.<")},
      {"plug-in name differs in its last letter", Replace(good, ">TALVO<", ">TALVP<")},
      {"plug-in name differs in case", Replace(good, ">TALVO<", ">Talvo<")},
      {"maker without text", Replace(good, "<PluginVendor>Quillmarsh</PluginVendor>", "<PluginVendor />")},
      {"plug-in name without text",
       Replace(good, "<PluginName>TALVO</PluginName>", "<PluginName></PluginName>")},
      {"no maker", Replace(good, "<PluginVendor>Quillmarsh</PluginVendor>", "")},
      {"no PluginVersion", Replace(good, "<PluginVersion>v2.7.7</PluginVersion>", "")},
      {"Preset without attributes", Replace(good, "<Preset name=\"Init\">", "<Preset>")},
      {"Preset whose first attribute is not name",
       Replace(good, "<Preset name=\"Init\">", "<Preset id=\"1\" name=\"Init\">")},
      {"no Preset", Replace(Replace(good, "<Preset name=\"Init\">", "<Other>"), "</Preset>", "</Other>")},
      {"no Parameter", Replace(Replace(good, "<Parameter>", "<Values>"), "</Parameter>", "</Values>")},
      {"Parameter whose first child is text", Replace(good, "<Parameter>", "<Parameter>text")},
      {"Parameter whose first child is a comment", Replace(good, "<Parameter>", "<Parameter><!-- c -->")},
      {"Parameter without children",
       Replace(
           good,
           good.substr(good.find("<Parameter>"), good.find("</Parameter>") + 12 - good.find("<Parameter>")),
           "<Parameter />")},
      {"root of another name",
       Replace(Replace(good, "<PresetXMLTree version=\"1\">", "<PresetXMLTre version=\"1\">"),
               "</PresetXMLTree>", "</PresetXMLTre>")},
      {"cut off half way", good.substr(0, good.size() / 2)},
      {"not XML", "HasUI=0\n"},
      {"empty file", ""},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    // Each case begins from the defaults and from the slot-0 chunk as it stands, so every
    // rejection is checked on its own.
    SetAllToDefaults();
    const IStateChunk slotBefore = plug->GetPreset(0)->mChunk;
    WDL_String name("before");
    EXPECT_FALSE(Load(c.text, &name));
    EXPECT_EQ(ParamValues(*plug), DefaultValues(*plug));
    EXPECT_TRUE(plug->GetPreset(0)->mChunk == slotBefore) << "slot 0 is not serialised again";
    EXPECT_STREQ(plug->GetPresetName(0), "Init");
  }
  // A file that does not exist is refused in the same way.
  WDL_String name;
  EXPECT_FALSE(IXMLPreset::LoadPresetFile(plug.get(), WDL_String((mHome.Path() + "/missing.qps").c_str()),
                                          name, true));
}

TEST_F(PresetFile, ForeignElementAmongTheValuesStopsWithTheEarlierValuesKept)
{
  // The foreign Data element sits just before Output Volume. That value is then changed to 6, so a
  // reader that went past the element would leave 6 rather than the default 0.
  const std::string text =
      Replace(DimAt30(), "<Param name=\"Output Volume\"", "<Data /><Param name=\"Output Volume\"");
  const std::string text2 =
      Replace(text, "\"Output Volume\" val=\"0.000000\"", "\"Output Volume\" val=\"6.000000\"");
  // A refused load leaves slot 0's chunk as it was, even though Dim Val was already set.
  const IStateChunk slotBefore = plug->GetPreset(0)->mChunk;
  EXPECT_FALSE(Load(text2));
  EXPECT_EQ(Value(kDimVal), -30.0) << "set before the foreign element";
  EXPECT_EQ(Value(kOutputVolume), 0.0) << "after it: never read";
  EXPECT_TRUE(plug->GetPreset(0)->mChunk == slotBefore);
}

TEST_F(PresetFile, LaterLoadRefusedPartWayStillReachesTheHandlerAndTheHost)
{
  // atStartup is false here, so this is a later load of the kind that tells the host.
  HostCounter host;
  plug->SetHostCallbacks(&host);
  const IStateChunk slotBefore = plug->GetPreset(0)->mChunk;
  // XOver2 is given 5000 and Dim Val -30, both ahead of the foreign element. The expected 2499
  // shows the crossover was brought into order after reading stopped.
  std::string text =
      Replace(DimAt30(), "\"XOver2 Freq.\" val=\"700.000000\"", "\"XOver2 Freq.\" val=\"5000.000000\"");
  text = Replace(text, "<Param name=\"Output Volume\"", "<Data /><Param name=\"Output Volume\"");
  EXPECT_FALSE(Load(text, nullptr, false));
  EXPECT_EQ(Value(kDimVal), -30.0);
  EXPECT_EQ(plug->mDimVal, -30.0) << "the copies follow the values set before the foreign element";
  EXPECT_NEAR(plug->mXOverFreq[1].load(), 2499.0, 1e-9) << "and are put in order";
  EXPECT_NEAR(Value(kXOver2Freq), 2499.0, 1e-9);
  EXPECT_EQ(host.mPresetChanges, 1) << "the host hears that the values changed";
  EXPECT_TRUE(plug->GetPreset(0)->mChunk == slotBefore) << "the slot is not serialised again";

  // Refused before any value: nothing to tell.
  EXPECT_FALSE(Load(Replace(DimAt30(), "<Param name=\"GUI Scale\"", "<Data /><Param name=\"GUI Scale\""),
                    nullptr, false));
  // Still one notification from the first load.
  EXPECT_EQ(host.mPresetChanges, 1);
  plug->SetHostCallbacks(nullptr);
}

TEST_F(PresetFile, AcceptedVariantsOfTheDocument)
{
  // The header string is the maker and plug-in name lines as written. The reordering case removes
  // them and puts them back just before the root's end tag.
  const std::string good = DimAt30();
  const std::string header =
      "    <PluginVendor>Quillmarsh</PluginVendor>\n    <PluginName>TALVO</PluginName>\n";
  struct Case
  {
    const char* name;
    std::string text;
  };
  // Each variant must load, give Dim Val -30 and return the name Init. The no-declaration case
  // drops everything up to and including the first newline.
  const Case kCases[] = {
      {"as written", good},
      {"another version", Replace(good, "v2.7.7", "v9.0.1")},
      {"an empty version", Replace(good, "<PluginVersion>v2.7.7</PluginVersion>", "<PluginVersion />")},
      {"a Data element under the root",
       Replace(good, "</PresetXMLTree>", "<Data><x/></Data></PresetXMLTree>")},
      {"children in another order",
       Replace(Replace(good, header, ""), "</PresetXMLTree>", header + "</PresetXMLTree>")},
      {"a comment between two Params",
       Replace(good, "<Param name=\"Dim Val\"", "<!-- note --><Param name=\"Dim Val\"")},
      {"no declaration", good.substr(good.find('\n') + 1)},
      {"the root's version is not examined",
       Replace(good, "<PresetXMLTree version=\"1\">", "<PresetXMLTree version=\"77\">")},
      {"carriage returns", Replace(Replace(good, ">\n", ">\r\n"), ">\n", ">\r\n")},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    SetAllToDefaults();
    WDL_String name;
    EXPECT_TRUE(Load(c.text, &name));
    EXPECT_EQ(Value(kDimVal), -30.0);
    EXPECT_STREQ(name.Get(), "Init");
  }
}

TEST_F(PresetFile, ParamsWithoutAUsableNameOrValueAndUnknownNames)
{
  // The GUI Scale Param is replaced by one Param with no name, one with an empty name and one with
  // an unknown name, followed by GUI Scale at 1.25. Reading continues past all three.
  std::string text =
      Replace(DefaultsDocument(), "<Param name=\"GUI Scale\" val=\"1.000000\" />",
              "<Param val=\"2.0\" /><Param name=\"\" val=\"2.0\" /><Param name=\"Old Knob\" val=\"3\" />"
              "<Param name=\"GUI Scale\" val=\"1.25\" />");
  text = Replace(text, "\"Dim Val\" val=\"-18.000000\"", "\"Dim Val\" val=\"-20.5\"");
  // Output Volume appears twice, first 3 and then -4, to show that the later one is kept.
  text = Replace(text, "<Param name=\"Output Volume\" val=\"0.000000\" />",
                 "<Param name=\"Output Volume\" val=\"3\" /><Param name=\"Output Volume\" val=\"-4\" />");
  WDL_String name;
  // The preset name is emptied as well. The returned name is empty, but slot 0 is not renamed.
  ASSERT_TRUE(Load(Replace(text, "name=\"Init\"", "name=\"\""), &name));
  EXPECT_EQ(Value(kGUIScale), 1.25) << "names that match nothing do not stop the reading";
  EXPECT_EQ(Value(kDimVal), -20.5);
  EXPECT_EQ(Value(kOutputVolume), -4.0) << "the later value of a name wins";
  EXPECT_STREQ(name.Get(), "");
  EXPECT_STREQ(plug->GetPresetName(0), "Init") << "an empty preset name does not rename slot 0";
}

TEST_F(PresetFile, ReadValuesAreSteppedAndClamped)
{
  struct Case
  {
    const char* param;
    const char* val; // null: no val attribute
    int idx;
    double expected;
  };
  // Worked cases: XOver1 Freq. at 5 rises to its lowest value, 10, and so do "abc", a missing val
  // and "nan". 1e9 falls to 22000. "612.5Hz" keeps its leading number. Processing Mode 1.5 steps
  // to 2, 2.49 to 2, -0.5 to 0 and 7.4 to 5. Output Volume 30 falls to 24.
  const Case kCases[] = {
      {"XOver1 Freq.", "5", kXOver1Freq, 10.0},          {"XOver1 Freq.", "abc", kXOver1Freq, 10.0},
      {"XOver1 Freq.", nullptr, kXOver1Freq, 10.0},      {"XOver1 Freq.", "nan", kXOver1Freq, 10.0},
      {"XOver1 Freq.", "1e9", kXOver1Freq, 22000.0},     {"XOver1 Freq.", "350.75", kXOver1Freq, 350.75},
      {"XOver1 Freq.", "612.5Hz", kXOver1Freq, 612.5},   {"Processing Mode", "1.5", kProcessingMode, 2.0},
      {"Processing Mode", "-0.5", kProcessingMode, 0.0}, {"Processing Mode", "7.4", kProcessingMode, 5.0},
      {"Processing Mode", "2.49", kProcessingMode, 2.0}, {"Filter Slope", "-inf", kFilterSlope, 0.0},
      {"Output Volume", "30", kOutputVolume, 24.0},      {"Dim Val", "-12.34", kDimVal, -12.34},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.param) + " = " + (c.val ? c.val : "(none)"));
    SetAllToDefaults();
    // The element is built with or without a val attribute and is inserted straight after the
    // "Enable side chain" Param.
    const std::string element = std::string("<Param name=\"") + c.param + "\"" +
                                (c.val ? std::string(" val=\"") + c.val + "\"" : std::string()) + " />";
    const std::string text =
        Replace(DefaultsDocument(), "<Param name=\"Enable side chain\" val=\"0.000000\" />",
                "<Param name=\"Enable side chain\" val=\"0.000000\" />" + element);
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(Value(c.idx), c.expected);
    // The case began from the defaults, so a load that records the old value as the previous one
    // leaves the default there.
    EXPECT_EQ(plug->GetParam(c.idx)->GetPrevious(), plug->GetParam(c.idx)->GetDefault())
        << "the value before becomes the previous one";
  }
}

// A startup load renames slot 0 to the file's name and sends no host notification.
TEST_F(PresetFile, StartupLoadReserialisesSlotZeroAndTellsNobody)
{
  HostCounter host;
  plug->SetHostCallbacks(&host);
  WDL_String name;
  // Slot 0's chunk begins with DimAt30's text, which still says Init. So the slot was serialised
  // before it took the name Warm.
  ASSERT_TRUE(Load(Replace(DimAt30(), "name=\"Init\"", "name=\"Warm\""), &name));
  EXPECT_STREQ(name.Get(), "Warm");
  EXPECT_STREQ(plug->GetPresetName(0), "Warm");
  EXPECT_EQ(host.mPresetChanges, 0);
  // Slot 0 holds the loaded values, serialised before the slot took the file's name.
  EXPECT_EQ(ChunkBytes(plug->GetPreset(0)->mChunk, 32).substr(0, DimAt30().size()), DimAt30());
  plug->SetHostCallbacks(nullptr);
}

TEST_F(PresetFile, LaterLoadGoesThroughSlotZeroAndTellsTheHostOnce)
{
  HostCounter host;
  plug->SetHostCallbacks(&host);
  // A later load with the good document sends exactly one notification and re-serialises slot 0
  // with the loaded values.
  ASSERT_TRUE(Load(DimAt30(), nullptr, false));
  EXPECT_EQ(Value(kDimVal), -30.0);
  EXPECT_EQ(host.mPresetChanges, 1);
  EXPECT_EQ(ChunkBytes(plug->GetPreset(0)->mChunk, 32).substr(0, DimAt30().size()), DimAt30());
  plug->SetHostCallbacks(nullptr);
}

TEST_F(PresetFile, ReadingValuesSetsNoParameter)
{
  // XOver1 is given an out-of-range 5, Swap Left/Right's Param is removed, and the preset is named
  // Read.
  std::string text = Replace(DimAt30(), "\"XOver1 Freq.\" val=\"200.000000\"", "\"XOver1 Freq.\" val=\"5\"");
  text = Replace(text, "<Param name=\"Swap Left/Right\" val=\"0.000000\" />", "");
  text = Replace(text, "name=\"Init\"", "name=\"Read\"");
  mHome.WriteFile("preset.qps", text);
  // -777 marks entries the reader did not write. Any Param absent from the file leaves its entry
  // at -777.
  std::vector<double> values(static_cast<size_t>(plug->NParams()), -777.0);
  WDL_String name;
  ASSERT_TRUE(IXMLPreset::ReadPresetFileValues(plug.get(), Path(), values.data(), name));
  EXPECT_EQ(values[kXOver1Freq], 5.0) << "as read: neither stepped nor clamped";
  EXPECT_EQ(values[kDimVal], -30.0);
  EXPECT_EQ(values[kSwapLeftRight], -777.0) << "no Param: the caller's entry stays";
  EXPECT_STREQ(name.Get(), "Read");
  // Only the caller's array was filled. The instance's parameters are still the defaults.
  EXPECT_EQ(ParamValues(*plug), DefaultValues(*plug));
}

TEST_F(PresetFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
  const std::string path = mHome.AUFolder() + "/default.qps";
  // An existing default.qps holding the DimAt30 text must survive a save that fails.
  mHome.WriteFile("TALVO/AU/default.qps", DimAt30());
  plug->GetParam(kDimVal)->Set(-6.0);

  // A file-size limit below the document's length makes the write fail half way, as a full disk
  // would.
  struct rlimit old;
  // The old limit is kept so it can be restored straight after the save, before any expectation
  // can end the test.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  // 200 bytes is below the document's length, so the write stops part way.
  tight.rlim_cur = 200;
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
  // the write fail instead.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool saved = IXMLPreset::SaveDefaultPreset(plug.get(), plug->mAUFolder);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path), DimAt30());
  // Only default.qps may remain in the folder. Any other entry would be a file left behind by the
  // failed save.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(mHome.AUFolder()))
  {
    EXPECT_EQ(entry.path().filename(), "default.qps");
    ++entries;
  }
  EXPECT_EQ(entries, 1);

  // Once the disk has room again the same save goes through.
  EXPECT_TRUE(IXMLPreset::SaveDefaultPreset(plug.get(), plug->mAUFolder));
  // The retried save writes the defaults with Dim Val at -6, the value set before the failure.
  EXPECT_EQ(ReadFile(path), Replace(DefaultsDocument(), "\"-18.000000\"", "\"-6.000000\""));
}

TEST_F(PresetFile, SaveIntoAMissingFolderWritesNothing)
{
  // No folder named nowhere exists, so nothing is written there. An empty folder path is refused
  // too.
  const WDL_String missing((mHome.Path() + "/nowhere").c_str());
  EXPECT_FALSE(IXMLPreset::SaveDefaultPreset(plug.get(), missing));
  EXPECT_FALSE(std::filesystem::exists(mHome.Path() + "/nowhere"));
  EXPECT_FALSE(IXMLPreset::SaveDefaultPreset(plug.get(), WDL_String("")));
}

TEST_F(PresetFile, ReplacedFileKeepsItsPermissionBits)
{
  const std::string path = mHome.AUFolder() + "/default.qps";
  mHome.WriteFile("TALVO/AU/default.qps", DimAt30());
  // Mode 0600 is set before the save. Masking with 07777 compares the permission, setuid, setgid
  // and sticky bits.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(IXMLPreset::SaveDefaultPreset(plug.get(), plug->mAUFolder));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // The contents are replaced by the defaults even though the mode was kept.
  EXPECT_EQ(ReadFile(path), DefaultsDocument());
}

TEST_F(PresetFile, ReservedCharactersInNamesSurviveTheRoundTrip)
{
  const WDL_String path((mHome.Path() + "/odd.qps").c_str());
  // The name holds the XML-reserved characters &, <, >, the double quote and the apostrophe, plus
  // the single byte \xe9.
  const char* const kName = "A&B <\"quoted\"> 'x' \xe9";
  ASSERT_TRUE(IXMLPreset::SavePresetFile(plug.get(), path, WDL_String(kName)));
  const std::string text = ReadFile(path.Get());
  // & and < must reach the file as the entities &amp; and &lt;.
  EXPECT_NE(text.find("&amp;B &lt;"), std::string::npos) << text;
  WDL_String name;
  ASSERT_TRUE(IXMLPreset::LoadPresetFile(plug.get(), path, name, true));
  // The Latin-1 byte is written, and so read back, as the UTF-8 form of the same character.
  EXPECT_STREQ(name.Get(), "A&B <\"quoted\"> 'x' \xc3\xa9");
}
