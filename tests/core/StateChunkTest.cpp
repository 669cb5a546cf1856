// The saved-state chunk: layout, round trip and the reader's rules for damaged chunks.

#include "tests/core/PresetTestSupport.h"
#include "tests/support/TalvoRig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace iplug;

using namespace talvo_test;

namespace
{
// Reads the 32-bit word at byte pos through GetU32; a failed read, which GetU32 reports as a
// negative result, fails the test and returns 0, so the caller's later checks still run.
uint32_t WordAt(const IStateChunk& chunk, int pos)
{
  uint32_t word = 0;
  EXPECT_GE(chunk.GetU32(word, pos), 0) << "word at " << pos;
  return word;
}

// Records the handler calls that a restore makes, then lets the plug-in handle them.
class RecordingTalvo : public TALVO
{
public:
  RecordingTalvo() : TALVO(MakeTALVOInstanceInfo()) {}
  // Records the index and source of each call before passing it on, so the plug-in's own copies
  // still update as they would without recording.
  void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset) override
  {
    mCalls.emplace_back(paramIdx, source);
    TALVO::OnParamChange(paramIdx, source, sampleOffset);
  }
  // Grows with every handler call, including calls made while the plug-in is built, so each test
  // clears it before the restore it measures.
  std::vector<std::pair<int, EParamChangeSource>> mCalls;
};

class StateChunk : public ::testing::Test
{
protected:
  double Value(int idx) const { return plug->GetParam(idx)->Value(); }

  // Members are constructed in declaration order, so the test data folder is in place before the
  // instance below is constructed.
  ScopedDataHome mHome;
  std::unique_ptr<RecordingTalvo> plug = std::make_unique<RecordingTalvo>();
};
} // namespace

TEST_F(StateChunk, DefaultsRoundTripToTheFullLengthAndChangeNothing)
{
  IStateChunk chunk;
  ASSERT_TRUE(plug->SerializeState(chunk));
  const std::string text = DefaultsDocument();
  const int length = static_cast<int>(text.size());
  // The layout is the RIFF tag and outer size (8 bytes), a version word, two tags, the inner size,
  // the inner version, the text length, the text, and one pad byte if the text length is odd; for
  // example, text of 1001 bytes gives 32 + 1001 + 1 = 1034 bytes.
  ASSERT_EQ(chunk.Size(), 32 + length + length % 2);
  EXPECT_EQ(ChunkBytes(chunk).substr(0, 4), "RIFF");
  // The outer size counts everything after the first eight bytes: 24 header bytes, the text and
  // the pad.
  EXPECT_EQ(WordAt(chunk, 4), static_cast<uint32_t>(24 + length + length % 2));
  EXPECT_EQ(WordAt(chunk, 8), 1u);
  EXPECT_EQ(ChunkBytes(chunk).substr(12, 8), "QPCMQPCS");
  // The inner size counts the inner version and text-length words plus the text, but not the pad
  // byte.
  EXPECT_EQ(WordAt(chunk, 20), static_cast<uint32_t>(8 + length));
  EXPECT_EQ(WordAt(chunk, 24), 1u);
  EXPECT_EQ(WordAt(chunk, 28), static_cast<uint32_t>(length));
  EXPECT_EQ(ChunkBytes(chunk).substr(32, text.size()), text) << "the same text as the preset file";

  const std::vector<double> before = ParamValues(*plug);
  // The reader returns the position just past the chunk; from a start of 0, that is the chunk's
  // size.
  EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
  EXPECT_EQ(ParamValues(*plug), before);
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
}

