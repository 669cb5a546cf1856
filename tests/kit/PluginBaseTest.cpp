/*
 * Tests for the plugin base as seen through IPlugAU, built from a shared test configuration with
 * three parameters and two preset slots. Identity, version and editor-size getters must echo that
 * configuration, while parameter and preset lookups return nullptr outside their ranges. The host
 * is identified by matching a name against search words, and parameter state serialised by one
 * instance restores into another. Overridden callbacks are reached from the kit's own entry points
 * (parameter reset, timer tick), and raw IStateChunk reads must fail without writing anything when
 * they would pass the end.
 */
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace iplug;

namespace
{
IPlugConfig MakeConfig()
{
  IPlugConfig c = talvo_test::KitConfig(3, 2);
  // Major, minor and patch packed into one int: 2, 7, 7 gives 0x020707, and the decimal form
  // GetPluginVersion(true) reports is 20707.
  c.vendorVersion = (2 << 16) | (7 << 8) | 7;
  c.uniqueID = MakeFourCC("QM13");
  c.mfrID = MakeFourCC("QMSH");
  c.plugDoesChunks = true;
  c.plugWidth = 548;
  c.plugHeight = 520;
  c.bundleID = "com.maker.plug";
  return c;
}

// Records the parameter-change calls the kit makes.
class RecordingPlug : public IPlugAU
{
public:
  RecordingPlug() : IPlugAU(IPlugInstanceInfo(), MakeConfig()) {}
  // Each call is recorded in arrival order, so the reset test can check both indices and source.
  void OnParamChange(int paramIdx, EParamChangeSource source, int) override
  {
    mCalls.emplace_back(paramIdx, source);
  }
  std::vector<std::pair<int, EParamChangeSource>> mCalls;
};
} // namespace

TEST(PluginBase, IdentityComesFromTheConfiguration)
{
  IPlugAU plug(IPlugInstanceInfo(), MakeConfig());
  // The plugin, product and maker names come from the shared test configuration, not from
  // MakeConfig.
  EXPECT_STREQ(plug.GetPluginName(), "Plug");
  EXPECT_STREQ(plug.GetProductName(), "Product");
  EXPECT_STREQ(plug.GetMfrName(), "Maker");
  EXPECT_STREQ(plug.GetBundleID(), "com.maker.plug");
  EXPECT_EQ(plug.GetUniqueID(), 0x514D3133); // 'Q' 'M' '1' '3'
  EXPECT_EQ(plug.GetMfrID(), 0x514D5348);
  EXPECT_EQ(plug.GetPluginVersion(false), 0x020707);
  EXPECT_EQ(plug.GetPluginVersion(true), 20707);
  WDL_String version;
  plug.GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "v2.7.7");
  EXPECT_EQ(plug.GetAPI(), kAPIAU);
  EXPECT_STREQ(plug.GetAPIString(), "AU");
  EXPECT_STREQ(plug.GetArchStr(), "x64");
  EXPECT_TRUE(plug.DoesStateChunks());
  EXPECT_EQ(plug.GetEditorWidth(), 548);
  EXPECT_EQ(plug.GetEditorHeight(), 520);
  EXPECT_EQ(plug.GetUI(), nullptr);
  // HasUI starts true from the configuration even though no UI object exists yet; SetHasUI alone
  // changes it.
  EXPECT_TRUE(plug.HasUI());
  plug.SetHasUI(false);
  EXPECT_FALSE(plug.HasUI());
}

TEST(PluginBase, OwnsItsParametersAndPresetSlots)
{
  IPlugAU plug(IPlugInstanceInfo(), MakeConfig());
  EXPECT_EQ(plug.NParams(), 3);
  EXPECT_NE(plug.GetParam(2), nullptr);
  // Indices one past the end and below zero both return nullptr rather than failing.
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  ASSERT_EQ(plug.NPresets(), 2);
  // A fresh slot is named "empty", is not initialised and holds an empty chunk.
  EXPECT_STREQ(plug.GetPreset(0)->mName, "empty");
  EXPECT_FALSE(plug.GetPreset(1)->mInitialized);
  EXPECT_EQ(plug.GetPreset(1)->mChunk.Size(), 0);
  EXPECT_EQ(plug.GetPreset(2), nullptr);
}

TEST(PluginBase, HostIsUninitialisedUntilIdentified)
{
  IPlugAU plug(IPlugInstanceInfo(), MakeConfig());
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  // Before SetHost the host reads as kHostUninit; a name with no match gives kHostUnknown instead,
  // so "not yet told" and "told but not recognised" stay apart.
  plug.SetHost("Pro Tools", 12);
  EXPECT_EQ(plug.GetHost(), kHostProTools);
  EXPECT_EQ(plug.GetHostVersion(), 12);
  plug.SetHost("Some New DAW", 1);
  EXPECT_EQ(plug.GetHost(), kHostUnknown);
}

