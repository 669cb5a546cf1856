// The kit's Audio Unit layer with a plug-in of the test's own: formats from any channel string,
// render through ProcessBlock, the host bypass, and the Component Manager dispatcher.

#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace iplug;

namespace
{
// Instance info with only the view factory class name set.
IPlugInstanceInfo MakeInfo()
{
  IPlugInstanceInfo info;
  info.mCocoaViewFactoryClassName.Set("Plug_View");
  return info;
}

// Counted by DoublingPlug's destructor, so the close test can see that the instance was deleted.
int gDestroyed = 0;

// Doubles every connected input into the output of the same index; counts its blocks.
class DoublingPlug : public IPlugAU
{
public:
  // Default channel string "1-1 2-2". Parameter 0 is a gain from -10 to 10 in steps of 0.5,
  // starting at 0, and parameter 1 is a three-value enum starting at 0.
  explicit DoublingPlug(const char* io = "1-1 2-2") : IPlugAU(MakeInfo(), talvo_test::KitConfig(2, 3, io))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.5);
    GetParam(1)->InitEnum("Mode", 0, 3);
  }
  ~DoublingPlug() override { ++gDestroyed; }

  // Counts OnReset calls, letting the format test tell which format changes reset the plug-in.
  void OnReset() override { ++resets; }
  // Reads inputs[c] for each connected output index c, so each such index must also have an input
  // buffer.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    for (int c = 0; c < NChannelsConnected(kOutput); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 2.0 * inputs[c][i];
  }

  int blocks = 0;
  int resets = 0;
};

// Same ramp as the render tests: 0.125·i + c, exact in float for 64 frames.
TalvoStatus Ramp(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t n,
                 TalvoBufferList* list)
{
  for (uint32_t c = 0; c < list->numberBuffers; ++c)
    for (uint32_t i = 0; i < n; ++i)
      list->buffers[c].data[i] = 0.125f * static_cast<float>(i) + static_cast<float>(c);
  return kTalvoNoErr;
}

// Wraps one output vector per buffer at n·4 bytes, so each vector needs n floats. It renders bus 0
// with zero flags and a zeroed timestamp.
TalvoStatus RenderInto(IPlugAUWrapper& au, std::vector<std::vector<float>>& out, uint32_t n)
{
  TalvoBufferList list{};
  list.numberBuffers = static_cast<uint32_t>(out.size());
  for (size_t c = 0; c < out.size(); ++c)
    list.buffers[c] = TalvoBuffer{1, n * 4, out[c].data()};
  TalvoRenderActionFlags flags = 0;
  const TalvoTimeStamp stamp{0.0, 0, 0};
  return au.Render(&flags, &stamp, 0, n, &list);
}

// Reads a 4-byte property. A failing get records a test failure and returns 0.
uint32_t Get32(IPlugAUWrapper& au, TalvoPropertyID property, TalvoScope scope, TalvoElement element = 0)
{
  uint32_t v = 0, size = 4;
  EXPECT_EQ(au.GetProperty(property, scope, element, &v, &size), kTalvoNoErr);
  return v;
}
} // namespace

TEST(AUWrapper, BusesAndDefaultFormatFollowTheChannelString)
{
  struct Case
  {
    const char* io;
    uint32_t inputBuses, mainDefault, sideDefault, outDefault;
  };
  // "1-1 2-2" gives one input bus with stereo main and output. Each string with a dotted entry
  // adds a second input bus, with the default channels listed per case.
  const Case kCases[] = {{"1-1 2-2", 1, 2, 0, 2}, {"1-1 1.2-1", 2, 1, 2, 1}, {"2.1-2 1-1", 2, 2, 1, 2}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.io);
    DoublingPlug plug(c.io);
    IPlugAUWrapper& au = plug.AUWrapper();
    EXPECT_EQ(Get32(au, kTalvoProperty_ElementCount, kTalvoScope_Input), c.inputBuses);
    EXPECT_EQ(au.BusChannels(kTalvoScope_Input, 0), static_cast<int>(c.mainDefault));
    EXPECT_EQ(au.BusChannels(kTalvoScope_Input, 1), static_cast<int>(c.sideDefault));
    EXPECT_EQ(au.BusChannels(kTalvoScope_Output, 0), static_cast<int>(c.outDefault));
    // Bus index inputBuses is one past the last bus, so setting its format gives an invalid
    // element error.
    const TalvoStreamFormat f{48000.0, 1, 32};
    EXPECT_EQ(au.SetProperty(kTalvoProperty_StreamFormat, kTalvoScope_Input, c.inputBuses, &f, sizeof(f)),
              kTalvoErr_InvalidElement);
  }
}

