// Construction in order: data folders, the settings file, parameters, "Init", engine, default
// preset.

#include "tests/core/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace iplug;

using namespace talvo_test;

namespace
{
// The bytes this process has read through read calls so far (/proc/self/io), or -1 where the
// system does not say.
long long BytesReadByThisProcess()
{
  // On a system without /proc/self/io the open fails and the caller gets -1, which the size test
  // below takes to mean that reads cannot be measured there.
  FILE* io = std::fopen("/proc/self/io", "r");
  if (!io)
    return -1;
  // Stays -1 when no line starts with "rchar:", so a file of another layout also reads as
  // unmeasurable.
  long long bytes = -1;
  char line[128];
  // The rchar figure counts bytes passed through read-family calls, whether or not they came from
  // the disk or the page cache, so a file already in memory still counts.
  while (std::fgets(line, sizeof line, io))
    if (std::sscanf(line, "rchar: %lld", &bytes) == 1)
      break;
  std::fclose(io);
  return bytes;
}

// False both when the path is missing and when a plain file sits there, which is what the folder
// checks need.
bool IsFolder(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Output of a few blocks of noise through a fresh instance, both channels interleaved.
std::vector<double> ProcessNoise(TALVO& plug)
{
  constexpr int kFrames = 256;
  // Fixed seed 7, so every instance gets the same noise and two outputs can be compared sample for
  // sample.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  // Buffers are sized to the widest bus, but only the first two channels get noise; the rest stay
  // zero.
  std::vector<std::vector<double>> in(static_cast<size_t>(plug.MaxNChannels(kInput)),
                                      std::vector<double>(kFrames));
  std::vector<std::vector<double>> out(static_cast<size_t>(plug.MaxNChannels(kOutput)),
                                       std::vector<double>(kFrames));
  std::vector<double*> inPtrs, outPtrs;
  for (auto& b : in)
    inPtrs.push_back(b.data());
  for (auto& b : out)
    outPtrs.push_back(b.data());
  // Connects two input and two output channels from channel 0, so the block runs as stereo.
  plug.SetChannelConnections(kInput, 0, 2, true);
  plug.SetChannelConnections(kOutput, 0, 2, true);
  std::vector<double> result;
  IPlugProcessor& processor = plug;
  for (int block = 0; block < 4; ++block)
  {
    for (int c = 0; c < 2; ++c)
      for (double& v : in[static_cast<size_t>(c)])
        v = dist(gen);
    // Four blocks of 256 frames give 1024 frames, and so 2048 interleaved values (left, right,
    // left, ...).
    processor.ProcessBlock(inPtrs.data(), outPtrs.data(), kFrames);
    for (int i = 0; i < kFrames; ++i)
      for (int c = 0; c < 2; ++c)
        result.push_back(out[static_cast<size_t>(c)][static_cast<size_t>(i)]);
  }
  return result;
}

// Everything the settings file's HasUI line must leave alone: parameters, presets, editor scale
// and processed audio.
struct Snapshot
{
  std::vector<double> values;
  std::string slotName;
  std::string slotChunk;
  std::string scratchChunk;
  int factoryPresets;
  double guiScale;
  std::vector<double> output;
};

Snapshot Take(TALVO& plug)
{
  // Braced initialisation runs left to right, so the noise is processed only after the other
  // fields have been read.
  return {ParamValues(plug),
          plug.GetPresetName(0),
          ChunkBytes(plug.GetPreset(0)->mChunk),
          ChunkBytes(plug.mScratchPreset.mChunk),
          plug.mFactoryPresets.GetSize(),
          plug.mGUIScale.load(),
          ProcessNoise(plug)};
}
} // namespace

TEST(Construction, WithoutFilesEverythingStartsAtItsDefaults)
{
  // A fresh data home with no settings file and no default preset in it.
  ScopedDataHome home;
  TALVO plug(MakeTALVOInstanceInfo());
  EXPECT_EQ(static_cast<void*>(plug.mPlug), static_cast<void*>(&plug));
  EXPECT_EQ(std::string(plug.mDataFolder.Get()), home.DataFolder());
  EXPECT_EQ(std::string(plug.mAUFolder.Get()), home.AUFolder());
  // Construction creates the AU folder even when no files exist.
  EXPECT_TRUE(IsFolder(home.AUFolder()));
  EXPECT_TRUE(plug.HasUI());
  WDL_String view;
  ASSERT_TRUE(plug.GetViewClassInfo(view));
  EXPECT_STREQ(view.Get(), "TALVO_View");
  EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
  EXPECT_EQ(plug.mGUIScale, 1.0);
  EXPECT_STREQ(plug.GetPresetName(0), "Init");
  EXPECT_TRUE(plug.mOwnPresetHandling);
  EXPECT_EQ(plug.mExtraParamBaseTag, kCmdFixedGUIScaleBase);
  EXPECT_EQ(plug.GetHost(), kHostUninit);
}

TEST(Construction, SettingHasUIToZeroSwitchesTheEditorOffAndNothingElse)
{
  // Baseline from an instance with no settings file, built in its own scope so its home is gone
  // before the cases run.
  Snapshot plain;
  {
    ScopedDataHome home;
    TALVO plug(MakeTALVOInstanceInfo());
    plain = Take(plug);
  }
  struct Case
  {
    const char* ini;
    bool hasUI;
  };
  // Only an exact "HasUI=0" line turns the editor off: a [GUI] header and CRLF endings are
  // accepted, a later HasUI=1 wins, and "HasUI = 0" with spaces is not recognised.
  const Case kCases[] = {
      {"HasUI=0\n", false},         {"[GUI]\r\nHasUI=0\r\n", false}, {"HasUI=1\n", true}, {"HasUI=2\n", true},
      {"HasUI=0\nHasUI=1\n", true}, {"HasUI = 0\n", true},           {"Other=0\n", true},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.ini);
    // A new home per case, so one case's settings file never reaches the next.
    ScopedDataHome home;
    home.WriteFile("TALVO/plugin.ini", c.ini);
    TALVO plug(MakeTALVOInstanceInfo());
    EXPECT_EQ(plug.HasUI(), c.hasUI);
    WDL_String view;
    EXPECT_EQ(plug.GetViewClassInfo(view), c.hasUI);
    const Snapshot now = Take(plug);
    EXPECT_EQ(now.values, plain.values);
    EXPECT_EQ(now.slotName, plain.slotName);
    EXPECT_EQ(now.slotChunk, plain.slotChunk);
    EXPECT_EQ(now.scratchChunk, plain.scratchChunk);
    EXPECT_EQ(now.factoryPresets, plain.factoryPresets);
    EXPECT_EQ(now.guiScale, plain.guiScale);
    EXPECT_EQ(now.output, plain.output) << "processing is the same, sample for sample";
  }
}

