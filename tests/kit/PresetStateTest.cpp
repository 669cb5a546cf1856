// The kit's state layer: the byte chunk, preset slots, the host's state calls and the editor-view
// question.

#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace iplug;

namespace
{
// Two parameters and nPresets slots, with chunk state switched on.
IPlugConfig MakeConfig(int nPresets)
{
  IPlugConfig c = talvo_test::KitConfig(2, nPresets);
  c.plugDoesChunks = true;
  return c;
}

// Serialises one tag byte per call and answers every unserialise with a chosen result, so the
// callers' handling of each result can be seen.
class ScriptedPlug : public IPlugAU
{
public:
  // Defaults to one preset slot; tests that move between slots ask for more.
  explicit ScriptedPlug(int nPresets = 1) : IPlugAU(IPlugInstanceInfo(), MakeConfig(nPresets)) {}

  // On failure 7 bytes are still written before returning false, so any caller that hands the
  // chunk on must discard them.
  bool SerializeState(IStateChunk& chunk) const override
  {
    if (!mSerializeOk)
    {
      chunk.PutBytes("partial", 7);
      return false;
    }
    const uint8_t tag = mTag;
    return chunk.PutBytes(&tag, 1) > 0;
  }
  // Records the whole chunk and the start position on every call, then returns the scripted result
  // without reading anything.
  int UnserializeState(const IStateChunk& chunk, int startPos) override
  {
    mSeen.push_back(
        std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size())));
    mSeenStart = startPos;
    return mUnserializeResult;
  }
  void OnRestoreState() override { ++mRestoreCalls; }

  // One byte per serialisation, so the preset and state tests can tell which serialisation
  // produced a chunk.
  uint8_t mTag = 'a';
  bool mSerializeOk = true;
  int mUnserializeResult = 1;
  // -99 is never passed by the kit, so 0 here proves a call came with start 0.
  int mSeenStart = -99;
  int mRestoreCalls = 0;
  std::vector<std::string> mSeen;
};

std::string Bytes(const IStateChunk& chunk)
{
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}
} // namespace

TEST(StateChunk, WordsAreLittleEndianWhateverTheMachine)
{
  IStateChunk chunk;
  // PutU32 returns the chunk's new size: 4 after the first word, 8 after the second.
  EXPECT_EQ(chunk.PutU32(0x11223344u), 4);
  EXPECT_EQ(chunk.PutU32(0xFFFFFFFEu), 8);
  const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(chunk.Size(), 8);
  EXPECT_EQ(Bytes(chunk), std::string(reinterpret_cast<const char*>(expected), 8));

  uint32_t word = 0;
  EXPECT_EQ(chunk.GetU32(word, 4), 8);
  EXPECT_EQ(word, 0xFFFFFFFEu);
  // From position 1 the bytes are 33 22 11 FE, read low byte first as 0xFE112233; the returned
  // position is 1 + 4 = 5.
  EXPECT_EQ(chunk.GetU32(word, 1), 5);
  EXPECT_EQ(word, 0xFE112233u);
}

TEST(StateChunk, ReadsAndPatchesOutsideTheBytesChangeNothing)
{
  IStateChunk chunk;
  chunk.PutBytes("0123456789", 10);
  struct Case
  {
    int pos;
    bool inside;
  };
  // A 4-byte word fits at 0 through 6 of the 10 bytes; 7 would need byte 10. The INT_MAX cases
  // check that pos + 4 overflowing is still refused, and the negative ones that starts below zero
  // are.
  const Case kCases[] = {{0, true},   {6, true},        {7, false},           {10, false},
                         {-1, false}, {INT_MAX, false}, {INT_MAX - 3, false}, {INT_MIN, false}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.pos);
    uint32_t word = 0xABCDEFu;
    EXPECT_EQ(chunk.GetU32(word, c.pos), c.inside ? c.pos + 4 : -1);
    if (!c.inside)
    {
      EXPECT_EQ(word, 0xABCDEFu);
    }
    // Patched on a copy so a refused SetU32 can be compared byte for byte with the untouched
    // original.
    IStateChunk patched = chunk;
    EXPECT_EQ(patched.SetU32(c.pos, 0x41414141u), c.inside);
    if (c.inside)
    {
      EXPECT_EQ(Bytes(patched).substr(static_cast<size_t>(c.pos), 4), "AAAA");
    }
    else
    {
      EXPECT_EQ(patched, chunk);
    }
  }
  char byte = 'x';
  EXPECT_EQ(chunk.GetBytes(&byte, 0, 10), 10) << "an empty read at the end is inside";
  // A negative length is refused however little it asks for.
  EXPECT_EQ(chunk.GetBytes(&byte, -1, 0), -1);
  volatile int hugeSize = INT_MAX; // hidden from the optimiser, which would warn about the copy
  EXPECT_EQ(chunk.GetBytes(&byte, hugeSize, 5), -1);
  // Six bytes at 5 would end at 11, past the 10-byte chunk, so nothing is written; at 4 they end
  // exactly at 10 and overwrite the tail.
  EXPECT_FALSE(chunk.SetBytes(5, "abcdef", 6));
  EXPECT_TRUE(chunk.SetBytes(4, "abcdef", 6));
  EXPECT_EQ(Bytes(chunk), "0123abcdef");
}