TEST(PluginBase, LookUpHostMatchesLowerCasedSearchWords)
{
  struct Case
  {
    const char* name;
    int host;
  };
  // Names cover case differences, missing spaces and trailing version numbers; "WaveLab Elements
  // 11" must give its own entry, not the one for "Element" that its name also contains.
  const Case kCases[] = {
      {"REAPER64", 1},
      {"Reaper", 1},
      {"Pro Tools", 2},
      {"ProTools", 2},
      {"Fruity Loops", 7},
      {"FL Studio 21", 7},
      {"Logic Pro X", 21},
      {"GarageBand", 22},
      {"PreSonus Studio One", 26},
      {"Studio One", 26},
      {"Waveform 12", 38},
      {"SADiE 6", 45},
      {"Ableton Live 11", 9},
      {"WaveLab Elements 11", 32},
      {"WaveLab Pro", 31},
      {"Element", 51},
      {"Bitwig Studio", 34},
      {"Cubase 12", 3},
      {"iZotope VST3 Host", 60},
      {"Unknown Host", 0},
      {"", 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IPluginBase::LookUpHost(c.name), c.host);
  }
  // A null name is answered as unknown rather than dereferenced.
  EXPECT_EQ(IPluginBase::LookUpHost(nullptr), kHostUnknown);
}

TEST(PluginBase, DefaultStateRoundTripsEveryParameter)
{
  IPlugAU a(IPlugInstanceInfo(), MakeConfig());
  IPlugAU b(IPlugInstanceInfo(), MakeConfig());
  for (IPlugAU* p : {&a, &b})
    for (int i = 0; i < 3; ++i)
      p->GetParam(i)->InitDouble("P", 0.0, -10.0, 10.0, 0.01);
  a.GetParam(0)->Set(1.25);
  a.GetParam(2)->Set(-3.5);
  IStateChunk chunk;
  // A 3-byte header goes first, so the restore starts at position 3 and must return the end of the
  // chunk.
  chunk.PutBytes("hdr", 3);
  ASSERT_TRUE(a.SerializeState(chunk));
  EXPECT_EQ(b.UnserializeState(chunk, 3), chunk.Size());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(b.GetParam(i)->Value(), a.GetParam(i)->Value()) << i;

  IStateChunk shortChunk;
  // Only 12 bytes of the parameter data are kept, too few for all three parameters, so the restore
  // reports -1 instead of a position.
  shortChunk.PutBytes(chunk.GetData() + 3, 12);
  EXPECT_EQ(b.UnserializeState(shortChunk, 0), -1);
}

TEST(PluginBase, ParamResetCallsTheHandlerForEveryIndexInOrder)
{
  RecordingPlug plug;
  // OnParamReset calls OnParamChange once for each parameter, indices 0 to 2 in order, passing the
  // given source through.
  plug.OnParamReset(kSourceReset);
  ASSERT_EQ(plug.mCalls.size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(plug.mCalls[static_cast<size_t>(i)].first, i);
    EXPECT_EQ(plug.mCalls[static_cast<size_t>(i)].second, kSourceReset);
  }
}

TEST(PluginBase, TimerTickReachesOnIdle)
{
  struct IdlePlug : IPlugAU
  {
    IdlePlug() : IPlugAU(IPlugInstanceInfo(), MakeConfig()) {}
    void OnIdle() override { ++mTicks; }
    int mTicks = 0;
  } plug;
  // Each tick reaches OnIdle once, so two ticks count two.
  plug.OnTimerTick();
  plug.OnTimerTick();
  EXPECT_EQ(plug.mTicks, 2);
}

TEST(StateChunk, ReadsPastTheEndFailWithoutTouchingTheTarget)
{
  IStateChunk chunk;
  const int word = 0x12345678;
  EXPECT_EQ(chunk.PutBytes(&word, 4), 4);
  int read = 0;
  // GetBytes returns the position just past what it read: 0 + 4 = 4.
  EXPECT_EQ(chunk.GetBytes(&read, 4, 0), 4);
  EXPECT_EQ(read, word);
  read = 7;
  // From position 1 a 4-byte read would end at 5, past the 4-byte chunk; from -1 the start is
  // outside; both return -1 and leave the target at 7.
  EXPECT_EQ(chunk.GetBytes(&read, 4, 1), -1);
  EXPECT_EQ(chunk.GetBytes(&read, 4, -1), -1);
  EXPECT_EQ(read, 7);
}
