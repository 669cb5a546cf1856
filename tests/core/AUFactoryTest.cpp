// The component entry points: the factory's block, the selector lookup, open and close through the
// block, and the Component Manager route.

#include "core/AUFactory.h"
#include "kit/IGraphics.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/ComponentRequest.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using iplug::IPlugAUMethods;

namespace
{
// Copies 8 bytes at offset, so an unaligned offset needs no typed cast. The word is in the
// machine's byte order.
uint64_t WordAt(const void* block, size_t offset)
{
  uint64_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(block) + offset, sizeof(word));
  return word;
}

// Turns a function pointer into the same 64-bit word the factory block stores, so the two compare
// directly.
template <typename F> uint64_t Address(F f)
{
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f));
}

// The object sits inside the block at kTalvoInstanceStorageOffset, not at its start, so tests
// reach it by that offset.
TALVO* PlugOf(void* block)
{
  return reinterpret_cast<TALVO*>(static_cast<uint8_t*>(block) + kTalvoInstanceStorageOffset);
}
} // namespace

TEST(AUFactory, LookupGivesTheKitHandlerOfEachTableSelectorAndNullForEveryOther)
{
  struct Case
  {
    int selector;
    TalvoMethod handler;
  };
  // The table's selectors have gaps at 8, 12 and 13. The null rows check those gaps and values
  // below, just above and far beyond the range, including 257 and 258.
  const Case kCases[] = {
      {1, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Initialize)},
      {2, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Uninitialize)},
      {3, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetPropertyInfo)},
      {4, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetProperty)},
      {5, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::SetProperty)},
      {6, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetParameter)},
      {7, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::SetParameter)},
      {9, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Reset)},
      {10, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::AddPropertyListener)},
      {11, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemovePropertyListener)},
      {14, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Render)},
      {15, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::AddRenderNotify)},
      {16, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemoveRenderNotify)},
      {17, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::ScheduleParameters)},
      {18, reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemovePropertyListenerWithUserData)},
      {0, nullptr},
      {8, nullptr},
      {12, nullptr},
      {13, nullptr},
      {19, nullptr},
      {-1, nullptr},
      {257, nullptr}, // music-device MIDI event
      {258, nullptr},
      {0x7fff, nullptr},
  };
  for (const Case& c : kCases)
  {
    // Tags any failure with its selector, so a failing row is named in the output.
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(AUFactory::Lookup(c.selector), c.handler);
  }
}

TEST(AUFactory, FactoryBlockHoldsTheInterfaceThenTheConstructAndDestructWords)
{
  void* block = TALVO_Factory(nullptr);
  ASSERT_NE(block, nullptr);
  struct Case
  {
    size_t offset;
    uint64_t word;
  };
  // Eight 8-byte words: Open, Close and Lookup, then a zero word, then Construct and Destruct,
  // then two zero words.
  const Case kCases[] = {
      {0, Address(&AUFactory::Open)},
      {8, Address(&AUFactory::Close)},
      {16, Address(&AUFactory::Lookup)},
      {24, 0},
      {32, Address(&AUFactory::Construct)},
      {40, Address(&AUFactory::Destruct)},
      {48, 0},
      {56, 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(WordAt(block, c.offset), c.word);
  }
  // The host's view of the same words.
  const TalvoPlugInInterface* iface = static_cast<const TalvoPlugInInterface*>(block);
  // Calls through the block's Lookup word as a host would, and expects the kit's Render handler
  // back.
  EXPECT_EQ(iface->Lookup(kTalvoRenderSelect), reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Render));
  // The block is exactly the storage offset plus one TALVO, so nothing follows the object.
  EXPECT_EQ(sizeof(AUFactoryBlock), kTalvoInstanceStorageOffset + sizeof(TALVO));
  std::free(block); // never opened: the storage holds no object
}

