// The kit's Audio Unit render as a host calls it: the host's float buffers converted to the
// plug-in's and back in every layout, the host's bypass, and the input connections a host changes
// beside a render or takes away.

#include "tests/kit/AUInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace iplug;
using kit_test::DoublingPlug;
using kit_test::Noise;

namespace
{
// Two input callbacks, each of which knows its own user data: a render that paired one with the
// other's would be caught.
struct Source
{
  // The constant each pull writes into every channel of the buffer list. SetUp gives A 0.25 and B
  // -0.5, so the two sources never write the same value.
  float level = 0.0f;
  // Counts pulls whose user data was not this source's own address. A render that paired this
  // callback with the other source's user data raises it.
  std::atomic<long> mismatches{0};
  // Counts every call of this source's callback. It is atomic because the render thread adds to it
  // while the main thread reads it.
  std::atomic<long> pulls{0};
};
// These are globals because the callbacks are plain function pointers and can reach their source
// no other way. SetUp clears their counters before each test.
Source gSourceA, gSourceB;

// Checks the user data against the source's address, counts the pull, then fills nFrames of every
// buffer in the list with the level. It returns no error in every case, so a failed render cannot
// come from the source.
TalvoStatus Fill(Source& self, void* userData, uint32_t nFrames, TalvoBufferList* ioData)
{
  if (userData != &self)
    self.mismatches.fetch_add(1, std::memory_order_relaxed);
  self.pulls.fetch_add(1, std::memory_order_relaxed);
  for (uint32_t c = 0; c < ioData->numberBuffers; ++c)
    for (uint32_t i = 0; i < nFrames; ++i)
      ioData->buffers[c].data[i] = self.level;
  return kTalvoNoErr;
}

// Bound to gSourceA: installed with &gSourceB as its user data, it would count a mismatch in A.
TalvoStatus PullA(void* userData, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t nFrames,
                  TalvoBufferList* ioData)
{
  return Fill(gSourceA, userData, nFrames, ioData);
}

TalvoStatus PullB(void* userData, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t nFrames,
                  TalvoBufferList* ioData)
{
  return Fill(gSourceB, userData, nFrames, ioData);
}

// Installs proc and userData as the render callback of one input bus through the client's
// setProperty entry point. The tests below pass a null proc to take the bus's connection away.
TalvoStatus Connect(AUTestClient& au, TalvoElement bus, TalvoRenderCallback proc, void* userData)
{
  const TalvoRenderCallbackStruct cb{proc, userData};
  return au.setProperty(au.Self(), kTalvoProperty_SetRenderCallback, kTalvoScope_Input, bus, &cb, sizeof(cb));
}

// The base SetUp runs first and provides au. The sources are reset after it, because the globals
// keep their counters from one test to the next.
class AURender : public kit_test::AUInstance
{
protected:
  void SetUp() override
  {
    AUInstance::SetUp();
    gSourceA.level = 0.25f;
    gSourceB.level = -0.5f;
    for (Source* s : {&gSourceA, &gSourceB})
    {
      s->mismatches = 0;
      s->pulls = 0;
    }
  }
};

// Writes 0.125·i + c into frame i of channel c. For example, channel 1, frame 8 gets 2.0. For 64
// frames every value, and its double, is exact in float, so the tests compare with ==.
TalvoStatus Ramp(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t n,
                 TalvoBufferList* list)
{
  for (uint32_t c = 0; c < list->numberBuffers; ++c)
    for (uint32_t i = 0; i < n; ++i)
      list->buffers[c].data[i] = 0.125f * static_cast<float>(i) + static_cast<float>(c);
  return kTalvoNoErr;
}

// Points each buffer of the list at one vector of out, one channel per buffer, with a byte size of
// n·4 for 32-bit floats. Each vector must hold at least n floats. Render gets zero flags, a zeroed
// timestamp and bus 0, and writes its result into out.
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
} // namespace