TEST(Construction, DefaultPresetSetsTheParametersAndTheEditorsScaleOnly)
{
  ScopedDataHome home;
  // The default preset differs from the defaults only in GUI Scale (2) and the dim level (-30 in
  // place of -18).
  home.WriteFile("TALVO/AU/default.qps", Replace(Replace(DefaultsDocument(), "\"GUI Scale\" val=\"1.000000\"",
                                                         "\"GUI Scale\" val=\"2.000000\""),
                                                 "\"-18.000000\"", "\"-30.000000\""));
  TALVO plug(MakeTALVOInstanceInfo());
  EXPECT_EQ(plug.mGUIScale, 2.0);
  EXPECT_EQ(plug.GetParam(kGUIScale)->Value(), 2.0);
  EXPECT_EQ(plug.GetParam(kDimVal)->Value(), -30.0);
  // The parameter already holds -30 while the engine copy keeps -18 until OnParamReset runs.
  EXPECT_EQ(plug.mDimVal, -18.0) << "the copies wait for the kit's reset call";
  plug.OnParamReset(kSourceReset);
  EXPECT_EQ(plug.mDimVal, -30.0);
  EXPECT_STREQ(plug.GetPresetName(0), "Init");
  IStateChunk state;
  ASSERT_TRUE(plug.SerializeState(state));
  EXPECT_TRUE(plug.GetPreset(0)->mChunk == state) << "slot 0 holds the loaded values";
  // Slot 0 holds the loaded values; the scratch preset stays the factory one, so only its size is
  // compared.
  EXPECT_EQ(plug.mScratchPreset.mChunk.Size(), plug.mFactoryPresets.Get(0)->mChunk.Size());
}

TEST(Construction, RefusedDefaultPresetLeavesTheDefaults)
{
  ScopedDataHome home;
  // Changing the plug-in name element to TALVI makes the whole file refused before any value is
  // applied.
  home.WriteFile(
      "TALVO/AU/default.qps",
      Replace(Replace(DefaultsDocument(), "\"-18.000000\"", "\"-30.000000\""), ">TALVO<", ">TALVI<"));
  TALVO plug(MakeTALVOInstanceInfo());
  EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
  // A refused file leaves slot 0 byte for byte equal to the scratch preset, which holds the
  // defaults.
  EXPECT_EQ(ChunkBytes(plug.GetPreset(0)->mChunk), ChunkBytes(plug.mScratchPreset.mChunk));
}