TEST(AUFactory, OpenConstructsInTheStorageAndHandsTheKitTheHostsHandle)
{
  AUTestClient au(&TALVO_Factory);
  ASSERT_EQ(au.Open(), kTalvoNoErr);
  TALVO* plug = PlugOf(au.Self());
  // The handlers reach the object through its kit base at the start of the storage.
  EXPECT_EQ(static_cast<void*>(static_cast<iplug::IPlugAU*>(plug)), static_cast<void*>(plug));
  // The plug's wrapper reports the handle the test client passed to Open.
  EXPECT_EQ(plug->AUWrapper().GetComponentInstance(), au.Handle());
  EXPECT_EQ(plug->NParams(), kNumParams);
  EXPECT_EQ(au.Close(), kTalvoNoErr);
}

TEST(AUFactory, OpenLeavesExactlySlotZeroHoldingInit)
{
  talvo_test::ScopedDataHome home; // no default preset file
  AUTestClient au(&TALVO_Factory);
  ASSERT_EQ(au.Open(), kTalvoNoErr);
  TALVO* plug = PlugOf(au.Self());
  // With no preset file to load, Open leaves one slot, filled, named Init and current.
  ASSERT_EQ(plug->NPresets(), 1);
  EXPECT_TRUE(plug->GetPreset(0)->mInitialized);
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
}

namespace
{
// Reset just before Close in its test, so only destructions during Close are counted.
int gDestroyed = 0;

// A TALVO that counts its destructions; the same size, so it fits the block's storage.
struct CountedTALVO : TALVO
{
  using TALVO::TALVO;
  ~CountedTALVO() override { ++gDestroyed; }
};
// Placing the subclass in storage sized for TALVO needs equal sizes; adding a member to
// CountedTALVO fails to compile instead of overrunning the block.
static_assert(sizeof(CountedTALVO) == sizeof(TALVO), "fits the storage");

// Has the signature of the block's construct word. It ignores the component instance and builds a
// CountedTALVO in the given memory.
TALVO* ConstructCounted(void* memory, TalvoComponentInstance)
{
  return new (memory) CountedTALVO(MakeTALVOInstanceInfo());
}
} // namespace

TEST(AUFactory, CloseRunsTheDestructorOnceThroughTheBlocksDestructWord)
{
  void* block = TALVO_Factory(nullptr);
  ASSERT_NE(block, nullptr);
  // Replacing the construct word before Open makes the stored object a CountedTALVO. Close can
  // then only reach its counting destructor through the virtual call made by the destruct word.
  static_cast<AUFactoryBlock*>(block)->construct = &ConstructCounted;
  TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
  ASSERT_EQ(iface->Open(block, nullptr), kTalvoNoErr);
  gDestroyed = 0;
  EXPECT_EQ(iface->Close(block), kTalvoNoErr);
  EXPECT_EQ(gDestroyed, 1);
}

TEST(AUFactory, MakePlugConstructsInGivenMemoryOrWithNew)
{
  // Static storage, so the object made here is ended with AUFactory::Destruct rather than delete.
  alignas(alignof(std::max_align_t)) static unsigned char memory[sizeof(TALVO)];
  // Given memory, MakePlug builds in place and returns that same address. Given null, it allocates
  // with new, and the caller deletes.
  TALVO* inPlace = MakePlug(memory);
  EXPECT_EQ(static_cast<void*>(inPlace), static_cast<void*>(memory));
  EXPECT_EQ(inPlace->GetPluginName(), std::string("TALVO"));
  AUFactory::Destruct(memory);

  TALVO* made = MakePlug(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetViewFactoryClassName(), std::string("TALVO_View"));
  delete made;
}