// With Ramp feeding input bus 0, the first render must give the doubled ramp. Once bypassed, the
// render must give the ramp itself without another block.
TEST_F(AURender, RenderRunsProcessBlockOnTheConvertedBuffersAndTheHostBypassSkipsIt)
{
  DoublingPlug plug;
  IPlugAUWrapper& wrapper = plug.AUWrapper();
  const TalvoRenderCallbackStruct cb{&Ramp, nullptr};
  ASSERT_EQ(wrapper.SetProperty(kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, &cb, sizeof(cb)),
            kTalvoNoErr);
  ASSERT_EQ(wrapper.Initialize(), kTalvoNoErr);
  std::vector<std::vector<float>> out(2, std::vector<float>(64));
  ASSERT_EQ(RenderInto(wrapper, out, 64), kTalvoNoErr);
  EXPECT_EQ(plug.blocks, 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[c][i], 2.0f * (0.125f * i + c)) << c << " " << i;

  const uint32_t on = 1;
  // The bypass value is a 4-byte uint32; 1 turns bypass on.
  ASSERT_EQ(wrapper.SetProperty(kTalvoProperty_BypassEffect, kTalvoScope_Global, 0, &on, 4), kTalvoNoErr);
  ASSERT_EQ(RenderInto(wrapper, out, 64), kTalvoNoErr);
  // The block count stays at 1, so the bypassed render did not call ProcessBlock.
  EXPECT_EQ(plug.blocks, 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(out[c][i], 0.125f * i + c) << c << " " << i;
}

TEST_F(AURender, RenderGivesTheFloatOfThePluginsOwnOutputForEveryLayout)
{
  // The same blocks through the interface and straight into ProcessBlock.
  struct Case
  {
    uint32_t main, sideChain, out;
  };
  // Each case is main.sideChain-out channel counts, covering mono and stereo with no side chain, a
  // mono side chain or a stereo one.
  const Case kCases[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::to_string(c.main) + "." + std::to_string(c.sideChain) + "-" + std::to_string(c.out));
    AUTestClient au(&KitTestPlugFactory);
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    ASSERT_EQ(au.Format(c.main, c.sideChain, c.out, 48000.0), kTalvoNoErr);
    // With no side chain in the case, bus 1 still gets a two-channel format at the same rate. The
    // pull check at the end shows that render does not pull it.
    if (c.sideChain == 0)
    {
      ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 48000.0, 2), kTalvoNoErr);
    }
    ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 256), kTalvoNoErr);
    ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    ASSERT_EQ(au.SetParam(kGain, -6.0), kTalvoNoErr);
    // The mode value depends on whether the case has a side chain. The loop below copies all three
    // values to the direct instance.
    ASSERT_EQ(au.SetParam(kMode, c.sideChain > 0 ? 3.0 : 1.0), kTalvoNoErr);
    ASSERT_EQ(au.SetParam(kFreq, 1234.5), kTalvoNoErr);

    // A second plug-in, driven straight through ProcessBlock in doubles with the same rate, block
    // size and connections, gives the expected output.
    KitTestPlug direct(kKitTestPlugChannels);
    direct.SetSampleRate(48000.0);
    direct.SetBlockSize(256);
    direct.OnReset();
    // The kit's input list: main left and right, then the side chain's pair.
    direct.SetChannelConnections(kInput, 0, 4, false);
    direct.SetChannelConnections(kInput, 0, static_cast<int>(c.main), true);
    direct.SetChannelConnections(kInput, 2, static_cast<int>(c.sideChain), true);
    direct.SetChannelConnections(kOutput, 0, 2, false);
    direct.SetChannelConnections(kOutput, 0, static_cast<int>(c.out), true);
    direct.OnParamReset(kSourceReset);
    // Copies each value as the wrapper holds it after SetParam, then announces it as a host
    // change, so both instances process with identical parameters.
    for (TalvoParameterID idx : {kGain, kMode, kFreq})
    {
      direct.GetParam(static_cast<int>(idx))->Set(au.GetParam(idx));
      direct.OnParamChange(static_cast<int>(idx), kSourceHost, -1);
    }
    // Channels that a case does not fill stay at zero for every block.
    std::vector<std::vector<double>> in(4, std::vector<double>(256)), out(2, std::vector<double>(256));
    double* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    double* outputs[2] = {out[0].data(), out[1].data()};

    // 2560 frames is ten 256-frame blocks. Each channel gets its own seed, so a swapped channel
    // would show.
    for (uint32_t ch = 0; ch < c.main; ++ch)
      au.input[0].push_back(Noise(2560, 10 + ch));
    for (uint32_t ch = 0; ch < c.sideChain; ++ch)
      au.input[1].push_back(Noise(2560, 20 + ch));
    for (int block = 0; block < 10; ++block)
    {
      SCOPED_TRACE(block);
      ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
      // Copies the frames this block's render consumed, at offset block·256, into the direct
      // instance's inputs.
      for (uint32_t ch = 0; ch < c.main; ++ch)
        for (int i = 0; i < 256; ++i)
          in[ch][i] = au.input[0][ch][static_cast<size_t>(block * 256 + i)];
      for (uint32_t ch = 0; ch < c.sideChain; ++ch)
        for (int i = 0; i < 256; ++i)
          in[2 + ch][i] = au.input[1][ch][static_cast<size_t>(block * 256 + i)];
      direct.ProcessBlock(inputs, outputs, 256);
      for (uint32_t ch = 0; ch < c.out; ++ch)
        for (int i = 0; i < 256; ++i)
          ASSERT_EQ(au.output[ch][i], static_cast<float>(out[ch][i])) << ch << " " << i;
    }
    // The side chain bus is pulled once per block only when the case gives it channels: 10 or 0.
    EXPECT_EQ(au.pulls[1], c.sideChain > 0 ? 10 : 0);
  }
}