TEST(AUWrapper, RenderRunsProcessBlockOnTheConvertedBuffersAndTheHostBypassSkipsIt)
{
  DoublingPlug plug;
  IPlugAUWrapper& au = plug.AUWrapper();
  const TalvoRenderCallbackStruct cb{&Ramp, nullptr};
  ASSERT_EQ(au.SetProperty(kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, &cb, sizeof(cb)),
            kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  std::vector<std::vector<float>> out(2, std::vector<float>(64));
  ASSERT_EQ(RenderInto(au, out, 64), kTalvoNoErr);
  EXPECT_EQ(plug.blocks, 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[c][i], 2.0f * (0.125f * i + c)) << c << " " << i;

  const uint32_t on = 1;
  ASSERT_EQ(au.SetProperty(kTalvoProperty_BypassEffect, kTalvoScope_Global, 0, &on, 4), kTalvoNoErr);
  ASSERT_EQ(RenderInto(au, out, 64), kTalvoNoErr);
  EXPECT_EQ(plug.blocks, 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[c][i], 0.125f * i + c) << c << " " << i;
}

// A host may set a bus's format again while render runs: the format it already has changes
// nothing, neither the layout render reads nor the rate, and the plug-in is not reset.
TEST(AUWrapper, SettingTheFormatABusAlreadyHasChangesNothing)
{
  // A mono-to-mono layout plus stereo main with a one-channel side chain to stereo out.
  DoublingPlug plug("1-1 2.1-2");
  IPlugAUWrapper& au = plug.AUWrapper();
  const auto set = [&au](TalvoScope scope, TalvoElement bus, double rate, uint32_t channels)
  {
    const TalvoStreamFormat f{rate, channels, 32};
    return au.SetProperty(kTalvoProperty_StreamFormat, scope, bus, &f, sizeof(f));
  };
  // The first 48 kHz format is a new rate and resets the plug-in once.
  ASSERT_EQ(set(kTalvoScope_Output, 0, 48000.0, 2), kTalvoNoErr);
  ASSERT_EQ(plug.resets, 1) << "a new rate resets the plug-in";

  struct Bus
  {
    TalvoScope scope;
    TalvoElement bus;
    uint32_t channels;
  };
  // Each bus is set to the channel count it already has after the format above.
  const Bus kBuses[] = {{kTalvoScope_Input, 0, 2}, {kTalvoScope_Input, 1, 1}, {kTalvoScope_Output, 0, 2}};
  // The same settings run before Initialize and again after it, where a real change would be
  // refused.
  for (const bool initialised : {false, true})
  {
    if (initialised)
    {
      ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    }
    for (const Bus& b : kBuses)
    {
      SCOPED_TRACE(std::string(initialised ? "initialised, " : "") +
                   (b.scope == kTalvoScope_Input ? "input " : "output ") + std::to_string(b.bus));
      EXPECT_EQ(set(b.scope, b.bus, 48000.0, b.channels), kTalvoNoErr);
      // No reset, no rate change and no channel change follow.
      EXPECT_EQ(plug.resets, 1);
      EXPECT_EQ(plug.SampleRate(), 48000.0);
      EXPECT_EQ(au.BusChannels(b.scope, b.bus), static_cast<int>(b.channels));
    }
  }
  // Another format still waits for the instance to be uninitialised, and then resets it.
  EXPECT_EQ(set(kTalvoScope_Output, 0, 96000.0, 2), kTalvoErr_Initialized);
  // A new channel count is refused while initialised, just as a new rate is.
  EXPECT_EQ(set(kTalvoScope_Input, 0, 48000.0, 1), kTalvoErr_Initialized);
  EXPECT_EQ(plug.resets, 1);
  ASSERT_EQ(au.Uninitialize(), kTalvoNoErr);
  // After Uninitialize the new rate is accepted and resets the plug-in a second time.
  EXPECT_EQ(set(kTalvoScope_Output, 0, 96000.0, 2), kTalvoNoErr);
  EXPECT_EQ(plug.resets, 2);
  EXPECT_EQ(plug.SampleRate(), 96000.0);
}

TEST(AUWrapper, ComponentEntryOpensWithTheMakerPrunesAndDeletesOnClose)
{
  // Static, so the lambda can count without a capture and still convert to the maker's function
  // pointer type.
  static int made = 0;
  const auto make = [](void* memory) -> IPlugAU*
  {
    // The entry passes a null memory pointer to the maker.
    EXPECT_EQ(memory, nullptr);
    ++made;
    return new DoublingPlug();
  };
  void* instance = nullptr;
  TalvoComponentParameters open{};
  open.what = kTalvoComponentOpenSelect;
  open.paramCount = 1;
  // The first open parameter becomes the component instance handle, as checked below.
  open.params[0] = 1234;
  ASSERT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, make), kTalvoNoErr);
  ASSERT_EQ(made, 1);
  IPlugAU* plug = static_cast<IPlugAU*>(instance);
  // Three slots, none initialised: all dropped.
  EXPECT_EQ(plug->NPresets(), 0);
  EXPECT_EQ(plug->AUWrapper().GetComponentInstance(), reinterpret_cast<TalvoComponentInstance>(1234));

  TalvoComponentParameters close{};
  close.what = kTalvoComponentCloseSelect;
  // Cleared just before close, so only the deletion by close counts.
  gDestroyed = 0;
  ASSERT_EQ(IPlugAU::IPlugAUEntry(&close, instance, make), kTalvoNoErr);
  EXPECT_EQ(gDestroyed, 1);
}

TEST(AUWrapper, ComponentEntryAnswersAFailingMakerWithAStatus)
{
  // A maker that throws and one that returns null both give an internal error. A null maker gives
  // a null pointer error.
  const auto throwing = [](void*) -> IPlugAU* { throw std::bad_alloc(); };
  const auto nothing = [](void*) -> IPlugAU* { return nullptr; };
  // A non-null starting value, so any write by a failed open would show in the last check.
  void* instance = reinterpret_cast<void*>(0x1);
  TalvoComponentParameters open{};
  open.what = kTalvoComponentOpenSelect;
  open.paramCount = 1;
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, throwing), kTalvoErr_Internal);
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, nothing), kTalvoErr_Internal);
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, nullptr), kTalvoErr_NullPointer);
  EXPECT_EQ(instance, reinterpret_cast<void*>(0x1));
}