// A default preset refused part way leaves the values set before the foreign element, as the
// start-up load leaves a whole file's: the copies follow them, in order, once the host initialises.
TEST(Construction, DefaultPresetRefusedPartWayIsInForceOnceTheHostInitialises)
{
  ScopedDataHome home;
  std::string text = Replace(DefaultsDocument(), "\"XOver1 Freq.\" val=\"200.000000\"",
                             "\"XOver1 Freq.\" val=\"5000.000000\"");
  text = Replace(text, "\"XOver2 Freq.\" val=\"700.000000\"", "\"XOver2 Freq.\" val=\"6000.000000\"");
  text = Replace(text, "\"Output Volume\" val=\"0.000000\"", "\"Output Volume\" val=\"12.000000\"");
  // The foreign element stops reading before Monitor Placement, so the two crossovers and the
  // output volume set earlier stay.
  text = Replace(text, "<Param name=\"Monitor Placement\"", "<uaram /><Param name=\"Monitor Placement\"");
  home.WriteFile("TALVO/AU/default.qps", text);
  TALVO plug(MakeTALVOInstanceInfo());
  EXPECT_EQ(plug.GetParam(kOutputVolume)->Value(), 12.0);
  EXPECT_EQ(ChunkBytes(plug.GetPreset(0)->mChunk), ChunkBytes(plug.mScratchPreset.mChunk))
      << "slot 0 keeps the defaults of a refused file";
  // SetHost followed by OnParamReset stands for the kit's initialisation, which is what brings the
  // copies into line with the parameters.
  plug.SetHost("Reaper", 0);
  plug.OnParamReset(kSourceReset); // the kit's initialisation
  EXPECT_EQ(plug.mOutputVolume, 12.0);
  // f1 keeps 5000, f2 ends at 5001, and f3 is pushed from 2500 to 5002 to stay above f2, while f4
  // keeps 8000.
  const double crossovers[kNumXOvers] = {5000.0, 5001.0, 5002.0, 8000.0};
  for (int k = 0; k < kNumXOvers; ++k)
  {
    EXPECT_NEAR(plug.GetParam(kXOver1Freq + k)->Value(), crossovers[k], 1e-9) << k;
    EXPECT_NEAR(plug.mXOverFreq[k].load(), crossovers[k], 1e-9) << k;
  }
}

// A default preset larger than any state (64 MiB) is refused as a damaged one is, before a byte of
// it is read; one of exactly that size still loads.
TEST(Construction, DefaultPresetLargerThanAStateIsRefusedUnread)
{
  // 64 MiB is 67108864 bytes.
  constexpr size_t kLimit = size_t{64} << 20;
  const std::string document = Replace(DefaultsDocument(), "\"-18.000000\"", "\"-30.000000\"");
  // A file of exactly the limit must load, and one byte more must be refused.
  for (const size_t size : {kLimit, kLimit + 1})
  {
    SCOPED_TRACE(size);
    ScopedDataHome home;
    std::string text = document;
    text.resize(size, ' '); // white space after the root: still a sound document
    home.WriteFile("TALVO/AU/default.qps", text);
    // Releases the 64 MiB string before the instance is built.
    text = std::string();
    const long long readBefore = BytesReadByThisProcess();
    TALVO plug(MakeTALVOInstanceInfo());
    const long long read = BytesReadByThisProcess() - readBefore;
    if (size == kLimit)
    {
      EXPECT_EQ(plug.GetParam(kDimVal)->Value(), -30.0);
      continue;
    }
    EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
    EXPECT_EQ(ChunkBytes(plug.GetPreset(0)->mChunk), ChunkBytes(plug.mScratchPreset.mChunk));
    // With -1 from an unmeasurable system the difference means nothing, so the read check is
    // skipped there.
    if (readBefore >= 0)
    {
      // Construction reads other files too, so the bound is 1 MiB rather than zero, still far
      // below the 64 MiB the file holds.
      EXPECT_LT(read, 1 << 20) << "the file's bytes were read";
    }
    // The preset file readers share the limit.
    const WDL_String path((home.AUFolder() + "/default.qps").c_str());
    WDL_String name;
    double values[kNumParams] = {};
    EXPECT_FALSE(IXMLPreset::LoadPresetFile(&plug, path, name, false));
    EXPECT_FALSE(IXMLPreset::ReadPresetFileValues(&plug, path, values, name));
    // The failed loads leave the parameters as they were.
    EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
  }
}

TEST(Construction, WithoutAnyDataFolderTheInstanceStillWorks)
{
  ScopedDataHome home;
  // The data folder's place is taken by a file: no folder, no settings, no default preset.
  home.WriteFile("TALVO", "HasUI=0\n");
  TALVO plug(MakeTALVOInstanceInfo());
  EXPECT_TRUE(plug.HasUI());
  EXPECT_EQ(ParamValues(plug), DefaultValues(plug));
  EXPECT_STREQ(plug.GetPresetName(0), "Init");
  // Saving fails because the AU folder cannot exist under a plain file.
  EXPECT_FALSE(IXMLPreset::SaveDefaultPreset(&plug, plug.mAUFolder));
}

TEST(Construction, InstancesMadeWithNewAndInPlaceAreDestroyedCleanly)
{
  ScopedDataHome home;
  delete new TALVO(MakeTALVOInstanceInfo());
  // Static aligned storage for placement new, which requires the explicit destructor call below;
  // the storage itself is never freed.
  alignas(TALVO) static unsigned char storage[sizeof(TALVO)];
  TALVO* inPlace = new (storage) TALVO(MakeTALVOInstanceInfo());
  // An extra factory preset makes the destructor handle a list longer than the single "Init"
  // entry.
  inPlace->AddFactoryPreset("Extra", 0);
  inPlace->~TALVO();
}