TEST_F(StateChunk, ChangedValuesRoundTripIntoAnotherInstance)
{
  plug->GetParam(kDimVal)->Set(-33.3);
  plug->GetParam(kXOver2Freq)->Set(1234.5);
  plug->GetParam(kMonitorMode)->Set(3);
  plug->GetParam(kGUIScale)->Set(2.25);
  IStateChunk state;
  // GetState and SetState are the host's route; the other tests call SerializeState and
  // UnserializeState directly.
  ASSERT_TRUE(plug->GetState(state));

  RecordingTalvo other;
  ASSERT_TRUE(other.SetState(state.GetData(), state.Size()));
  EXPECT_EQ(ParamValues(other), ParamValues(*plug));
  // Restoring passes every parameter to the handler, in order, as a preset recall.
  ASSERT_EQ(other.mCalls.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
  {
    EXPECT_EQ(other.mCalls[static_cast<size_t>(i)].first, i);
    EXPECT_EQ(other.mCalls[static_cast<size_t>(i)].second, kSourcePresetRecall);
  }
  // The plug-in's member copies are set by the handler calls, so they match the restored
  // parameters.
  EXPECT_EQ(other.mDimVal, -33.3) << "the copies follow a restored state";
  EXPECT_EQ(other.mMonitorMode, 3);
  EXPECT_EQ(other.mXOverFreq[1], 1234.5);
  IStateChunk again;
  ASSERT_TRUE(other.GetState(again));
  // Saving the restored instance gives the same bytes, so a restore followed by a save re-encodes
  // nothing differently.
  EXPECT_TRUE(again == state) << "byte for byte";
}

TEST_F(StateChunk, OddTextGetsOnePadByteAndEvenTextNone)
{
  // The preset name sets the text's parity.
  for (const char* name : {"Init", "Init!"})
  {
    SCOPED_TRACE(name);
    plug->GetPreset(0)->SetName(name);
    IStateChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    const int length = static_cast<int>(DefaultsDocument(name).size());
    EXPECT_EQ(static_cast<int>(WordAt(chunk, 28)), length);
    EXPECT_EQ(WordAt(chunk, 20), static_cast<uint32_t>(8 + length));
    // Exactly one of the two names gives an odd text length, so each loop run takes a different
    // branch.
    if (length % 2)
    {
      EXPECT_EQ(WordAt(chunk, 4), static_cast<uint32_t>(25 + length));
      ASSERT_EQ(chunk.Size(), 33 + length);
      // The pad byte is zero and comes straight after the text's last byte, which is the newline.
      EXPECT_EQ(chunk.GetData()[32 + length], 0);
      EXPECT_EQ(chunk.GetData()[31 + length], '\n');
    }
    else
    {
      EXPECT_EQ(WordAt(chunk, 4), static_cast<uint32_t>(24 + length));
      EXPECT_EQ(chunk.Size(), 32 + length);
    }
    // The outer size is 24 + length + pad, and length + pad is always even.
    EXPECT_EQ(WordAt(chunk, 4) % 2, 0u) << "the outer size is always even";
    EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
  }
}

TEST_F(StateChunk, ChunkAfterTenBytesStartsThereAndReadsFromThere)
{
  IStateChunk alone;
  ASSERT_TRUE(plug->SerializeState(alone));
  IStateChunk chunk;
  chunk.PutBytes("0123456789", 10);
  ASSERT_TRUE(plug->SerializeState(chunk));
  EXPECT_EQ(ChunkBytes(chunk).substr(10, 4), "RIFF");
  EXPECT_EQ(ChunkBytes(chunk, 10), ChunkBytes(alone)) << "sizes count from the chunk's own start";
  // Read from its own start, the chunk ends 10 bytes later than the stand-alone copy.
  EXPECT_EQ(plug->UnserializeState(chunk, 10), 10 + alone.Size());
  // When no chunk is recognised, the start position is returned unchanged, which here is 0.
  EXPECT_EQ(plug->UnserializeState(chunk, 0), 0) << "no RIFF at 0";
}

TEST_F(StateChunk, ReaderTableForDamagedHeaders)
{
  IStateChunk good;
  plug->GetParam(kDimVal)->Set(-40.0);
  ASSERT_TRUE(plug->SerializeState(good));
  plug->GetParam(kDimVal)->SetToDefault();
  const std::string bytes = ChunkBytes(good);
  // Returns a copy of the good bytes with `with` written over them at pos; the length stays the
  // same.
  auto patched = [&](int pos, const std::string& with)
  {
    std::string b = bytes;
    b.replace(static_cast<size_t>(pos), with.size(), with);
    return b;
  };
  // Encodes w low byte first, which is the order WordAt reads back.
  auto word = [](uint32_t w)
  {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
      s[static_cast<size_t>(i)] = static_cast<char>(w >> (8 * i));
    return s;
  };

  struct Case
  {
    const char* name;
    std::string bytes;
    int startPos;
    int expected;
    // applied means the chunk's Dim Val of -40 reached the parameter.
    bool applied; // Dim Val -40 read
  };
  const int full = good.Size();
  // Per the table: an unrecognised or out-of-range start returns the start; a cut inside a fixed
  // field returns -1; a bad version or tag returns the offset of that field's end or start; text
  // failures return the outer end. An odd outer size of 7 gives 8 + 7 + 1 = 16.
  const Case kCases[] = {
      {"empty chunk", "", 0, 0, false},
      {"negative start", bytes, -4, -4, false},
      {"start past the end", bytes, full, full, false},
      {"fewer than four bytes", "RIF", 0, 0, false},
      {"no RIFF", patched(0, "RIFX"), 0, 0, false},
      {"cut inside the first twelve bytes", bytes.substr(0, 11), 0, -1, false},
      {"other version", patched(8, word(2)), 0, 12, false},
      {"cut before the first tag", bytes.substr(0, 15), 0, 12, false},
      {"other first tag", patched(12, "QPCX"), 0, 12, false},
      {"cut before the second tag", bytes.substr(0, 19), 0, 16, false},
      {"other second tag", patched(16, "XPCS"), 0, 16, false},
      {"cut after 20 bytes", bytes.substr(0, 20), 0, -1, false},
      {"cut after 27 bytes", bytes.substr(0, 27), 0, -1, false},
      {"inner size 0", patched(20, word(0)), 0, 28, false},
      {"other inner version", patched(24, word(3)), 0, 28, false},
      {"sound", bytes, 0, full, true},
      {"odd outer size counts its pad", patched(4, word(7)), 0, 16, true},
      {"outer size is not compared with the chunk", patched(4, word(1000000)), 0, 1000008, true},
      {"inner size is only tested for 0", patched(20, word(5)), 0, full, true},
      {"text cut at 28 bytes", bytes.substr(0, 28), 0, full, false},
      {"text length past the end", patched(28, word(static_cast<uint32_t>(full))), 0, full, false},
      {"text length 0", patched(28, word(0)), 0, full, false},
      {"damaged text", patched(static_cast<int>(bytes.find("</Parameter>")), "</Parametex>"), 0, full, false},
      {"NUL inside the text cuts it", patched(200, std::string(1, '\0')), 0, full, false},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    IStateChunk chunk;
    chunk.PutBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
    // Dim Val is reset before each case, so -40 can only come from this case's read.
    plug->GetParam(kDimVal)->SetToDefault();
    plug->mCalls.clear();
    EXPECT_EQ(plug->UnserializeState(chunk, c.startPos), c.expected);
    EXPECT_EQ(Value(kDimVal), c.applied ? -40.0 : -18.0);
    // The flag starts at the opposite of the expected value, so a reader that never writes it
    // fails the check.
    bool applied = !c.applied;
    EXPECT_EQ(plug->ReadStateChunk(plug.get(), chunk, c.startPos, &applied), c.expected);
    EXPECT_EQ(applied, c.applied) << "the caller can tell whether the state was read";
    // An applied case runs the reader twice (UnserializeState, then ReadStateChunk), so halving
    // the record leaves one run's calls; a refused case stays at 0 either way.
    plug->mCalls.resize(plug->mCalls.size() / 2);
    EXPECT_EQ(plug->mCalls.size(), c.applied ? static_cast<size_t>(kNumParams) : 0u);
  }
}

TEST_F(StateChunk, AbsurdSizesAreRejectedWithoutReadingOutside)
{
  IStateChunk good;
  ASSERT_TRUE(plug->SerializeState(good));
  struct Case
  {
    const char* name;
    int pos;
    uint32_t word;
    int expected;
  };
  const int full = good.Size();
  // The outer end is 8 + outer size + pad: INT_MAX - 9 is even and ends at INT_MAX - 1, while
  // INT_MAX - 8 is odd and its pad would make the end INT_MAX + 1, so the read gives -1.
  const Case kCases[] = {
      // A text length that reaches 2^32 past its own position: wrapped in 32 bits it would point
      // back inside the chunk.
      {"text length wraps in 32 bits", 28, 0xFFFFFFFFu - 31u, full},
      {"largest text length", 28, 0xFFFFFFFFu, full},
      {"text length one past the end", 28, static_cast<uint32_t>(full - 31), full},
      // An outer size whose end lies beyond what an int can hold is a chunk that ends early.
      {"largest outer size", 4, 0xFFFFFFFFu, -1},
      {"outer size beyond INT_MAX", 4, 0x80000000u, -1},
      {"outer size that just fits", 4, static_cast<uint32_t>(INT_MAX - 9), INT_MAX - 1},
      {"odd outer size whose pad byte no longer fits", 4, static_cast<uint32_t>(INT_MAX - 8), -1},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    IStateChunk chunk = good;
    ASSERT_TRUE(chunk.SetU32(c.pos, c.word));
    plug->mCalls.clear();
    EXPECT_EQ(plug->UnserializeState(chunk, 0), c.expected);
    // Outer-size cases may still apply the text, so only the text-length cases are checked for
    // having made no handler call.
    if (c.pos == 28)
    {
      EXPECT_TRUE(plug->mCalls.empty()) << "text refused";
    }
  }
  // Start positions near the top of int: no sum wraps around.
  for (int start : {INT_MAX, INT_MAX - 3, INT_MAX - 11, INT_MIN})
  {
    SCOPED_TRACE(start);
    // Each of these starts, including the negative INT_MIN, comes back unchanged, which means
    // nothing was read.
    EXPECT_EQ(plug->UnserializeState(good, start), start);
  }
  // Reading the text directly from a start position it cannot use returns 0, the refusal value.
  EXPECT_EQ(IXMLParameters::ReadParamsXML(plug.get(), good, INT_MAX - 2), 0);
  EXPECT_EQ(IXMLParameters::ReadParamsXML(plug.get(), good, -1), 0);
}

TEST_F(StateChunk, AnotherMakersOrPlugInsStateChangesNothing)
{
  for (const std::pair<std::string, std::string>& change :
       {std::make_pair(std::string(">Quillmarsh<"), std::string(">Quillmarsi<")),
        std::make_pair(std::string(">TALVO<"), std::string(">TALVA<"))})
  {
    SCOPED_TRACE(change.second);
    // Dim Val is changed to -50 in the text, so any applied value would be visible.
    std::string text = Replace(DefaultsDocument("Foreign"), "\"-18.000000\"", "\"-50.000000\"");
    text = Replace(text, change.first, change.second);
    const IStateChunk chunk = ChunkOf(text);
    plug->mCalls.clear();
    // The whole chunk is consumed, yet neither the values nor the preset name are taken from
    // another maker's or plug-in's document.
    EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
    EXPECT_EQ(Value(kDimVal), -18.0);
    EXPECT_TRUE(plug->mCalls.empty());
    EXPECT_STREQ(plug->GetPresetName(0), "Init");
    // A size of 0 leaves nothing to read, so SetState reports failure.
    EXPECT_FALSE(plug->SetState(chunk.GetData(), 0)) << "nothing to read";
  }
}

TEST_F(StateChunk, PresetNameRenamesSlotZeroToAtMost255Characters)
{
  const std::string longName(300, 'p');
  const IStateChunk chunk = ChunkOf(DefaultsDocument(longName));
  EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
  // A 300-character name is cut to its first 255 characters.
  EXPECT_EQ(std::string(plug->GetPresetName(0)), longName.substr(0, 255));
}

TEST_F(StateChunk, FailureAmongTheValuesKeepsTheNewNameAndTheEarlierValues)
{
  // An element other than Param placed before Output Volume stops the read there: Dim Val, which
  // comes earlier, takes -50, and Output Volume keeps 0 instead of the 6 in the text.
  std::string text = Replace(DefaultsDocument("Half"), "\"-18.000000\"", "\"-50.000000\"");
  text = Replace(text, "<Param name=\"Output Volume\"", "<Other /><Param name=\"Output Volume\"");
  text = Replace(text, "\"Output Volume\" val=\"0.000000\"", "\"Output Volume\" val=\"6.000000\"");
  const IStateChunk chunk = ChunkOf(text);
  // Even though the values are refused part way, the reader still returns the full chunk size.
  EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
  EXPECT_STREQ(plug->GetPresetName(0), "Half");
  EXPECT_EQ(Value(kDimVal), -50.0);
  EXPECT_EQ(Value(kOutputVolume), 0.0);
  // The values set before the failure reach the handler, every parameter as after a whole restore.
  ASSERT_EQ(plug->mCalls.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug->mCalls[static_cast<size_t>(i)], std::make_pair(i, kSourcePresetRecall));
  EXPECT_EQ(plug->mDimVal, -50.0);
}

// A state refused part way (a foreign element among the values, as a damaged or newer file has)
// keeps the values set before the element; the handler hears of every parameter all the same, so
// the copies, the band gains, the crossover order and the editor's scale follow the parameters.
TEST_F(StateChunk, AStateRefusedPartWayStillPassesEveryParameterToTheHandler)
{
  std::string values = DefaultsDocument();
  values = Replace(values, "\"GUI Scale\" val=\"1.000000\"", "\"GUI Scale\" val=\"2.000000\"");
  values = Replace(values, "\"XOver1 Freq.\" val=\"200.000000\"", "\"XOver1 Freq.\" val=\"5000.000000\"");
  values = Replace(values, "\"XOver2 Freq.\" val=\"700.000000\"", "\"XOver2 Freq.\" val=\"6000.000000\"");
  values = Replace(values, "\"LF Solo\" val=\"0.000000\"", "\"LF Solo\" val=\"1.000000\"");
  values = Replace(values, "\"Output Volume\" val=\"0.000000\"", "\"Output Volume\" val=\"12.000000\"");
  // This element is not a Param element, so the reader refuses the text at this point.
  const std::string foreign = "<uaram name=\"Monitor Placement\" val=\"1.000000\" />";

  const IStateChunk chunk = ChunkOf(
      Replace(values, "<Param name=\"Monitor Placement\"", foreign + "<Param name=\"Monitor Placement\""));
  // The text begins at kHeaderSize, after the chunk header; a refusal returns 0.
  EXPECT_EQ(IXMLParameters::ReadParamsXML(plug.get(), chunk, IExtSerializer::kHeaderSize), 0)
      << "still refused";
  ASSERT_EQ(plug->mCalls.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug->mCalls[static_cast<size_t>(i)], std::make_pair(i, kSourcePresetRecall));
  EXPECT_EQ(plug->mOutputVolume, 12.0);
  EXPECT_EQ(plug->mGUIScale, 2.0);
  EXPECT_TRUE(plug->mGUIResizePending) << "the editor follows the scale";
  for (int b = 0; b < kNumBands; ++b)
    EXPECT_EQ(plug->mBandGain[b].load(), b == kBandLF ? 1.0 : 0.0) << b;
  // The expected frequencies are those the handler's crossover ordering gives, not the raw values
  // in the text.
  const double crossovers[kNumXOvers] = {5000.0, 5001.0, 5002.0, 8000.0};
  for (int k = 0; k < kNumXOvers; ++k)
  {
    EXPECT_NEAR(Value(kXOver1Freq + k), crossovers[k], 1e-9) << k;
    EXPECT_NEAR(plug->mXOverFreq[k].load(), crossovers[k], 1e-9) << k;
  }
  EXPECT_EQ(Value(kMonitorPlacement), 0.0) << "nothing after the foreign element";

  // Refused before any value was set: nothing changes and the handler does not run.
  for (const std::string& text :
       {Replace(values, "<Param name=\"GUI Scale\"", foreign + "<Param name=\"GUI Scale\""),
        Replace(values, "<Parameter>", "<Parameter>text first")})
  {
    SCOPED_TRACE(text.substr(0, 400));
    RecordingTalvo fresh;
    EXPECT_EQ(IXMLParameters::ReadParamsXML(&fresh, ChunkOf(text), IExtSerializer::kHeaderSize), 0);
    EXPECT_TRUE(fresh.mCalls.empty());
    // No parameter has left its default.
    EXPECT_EQ(ParamValues(fresh), DefaultValues(fresh));
    EXPECT_EQ(fresh.mGUIScale, 1.0);
  }
}

// What a host hears after restoring such a state: the sound of the values the parameters hold.
TEST_F(StateChunk, AStateRefusedPartWayPlaysWhatItsParametersSay)
{
  std::string text = Replace(DefaultsDocument(), "\"Output Volume\" val=\"0.000000\"",
                             "\"Output Volume\" val=\"12.000000\"");
  text = Replace(text, "\"LMF Solo\" val=\"0.000000\"", "\"LMF Solo\" val=\"1.000000\"");
  text = Replace(text, "<Param name=\"Monitor Placement\"", "<uaram /><Param name=\"Monitor Placement\"");
  const IStateChunk chunk = ChunkOf(text);

  // restored gets the state through SetState, hostSet gets the same two values the way a host sets
  // them, and untouched keeps its defaults.
  TalvoRig restored, hostSet, untouched;
  EXPECT_TRUE(restored.plug->SetState(chunk.GetData(), chunk.Size())) << "the chunk itself is sound";
  EXPECT_EQ(restored.plug->GetParam(kOutputVolume)->Value(), 12.0);
  for (const auto& [idx, value] : {std::pair<int, double>{kOutputVolume, 12.0}, {kLMFSolo, 1.0}})
  {
    hostSet.plug->GetParam(idx)->Set(value);
    hostSet.plug->OnParamChange(idx, kSourceHost, -1);
  }
  bool differs = false;
  for (int block = 0; block < 8; ++block)
  {
    for (TalvoRig* rig : {&restored, &hostSet, &untouched})
    {
      // All three rigs receive the same noise for each block, so their outputs can be compared
      // sample by sample.
      rig->NoiseIn(static_cast<uint32_t>(block));
      rig->Run();
    }
    for (int c = 0; c < 2; ++c)
    {
      ASSERT_EQ(restored.out[c], hostSet.out[c]) << "block " << block << ", channel " << c;
      differs = differs || restored.out[c] != untouched.out[c];
    }
  }
  // At least one sample must differ from the untouched rig; otherwise the equality above would
  // prove nothing.
  EXPECT_TRUE(differs) << "the restored values are heard";
}

TEST_F(StateChunk, StateTextIsReadAsEncoded)
{
  // A state holding the "Processing Mode" at 7.4 sets its maximum, and a document in UTF-8 with a
  // byte-order mark is read as such.
  std::string text = Replace(DefaultsDocument("Gr\xc3\xbcn"), "\"Processing Mode\" val=\"0.000000\"",
                             "\"Processing Mode\" val=\"7.4\"");
  const IStateChunk chunk = ChunkOf("\xef\xbb\xbf" + text);
  EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
  EXPECT_EQ(Value(kProcessingMode), 5.0);
  // The name keeps its UTF-8 bytes after the byte-order mark is skipped.
  EXPECT_STREQ(plug->GetPresetName(0), "Gr\xc3\xbcn");
}

TEST_F(StateChunk, HostRestoreOfADamagedStateIsAFailure)
{
  IStateChunk good;
  ASSERT_TRUE(plug->GetState(good));
  // SetState fails both when the reader returns -1 and when it recognises no chunk at all.
  EXPECT_FALSE(plug->SetState(good.GetData(), 20)) << "cut after 20 bytes: -1";
  EXPECT_FALSE(plug->SetState(reinterpret_cast<const uint8_t*>("JUNKJUNK"), 8));
  EXPECT_TRUE(plug->SetState(good.GetData(), good.Size()));
}