TEST(StateChunk, CopiesAreIndependentAndClearEmpties)
{
  IStateChunk a;
  a.PutBytes("abc", 3);
  // The copy owns its own bytes: appending to b leaves a as it was.
  IStateChunk b = a;
  b.PutBytes("d", 1);
  EXPECT_EQ(Bytes(a), "abc");
  EXPECT_EQ(Bytes(b), "abcd");
  EXPECT_NE(a, b);
  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Size(), 0);
  // After Clear the next append starts again at 0, returning size 1.
  EXPECT_EQ(b.PutBytes("x", 1), 1);
}

TEST(Preset, StartsEmptyAndKeepsAtMost255CharactersOfAName)
{
  IPreset preset;
  EXPECT_FALSE(preset.mInitialized);
  EXPECT_STREQ(preset.mName, "empty");
  EXPECT_TRUE(preset.mChunk.IsEmpty());

  const std::string longName(300, 'n');
  // A 300-character name keeps its first 255 characters.
  preset.SetName(longName.c_str());
  EXPECT_EQ(std::string(preset.mName), longName.substr(0, 255));
  // A null name leaves an empty name rather than the "empty" default.
  preset.SetName(nullptr);
  EXPECT_STREQ(preset.mName, "");
  preset.SetName("Init");
  EXPECT_STREQ(preset.mName, "Init");
}

TEST(PresetSlots, ModifyCurrentPresetReplacesSlotZerosChunkAndRenamesOnlyWithAName)
{
  ScriptedPlug plug(2);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  // The current slot is 0 from the start, so the serialised chunk and the name land there.
  plug.ModifyCurrentPreset("First");
  EXPECT_EQ(Bytes(plug.GetPreset(0)->mChunk), "a");
  EXPECT_STREQ(plug.GetPresetName(0), "First");
  plug.mTag = 'b';
  plug.ModifyCurrentPreset("");
  plug.ModifyCurrentPreset(nullptr);
  // The second and third calls both serialised 'b'; because the chunk is cleared first it holds
  // "b", not "ab" or "bb".
  EXPECT_EQ(Bytes(plug.GetPreset(0)->mChunk), "b") << "emptied before each serialisation";
  // An empty or null name leaves the earlier name in place.
  EXPECT_STREQ(plug.GetPresetName(0), "First");
  EXPECT_TRUE(plug.GetPreset(1)->mChunk.IsEmpty());
  EXPECT_STREQ(plug.GetPresetName(1), "empty");
  // Out-of-range slot indices give an empty name.
  EXPECT_STREQ(plug.GetPresetName(2), "");
  EXPECT_STREQ(plug.GetPresetName(-1), "");
}

TEST(PresetSlots, RestoreFailsForResultsBelowOne)
{
  struct Case
  {
    int result;
    bool restored;
  };
  // UnserializeState returns a position on success and -1 or 0 otherwise; anything of 1 or more
  // counts as restored.
  const Case kCases[] = {{-1, false}, {0, false}, {1, true}, {40, true}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.result);
    ScriptedPlug plug(2);
    plug.GetPreset(1)->mChunk.PutBytes("slot1", 5);
    plug.mUnserializeResult = c.result;
    EXPECT_EQ(plug.RestorePreset(1), c.restored);
    ASSERT_EQ(plug.mSeen.size(), 1u);
    EXPECT_EQ(plug.mSeen[0], "slot1");
    // The slot's chunk is read from its start, whatever the result.
    EXPECT_EQ(plug.mSeenStart, 0);
    // The current slot moves to 1 only when the restore succeeds.
    EXPECT_EQ(plug.GetCurrentPresetIdx(), c.restored ? 1 : 0);
  }
  ScriptedPlug plug(1);
  // With one slot, indices 1 and -1 are out of range and no unserialise call happens.
  EXPECT_FALSE(plug.RestorePreset(1));
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_TRUE(plug.mSeen.empty());
}