namespace
{
// What the editor's pieces were asked, by which instance.
struct PieceCalls
{
  std::vector<const TALVO*> layouts;
  std::vector<const TALVO*> keys;
  std::vector<int> lookups;
};
PieceCalls gPieceCalls;

void RecordLayout(TALVO& plug, iplug::IGraphics*)
{
  gPieceCalls.layouts.push_back(&plug);
}
bool RecordKey(TALVO& plug, const iplug::IKeyPress&, bool)
{
  gPieceCalls.keys.push_back(&plug);
  return true;
}
bool RecordLookup(const iplug::IGraphics&, int controlTag)
{
  gPieceCalls.lookups.push_back(controlTag);
  return false;
}

// Opens plug's editor, presses a key and changes LMF solo from the editor: what each piece heard.
PieceCalls AskThePieces(TALVO& plug, bool& keyTaken, int& nControls)
{
  // Cleared first, so each call returns only what happened for this plug.
  gPieceCalls = PieceCalls();
  iplug::IGraphics* ui = plug.OpenEditor();
  // -1 marks that no editor was opened.
  nControls = ui ? ui->NControls() : -1;
  keyTaken = plug.HandleKeyShortcut(iplug::IKeyPress("q", 0), false);
  // The value is set, then reported as a change coming from the UI. That report is what the test
  // expects to look up the LMF solo control by its tag.
  plug.GetParam(kLMFSolo)->Set(1.0);
  plug.OnParamChange(kLMFSolo, iplug::kSourceUI, -1);
  plug.CloseEditor();
  return gPieceCalls;
}
} // namespace

TEST(AUFactory, EveryInstanceMadeGetsTheEditorPiecesLastSetAndNoneBefore)
{
  bool keyTaken = true;
  int nControls = -1;
  {
    SCOPED_TRACE("none set");
    // With no pieces set, the plug still builds an editor, with zero controls, and leaves the key
    // unhandled.
    std::unique_ptr<TALVO> plug(MakePlug(nullptr));
    const PieceCalls calls = AskThePieces(*plug, keyTaken, nControls);
    EXPECT_FALSE(keyTaken) << "no shortcut piece: the key goes unhandled";
    EXPECT_EQ(nControls, 0) << "no layout piece: an editor without controls";
    EXPECT_TRUE(calls.layouts.empty() && calls.keys.empty() && calls.lookups.empty());
  }

  TALVOEditorPieces pieces;
  pieces.mLayout = &RecordLayout;
  pieces.mKeyShortcut = &RecordKey;
  pieces.mShiftClickOn = &RecordLookup;
  // Pieces are global: once set, they apply to every plug made afterwards, which is why the test
  // clears them at its end.
  SetPlugEditorPieces(pieces);
  const auto expectAllThree = [&](TALVO& plug)
  {
    const PieceCalls calls = AskThePieces(plug, keyTaken, nControls);
    EXPECT_EQ(calls.layouts, std::vector<const TALVO*>{&plug});
    EXPECT_EQ(calls.keys, std::vector<const TALVO*>{&plug});
    EXPECT_TRUE(keyTaken);
    EXPECT_EQ(calls.lookups, std::vector<int>{kCtrlTagLMFSolo}) << "the switch is looked up by its tag";
  };
  {
    SCOPED_TRACE("MakePlug with new");
    std::unique_ptr<TALVO> plug(MakePlug(nullptr));
    expectAllThree(*plug);
  }
  {
    SCOPED_TRACE("MakePlug in place");
    alignas(alignof(std::max_align_t)) static unsigned char memory[sizeof(TALVO)];
    // The plug is built in static memory, so it is ended through AUFactory::Destruct.
    expectAllThree(*MakePlug(memory));
    AUFactory::Destruct(memory);
  }
  {
    SCOPED_TRACE("the factory");
    void* block = TALVO_Factory(nullptr);
    ASSERT_NE(block, nullptr);
    TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
    ASSERT_EQ(iface->Open(block, nullptr), kTalvoNoErr);
    // The factory route builds the plug in the block's storage, so it is found by the storage
    // offset.
    expectAllThree(*PlugOf(block));
    EXPECT_EQ(iface->Close(block), kTalvoNoErr);
  }
  {
    SCOPED_TRACE("the Component Manager entry");
    void* instance = nullptr;
    TalvoComponentParameters open =
        talvo_test::Request(kTalvoComponentOpenSelect, talvo_test::Word(&instance));
    // The open request carries the address of instance, and the entry writes the new object there.
    ASSERT_EQ(TALVO_Entry(&open, &instance), kTalvoNoErr);
    // Cleared after open, so only the open-view request is counted: it must lay the editor out
    // once.
    gPieceCalls = PieceCalls();
    uint32_t w = 0, h = 0;
    TalvoComponentParameters openView =
        talvo_test::Request(kTalvoOpenViewSelect, 0, talvo_test::Word(&w), talvo_test::Word(&h));
    ASSERT_EQ(TALVO_Entry(&openView, instance), kTalvoNoErr);
    EXPECT_EQ(gPieceCalls.layouts.size(), 1u) << "the view is laid out by the piece";
    TalvoComponentParameters close = talvo_test::Request(kTalvoComponentCloseSelect);
    EXPECT_EQ(TALVO_Entry(&close, instance), kTalvoNoErr);
  }
  // Clears the pieces, so plugs made in later tests start with none, as the first case here
  // expects.
  SetPlugEditorPieces(TALVOEditorPieces());
}