TEST_F(AURender, HostBypassPassesTheInputUnchangedWithoutCallingThePlugin)
{
  // One instance renders A, B (bypassed), C; the other renders A and C only. The plug-in did not
  // see B: both give the same C. Each bypass switch is a reset, so the other gets two resets too.
  AUTestClient other(&KitTestPlugFactory);
  ASSERT_EQ(other.Start("Reaper", 2, 0, 2, 48000.0, kMaxFrames), kTalvoNoErr);
  ASSERT_EQ(other.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.Connect(kTalvoBus_SideChain, false), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  for (AUTestClient* c : {&au, &other})
    ASSERT_EQ(c->SetParam(kGain, -6.0), kTalvoNoErr);

  // Three independent noise blocks: a is rendered by both instances, b only by au while it is
  // bypassed, and cc by both.
  const std::vector<float> a = Noise(256, 5), b = Noise(256, 6), cc = Noise(256, 7);
  au.input[0] = {a, a};
  other.input[0] = {a, a};
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  ASSERT_EQ(other.RenderBlock(256), kTalvoNoErr);
  ASSERT_EQ(au.SetU32(kTalvoProperty_BypassEffect, 1), kTalvoNoErr);
  EXPECT_EQ(au.GetU32(kTalvoProperty_BypassEffect), 1u);
  EXPECT_TRUE(Plug().IsBypassed());
  // The 256 silent frames stand in for the block already rendered, so the next render reads b.
  au.input[0] = {std::vector<float>(256), std::vector<float>(256)};
  au.input[0][0].insert(au.input[0][0].end(), b.begin(), b.end());
  au.input[0][1].insert(au.input[0][1].end(), b.begin(), b.end());
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  // While bypassed, both outputs are b, sample for sample.
  EXPECT_EQ(au.output[0], b);
  EXPECT_EQ(au.output[1], b);
  ASSERT_EQ(au.SetU32(kTalvoProperty_BypassEffect, 0), kTalvoNoErr);
  // Two resets match the two that turning au's bypass on and then off gives it, so both instances
  // see the same history apart from b.
  ASSERT_EQ(other.reset(other.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  ASSERT_EQ(other.reset(other.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  // Appended cc is au's third block and other's second.
  au.input[0][0].insert(au.input[0][0].end(), cc.begin(), cc.end());
  au.input[0][1].insert(au.input[0][1].end(), cc.begin(), cc.end());
  other.input[0][0].insert(other.input[0][0].end(), cc.begin(), cc.end());
  other.input[0][1].insert(other.input[0][1].end(), cc.begin(), cc.end());
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  ASSERT_EQ(other.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.output, other.output);
  // Output differs from cc, so processing is back on after bypass.
  EXPECT_NE(au.output[0], cc);
}

TEST_F(AURender, ConnectionChangesBesideARenderAreSeenWhole)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  ASSERT_EQ(Connect(au, kTalvoBus_Main, &PullA, &gSourceA), kTalvoNoErr);
  std::atomic<bool> stop{false};
  std::atomic<long> failedRenders{0};
  long renders = 0;
  // Renders without pause until stopped and counts every render that returns an error.
  std::thread audio(
      [&]
      {
        while (!stop.load(std::memory_order_relaxed))
        {
          if (au.RenderBlock(256) != kTalvoNoErr)
            failedRenders.fetch_add(1);
          // Not atomic: only this thread writes it, and it is read after join.
          ++renders;
        }
      });
  // The main thread swaps both connections between the two pairs, and takes the side chain away
  // every third change.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  for (long change = 0; std::chrono::steady_clock::now() < until; ++change)
  {
    // Even changes connect A to main, odd ones B. The side chain gets the other source, or nothing
    // when change is a multiple of three. For example, change 2 gives main A and side B, and
    // change 3 gives main B and no side chain.
    const bool a = change % 2 == 0;
    ASSERT_EQ(Connect(au, kTalvoBus_Main, a ? &PullA : &PullB, a ? &gSourceA : &gSourceB), kTalvoNoErr);
    if (change % 3 == 0)
      ASSERT_EQ(Connect(au, kTalvoBus_SideChain, nullptr, nullptr), kTalvoNoErr);
    else
      ASSERT_EQ(Connect(au, kTalvoBus_SideChain, a ? &PullB : &PullA, a ? &gSourceB : &gSourceA),
                kTalvoNoErr);
  }
  stop = true;
  audio.join();
  EXPECT_GT(renders, 10);
  EXPECT_EQ(failedRenders.load(), 0);
  // No mismatch means no render called a callback with the user data of the connection it
  // replaced, so each callback and its user data were read together.
  EXPECT_EQ(gSourceA.mismatches.load() + gSourceB.mismatches.load(), 0);
  // Both sources were pulled, so renders saw connections from both halves of the alternation.
  EXPECT_GT(gSourceA.pulls.load(), 0);
  EXPECT_GT(gSourceB.pulls.load(), 0);
}

TEST_F(AURender, ASideChainTakenAwayIsNeitherPulledNorConnected)
{
  // Its channels are then unconnected, which the kit feeds from its silent buffer.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  // Reading the plug-in's connected channel count shows what the kit passes to ProcessBlock after
  // each render.
  const KitTestPlug& plug = Plug();
  ASSERT_EQ(Connect(au, kTalvoBus_Main, &PullB, &gSourceB), kTalvoNoErr);
  ASSERT_EQ(Connect(au, kTalvoBus_SideChain, &PullA, &gSourceA), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  // One render pulled the side chain once.
  EXPECT_EQ(gSourceA.pulls.load(), 1);
  // Four connected inputs are the main pair plus the side chain's pair.
  EXPECT_EQ(plug.NChannelsConnected(kInput), 4);
  // A null proc takes the connection away even though user data is given.
  ASSERT_EQ(Connect(au, kTalvoBus_SideChain, nullptr, &gSourceA), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  // The count stays at 1: the removed side chain was not pulled.
  EXPECT_EQ(gSourceA.pulls.load(), 1);
  // Only the main pair remains connected.
  EXPECT_EQ(plug.NChannelsConnected(kInput), 2);
  // The main bus was pulled in both renders.
  EXPECT_EQ(gSourceB.pulls.load(), 2);
}
