// Channel layouts through the plug-in class, where the class decides: no block for the engine when no
// input or output is connected, the side-chain offset of an Audio Unit's two-channel output list, and
// the latency reported from the render call under Pro Tools. The layouts themselves are tested on
// the engine alone in tests/engine.

#include "tests/core/EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace talvo_test;

namespace
{
constexpr double kUntouched = 1234.5;

} // namespace

// Independent of the tables: under the Audio Unit API with a two-channel output list, one output
// and a side chain, the side chain comes from inputs 2 and 3, never input 1.
TEST(EngineLayout, MonoSideChainUnderAudioUnitReadsInputsTwoAndThree)
{
  struct Case
  {
    int nIn;
    double expected; // the averaged side-chain value
  };
  // Inputs hold constants 1, 2, 4, 8: the settled side-chain pair tells which were read.
  const Case kCases[] = {{2, (4.0 + 4.0) * 0.5}, {3, (4.0 + 8.0) * 0.5}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "nIn " << c.nIn);
    EngineHarness h(48000.0, 512);
    h.SetLayout(c.nIn, 1);
    Store(h.plug->mEnableSideChain, 1);
    Store(h.plug->mMonitorSideChain, 1);
    const double levels[4] = {1.0, 2.0, 4.0, 8.0};
    for (int k = 0; k < 4; ++k)
      for (double& v : h.in.data[k])
        v = levels[k];
    // One second: the 100 ms side-chain fade and the 10 ms fades have long settled; all bands are
    // open, so the output is the dry (side-chain) signal exactly.
    for (int b = 0; b < 94; ++b)
      h.Run();
    EXPECT_EQ(h.out.data[0][h.nFrames - 1], c.expected);
  }
}

TEST(EngineLayout, NoConnectedInputOrOutputRunsNothing)
{
  struct Case
  {
    int nIn, nOut;
  };
  const Case kCases[] = {{0, 2}, {2, 0}, {0, 0}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "nIn " << c.nIn << " nOut " << c.nOut);
    EngineHarness h(44100.0, 256);
    RefParams p;
    p.bandGain[1] = 0.0;
    h.Apply(p);
    h.SetLayout(c.nIn, c.nOut);
    h.NoiseIn(7);
    h.out.Fill(kUntouched);
    for (int b = 0; b < 4; ++b)
      h.Run();
    for (const auto& ch : h.out.data)
      for (double v : ch)
        ASSERT_EQ(v, kUntouched);

    // Nothing moved: the next connected block is the very first block of a fresh engine.
    h.SetLayout(2, 2);
    h.NoiseIn(8);
    h.Run();
    RefEngine ref;
    ref.Init(RefParams{}, 44100.0);
    ChannelBuffers refOut;
    refOut.Resize(2, h.nFrames);
    ref.Block(p, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < h.nFrames; ++i)
        ASSERT_EQ(h.out.data[k][i], refOut.data[k][i]) << "output " << k << " frame " << i;
  }
}

// Under Pro Tools the render call itself reports the wanted latency (0) when the host has another,
// before it looks at the connections; under every other host it leaves that to the idle handler.
TEST(EngineEntry, ProToolsLatencyIsReportedFromTheRenderCall)
{
  struct Case
  {
    const char* host; // null: not identified
    int nIn;
    int expectedLatency;
    int expectedReports;
  };
  const Case kCases[] = {{"Pro Tools", 2, 0, 1},
                         {"Pro Tools", 0, 0, 1},
                         {"Reaper", 2, 64, 0},
                         {"Logic", 2, 64, 0},
                         {nullptr, 2, 64, 0}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << (c.host ? c.host : "not identified") << ", nIn " << c.nIn);
    EngineHarness h(44100.0, 64);
    if (c.host)
      h.plug->SetHost(c.host, 0);
    h.SetLayout(c.nIn, 2);
    h.plug->SetLatency(64); // what the host has
    const int reports = h.plug->NLatencyNotifications();
    h.Run();
    h.Run(); // once the host has 0, nothing more is reported
    EXPECT_EQ(h.Processor().ReportedLatency(), c.expectedLatency);
    EXPECT_EQ(h.plug->NLatencyNotifications() - reports, c.expectedReports);
  }
}