using talvo_test::Request;
using talvo_test::Word;

TEST(ComponentEntry, OpensRendersAndClosesAnInstanceAsTheFactoryRouteDoes)
{
  // The same host calls through both routes give the same output.
  const uint32_t kFrames = 256;
  std::vector<float> left(kFrames), right(kFrames);
  // Different frequencies, with the right channel at half amplitude, so a swapped or mixed channel
  // would change the output.
  for (uint32_t i = 0; i < kFrames; ++i)
  {
    left[i] = static_cast<float>(std::sin(0.05 * i));
    right[i] = static_cast<float>(std::cos(0.031 * i)) * 0.5f;
  }

  // The factory route renders the same input first; its output is the reference for the Component
  // Manager route below.
  AUTestClient au(&TALVO_Factory);
  ASSERT_EQ(au.Open(), kTalvoNoErr);
  ASSERT_EQ(au.Format(2, 0, 2, 48000.0), kTalvoNoErr);
  ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, kFrames), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  au.input[0] = {left, right};
  ASSERT_EQ(au.RenderBlock(kFrames), kTalvoNoErr);

  void* instance = nullptr;
  TalvoComponentParameters open = Request(kTalvoComponentOpenSelect, Word(&instance));
  ASSERT_EQ(TALVO_Entry(&open, &instance), kTalvoNoErr);
  ASSERT_NE(instance, nullptr);
  iplug::IPlugAU* plug = static_cast<iplug::IPlugAU*>(instance);
  // On this route, the address of the caller's instance slot serves as the component handle.
  EXPECT_EQ(plug->AUWrapper().GetComponentInstance(), reinterpret_cast<TalvoComponentInstance>(&instance));
  ASSERT_EQ(plug->NPresets(), 1);
  EXPECT_STREQ(plug->GetPresetName(0), "Init");

  const auto call = [&](TalvoComponentParameters p) { return TALVO_Entry(&p, instance); };
  const TalvoStreamFormat format{48000.0, 2, 32};
  const uint32_t frames = kFrames;
  // Input and output bus 0 get the same format, then the maximum frames is set, and both happen
  // before the render callback and Initialize.
  for (const auto& [scope, bus] :
       {std::pair<uint32_t, uint32_t>{kTalvoScope_Input, 0}, {kTalvoScope_Output, 0}})
    ASSERT_EQ(call(Request(kTalvoSetPropertySelect, kTalvoProperty_StreamFormat, scope, bus, Word(&format),
                           sizeof(format))),
              kTalvoNoErr);
  ASSERT_EQ(call(Request(kTalvoSetPropertySelect, kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 0,
                         Word(&frames), sizeof(frames))),
            kTalvoNoErr);
  struct Source
  {
    const std::vector<float>* channels[2];
    // Copies n frames of each channel into the buffers the plug hands over, one source vector per
    // buffer.
    static TalvoStatus Pull(void* user, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t n,
                            TalvoBufferList* list)
    {
      const Source& s = *static_cast<Source*>(user);
      for (uint32_t c = 0; c < list->numberBuffers; ++c)
        std::memcpy(list->buffers[c].data, s.channels[c]->data(), n * sizeof(float));
      return kTalvoNoErr;
    }
  } source{{&left, &right}};
  const TalvoRenderCallbackStruct cb{&Source::Pull, &source};
  ASSERT_EQ(call(Request(kTalvoSetPropertySelect, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0,
                         Word(&cb), sizeof(cb))),
            kTalvoNoErr);
  ASSERT_EQ(call(Request(kTalvoInitializeSelect)), kTalvoNoErr);

  std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  TalvoBufferList list{};
  list.numberBuffers = 2;
  for (int c = 0; c < 2; ++c)
    list.buffers[c] = TalvoBuffer{1, kFrames * 4, out[c].data()};
  TalvoRenderActionFlags flags = 0;
  const TalvoTimeStamp stamp{0.0, 0, 0};
  ASSERT_EQ(call(Request(kTalvoRenderSelect, Word(&flags), Word(&stamp), 0, kFrames, Word(&list))),
            kTalvoNoErr);
  // Exact equality: both routes must produce identical samples.
  EXPECT_EQ(out[0], au.output[0]);
  EXPECT_EQ(out[1], au.output[1]);

  // A parameter value travels as the bits of its double.
  double value = 0.0;
  uint64_t bits;
  const double dim = -23.5;
  // memcpy moves -23.5 into the integer word unchanged, and the exact comparison below shows the
  // value passes through set and get without rounding.
  std::memcpy(&bits, &dim, sizeof(bits));
  ASSERT_EQ(call(Request(kTalvoSetParameterSelect, kDimVal, kTalvoScope_Global, 0, bits, 0)), kTalvoNoErr);
  ASSERT_EQ(call(Request(kTalvoGetParameterSelect, kDimVal, kTalvoScope_Global, 0, Word(&value))),
            kTalvoNoErr);
  EXPECT_EQ(value, dim);

  // CanDo answers 1 for Render and 0 for selector 257.
  EXPECT_EQ(call(Request(kTalvoComponentCanDoSelect, kTalvoRenderSelect)), 1);
  EXPECT_EQ(call(Request(kTalvoComponentCanDoSelect, 257)), 0);
  // Selectors 8 and 257 are refused as bad selectors, while GetParameter with too few arguments is
  // refused as bad parameters.
  EXPECT_EQ(call(Request(8)), kTalvoErr_BadComponentSelector);
  EXPECT_EQ(call(Request(257)), kTalvoErr_BadComponentSelector);
  EXPECT_EQ(call(Request(kTalvoGetParameterSelect, kDimVal)), kTalvoErr_BadComponentParameters);
  // Null parameters are refused before the instance is used.
  EXPECT_EQ(TALVO_Entry(nullptr, instance), kTalvoErr_NullPointer);

  ASSERT_EQ(call(Request(kTalvoComponentCloseSelect)), kTalvoNoErr);
}

TEST(ComponentEntry, OpenWithoutASlotOrArgumentsIsRefused)
{
  // Without a slot for the instance, open is refused as a null pointer.
  TalvoComponentParameters open = Request(kTalvoComponentOpenSelect, 0);
  EXPECT_EQ(TALVO_Entry(&open, nullptr), kTalvoErr_NullPointer);
  void* instance = nullptr;
  TalvoComponentParameters bare = Request(kTalvoComponentOpenSelect);
  // Without the open argument, open is refused as bad parameters, and the slot stays null.
  EXPECT_EQ(TALVO_Entry(&bare, &instance), kTalvoErr_BadComponentParameters);
  EXPECT_EQ(instance, nullptr);
  TalvoComponentParameters close = Request(kTalvoComponentCloseSelect);
  // Close with a null instance is refused as a null pointer.
  EXPECT_EQ(TALVO_Entry(&close, nullptr), kTalvoErr_NullPointer);
}