TEST(PresetSlots, PruneDropsEveryUninitialisedSlot)
{
  ScriptedPlug plug(4);
  plug.GetPreset(1)->mInitialized = true;
  plug.GetPreset(1)->SetName("kept");
  plug.GetPreset(3)->mInitialized = true;
  // Slots 0 and 2 are dropped and the survivors keep their order, so "kept" moves from slot 1 to
  // slot 0.
  plug.PruneUninitializedPresets();
  ASSERT_EQ(plug.NPresets(), 2);
  EXPECT_STREQ(plug.GetPresetName(0), "kept");
  EXPECT_TRUE(plug.GetPreset(1)->mInitialized);

  ScriptedPlug none(2);
  none.PruneUninitializedPresets();
  EXPECT_EQ(none.NPresets(), 0);
  // With zero slots there is no current slot, so the call must change nothing.
  none.ModifyCurrentPreset("x"); // no slot left: nothing to do, nothing to crash on
  EXPECT_STREQ(none.GetPresetName(0), "");
}

TEST(HostState, GetStateHandsOverAFreshSerialisationOrNothing)
{
  ScriptedPlug plug;
  IStateChunk state;
  state.PutBytes("old", 3);
  EXPECT_TRUE(plug.GetState(state));
  // The "old" bytes are gone: the chunk is emptied before serialising.
  EXPECT_EQ(Bytes(state), "a");

  plug.mSerializeOk = false;
  EXPECT_FALSE(plug.GetState(state));
  // The 7 bytes written by the failing serialisation are cleared before returning false.
  EXPECT_TRUE(state.IsEmpty()) << "no partial state reaches the host";
}

TEST(HostState, SetStateCountsResultsBelowOneAsFailure)
{
  struct Case
  {
    int result;
    bool restored;
  };
  const Case kCases[] = {{-1, false}, {0, false}, {1, true}, {9, true}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.result);
    ScriptedPlug plug;
    plug.mUnserializeResult = c.result;
    const uint8_t data[] = {'s', 't', 'a', 't', 'e'};
    // The host's bytes are wrapped in a chunk and unserialised from position 0.
    EXPECT_EQ(plug.SetState(data, 5), c.restored);
    ASSERT_EQ(plug.mSeen.size(), 1u);
    EXPECT_EQ(plug.mSeen[0], "state");
    EXPECT_EQ(plug.mSeenStart, 0);
    // OnRestoreState runs only after a successful restore.
    EXPECT_EQ(plug.mRestoreCalls, c.restored ? 1 : 0);
  }
}

TEST(HostState, SetStateWithoutBytesUnserialisesAnEmptyChunk)
{
  ScriptedPlug plug;
  plug.mUnserializeResult = 0;
  // A null pointer with a length, and a real pointer with length 0, both become an empty chunk
  // that is still passed to UnserializeState.
  EXPECT_FALSE(plug.SetState(nullptr, 10));
  EXPECT_FALSE(plug.SetState(reinterpret_cast<const uint8_t*>("x"), 0));
  ASSERT_EQ(plug.mSeen.size(), 2u);
  EXPECT_EQ(plug.mSeen[0], "");
  EXPECT_EQ(plug.mSeen[1], "");
  EXPECT_EQ(plug.mRestoreCalls, 0);
}

TEST(HostState, ViewClassPropertyDoesNotExistWithoutAnEditor)
{
  IPlugInstanceInfo info;
  info.mCocoaViewFactoryClassName.Set("Plug_View");
  IPlugAU plug(info, MakeConfig(1));
  WDL_String name("unchanged");
  // With an editor the call returns the view factory class name from the instance info.
  ASSERT_TRUE(plug.GetViewClassInfo(name));
  EXPECT_STREQ(name.Get(), "Plug_View");
  plug.SetHasUI(false);
  name.Set("unchanged");
  // Without an editor it returns false and leaves the caller's string alone.
  EXPECT_FALSE(plug.GetViewClassInfo(name));
  EXPECT_STREQ(name.Get(), "unchanged");
}
