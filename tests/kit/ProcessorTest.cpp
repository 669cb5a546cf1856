/*
 * Tests for channel-configuration parsing and for the processor half of IPlugAU. An I/O string
 * holds space-separated configurations, inputs before the dash and outputs after, with dots
 * splitting a side into buses; the widest configuration sets how long the per-direction channel
 * lists are. Connections are counted per direction, and the lists can grow past that width but
 * never shrink below it. Host setters, latency reports from several threads, default bus names and
 * the default pass-through ProcessBlock are checked directly, while Render is checked through a
 * subclass that records the blocks it is handed.
 */
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace iplug;

namespace
{
// Six configurations whose widest input is "2.2", four channels over two buses, and whose widest
// output is two channels.
IPlugConfig MakeConfig(const char* io = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2")
{
  IPlugConfig c = talvo_test::KitConfig(3, 2, io);
  c.vendorVersion = (2 << 16) | (7 << 8) | 7;
  return c;
}

// Gives the instance a view factory class name, which the processor then reports back.
IPlugInstanceInfo MakeInfo()
{
  IPlugInstanceInfo info;
  info.mCocoaViewFactoryClassName.Set("Plug_View");
  return info;
}
} // namespace

TEST(ChannelIO, ProductStringGivesSixConfigurations)
{
  std::vector<IOConfig> configs;
  ASSERT_TRUE(ParseChannelIOStr("1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2", configs));
  ASSERT_EQ(configs.size(), 6u);
  EXPECT_EQ(configs[0].NChannels(kInput), 1);
  EXPECT_EQ(configs[2].NBuses(kInput), 2);
  // "1.2-1" has two input buses of 1 and 2 channels, three in all.
  EXPECT_EQ(configs[2].NChannels(kInput), 3);
  EXPECT_EQ(configs[5].mBuses[kInput], (std::vector<int>{2, 2}));
  EXPECT_EQ(configs[5].NChannels(kOutput), 2);
  EXPECT_EQ(configs[5].NBuses(kOutput), 1);
}

TEST(ChannelIO, MalformedStringsAreRefusedWhole)
{
  // Each string breaks a different rule: a side missing or empty, an extra dash, an empty bus
  // between dots, letters, a comma, or a count too large.
  const char* const kBad[] = {"",     " ",   "2",       "2-",   "-2",     "2-2-2",
                              "2.-2", "a-b", "2-2,1-1", "2--2", "2.2.-2", "99999-2"};
  for (const char* bad : kBad)
  {
    SCOPED_TRACE(bad);
    // Starts with one entry so the test sees a refused string empty the output, not just leave it
    // untouched.
    std::vector<IOConfig> configs(1);
    EXPECT_FALSE(ParseChannelIOStr(bad, configs));
    EXPECT_TRUE(configs.empty());
  }
  std::vector<IOConfig> configs;
  EXPECT_FALSE(ParseChannelIOStr(nullptr, configs));
  // Leading, trailing and repeated spaces are allowed between configurations.
  EXPECT_TRUE(ParseChannelIOStr("  2-2   1-1 ", configs));
  EXPECT_EQ(configs.size(), 2u);
}

TEST(Processor, ListsAreAsWideAsTheWidestConfiguration)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  EXPECT_EQ(plug.MaxNChannels(kInput), 4);
  EXPECT_EQ(plug.MaxNChannels(kOutput), 2);
  EXPECT_EQ(plug.NIOConfigs(), 6);
  EXPECT_EQ(plug.NChannelsConnected(kInput), 0);
  EXPECT_EQ(plug.NChannelsConnected(kOutput), 0);
  // Valid indices run 0 to 5.
  EXPECT_EQ(plug.GetIOConfig(6), nullptr);
}

TEST(Processor, StartsWithTheKitDefaults)
{
  IPlugConfig config = MakeConfig();
  config.latency = 17;
  IPlugAU plug(MakeInfo(), config);
  EXPECT_EQ(plug.SampleRate(), 44100.0);
  EXPECT_EQ(plug.BlockSize(), kDefaultBlockSize);
  EXPECT_FALSE(plug.IsBypassed());
  EXPECT_FALSE(plug.IsRenderingOffline());
  EXPECT_EQ(plug.ReportedLatency(), 17);
  // The configured latency is reported from the start, but no notification has been counted yet.
  EXPECT_EQ(plug.NLatencyNotifications(), 0);
  EXPECT_STREQ(plug.GetViewFactoryClassName(), "Plug_View");
}

TEST(Processor, ConnectionsAreCountedPerDirection)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  // Arguments are direction, first index, count and state: input channels 0 to 2 become connected.
  plug.SetChannelConnections(kInput, 0, 3, true);
  plug.SetChannelConnections(kOutput, 0, 1, true);
  EXPECT_EQ(plug.NChannelsConnected(kInput), 3);
  EXPECT_EQ(plug.NChannelsConnected(kOutput), 1);
  EXPECT_TRUE(plug.IsChannelConnected(kInput, 2));
  EXPECT_FALSE(plug.IsChannelConnected(kInput, 3));
  // Disconnecting input 1 alone takes the count from 3 to 2.
  plug.SetChannelConnections(kInput, 1, 1, false);
  EXPECT_EQ(plug.NChannelsConnected(kInput), 2);
  // Past the end of the list: ignored.
  plug.SetChannelConnections(kOutput, 0, 50, true);
  // The count goes from 1 to 2, so the part of the range inside the two-channel list still takes
  // effect.
  EXPECT_EQ(plug.NChannelsConnected(kOutput), 2);
  EXPECT_FALSE(plug.IsChannelConnected(kOutput, 2));
  EXPECT_FALSE(plug.IsChannelConnected(kOutput, -1));
}

TEST(Processor, ChannelListsGrowButNeverBelowTheConfiguration)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  ASSERT_TRUE(plug.SetChannelListSize(kOutput, 12));
  EXPECT_EQ(plug.MaxNChannels(kOutput), 12);
  plug.SetChannelConnections(kOutput, 0, 12, true);
  EXPECT_EQ(plug.NChannelsConnected(kOutput), 12);
  // Input cannot shrink to 3, below the 4 channels its widest configuration needs.
  EXPECT_FALSE(plug.SetChannelListSize(kInput, 3));
  EXPECT_EQ(plug.MaxNChannels(kInput), 4);
  ASSERT_TRUE(plug.SetChannelListSize(kOutput, 2));
  // Shrinking back to 2 drops the ten connections beyond the list's new end.
  EXPECT_EQ(plug.NChannelsConnected(kOutput), 2);
}

TEST(Processor, HostSettersReachTheReaders)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  plug.SetSampleRate(96000.0);
  plug.SetBlockSize(64);
  plug.SetBypassed(true);
  plug.SetRenderingOffline(true);
  EXPECT_EQ(plug.SampleRate(), 96000.0);
  EXPECT_EQ(plug.BlockSize(), 64);
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_TRUE(plug.IsRenderingOffline());
}

TEST(Processor, LatencyReportsFromManyThreadsAreAllCounted)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  IPlugProcessor& processor = plug;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(
        [&processor, t]
        {
          for (int i = 0; i < 1000; ++i)
            processor.SetLatency(t);
        });
  for (std::thread& t : threads)
    t.join();
  // 4 threads of 1000 calls each must give exactly 4000 notifications, none lost to a race.
  EXPECT_EQ(plug.NLatencyNotifications(), 4000);
  EXPECT_GE(plug.ReportedLatency(), 0);
  // Whichever thread wrote last decides the value, so only the range 0 to 3 is certain.
  EXPECT_LE(plug.ReportedLatency(), 3);
  processor.SetLatency(64);
  EXPECT_EQ(plug.ReportedLatency(), 64);
}

TEST(Processor, DefaultBusNamesNameMainAndAuxBuses)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  struct Case
  {
    EBusDirection dir;
    int bus;
    int nBuses;
    const char* name;
  };
  // Bus 0 is the main bus and later ones are numbered aux buses; an index outside 0 to nBuses - 1
  // writes an empty string over "stale".
  const Case kCases[] = {
      {kInput, 0, 2, "Main Input"}, {kInput, 1, 2, "Aux Input 1"}, {kOutput, 0, 1, "Main Output"},
      {kInput, 2, 2, ""},           {kOutput, -1, 1, ""},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    WDL_String s("stale");
    plug.BusName(c.dir, c.bus, c.nBuses, s);
    EXPECT_STREQ(s.Get(), c.name);
  }
}

TEST(Processor, DefaultProcessBlockPassesInputsThrough)
{
  IPlugAU plug(MakeInfo(), MakeConfig());
  std::vector<std::vector<double>> in(4, std::vector<double>(8)), out(2, std::vector<double>(8, 9.0));
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 8; ++i)
      in[c][i] = c * 100 + i;
  double* inPtrs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
  double* outPtrs[2] = {out[0].data(), out[1].data()};
  plug.ProcessBlock(inPtrs, outPtrs, 8);
  // Only the two output channels are written, each from the input with the same index; inputs 2
  // and 3 go nowhere.
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
}

namespace
{
// Records what ProcessBlock saw: the block lengths and whether each channel pointer was usable.
class RenderProbe : public IPlugAU
{
public:
  RenderProbe() : IPlugAU(MakeInfo(), MakeConfig()) {}
  // Reads every input and writes every output up to MaxNChannels, so a null or short channel
  // buffer handed over by Render would fault here.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    mBlocks.push_back(nFrames);
    for (int c = 0; c < MaxNChannels(kInput); ++c)
      for (int i = 0; i < nFrames; ++i)
        mInputSum += inputs[c][i];
    for (int c = 0; c < MaxNChannels(kOutput); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 7.0;
  }
  // One entry per call, in call order, holding each block's frame count.
  std::vector<int> mBlocks;
  double mInputSum = 0.0;
};
} // namespace

TEST(Processor, RenderFillsUnconnectedChannelsAndSplitsLongBlocks)
{
  RenderProbe plug;
  // With block size 64, 150 frames split into 64 + 64 + 22.
  plug.SetBlockSize(64);
  plug.SetChannelConnections(kInput, 0, 2, true);
  plug.SetChannelConnections(kOutput, 0, 1, true);
  std::vector<double> inL(150, 1.0), inR(150, 2.0), outL(150, 0.0);
  double* in[4] = {inL.data(), inR.data(), nullptr, nullptr};
  double* out[2] = {outL.data(), nullptr};
  ASSERT_TRUE(plug.Render(in, out, 150));
  EXPECT_EQ(plug.mBlocks, (std::vector<int>{64, 64, 22}));
  // Connected inputs give 150 × 1.0 + 150 × 2.0 = 450.
  EXPECT_EQ(plug.mInputSum, 150 * 3.0); // the kit's buffers behind inputs 2 and 3 are silent
  // Output 1 is unconnected and null, so Render must give ProcessBlock a buffer of its own for it,
  // while the caller's outL gets every frame written.
  EXPECT_EQ(outL, std::vector<double>(150, 7.0));

  // A connected channel without a buffer, or a negative length: nothing runs.
  double* missing[2] = {nullptr, nullptr};
  plug.mBlocks.clear();
  // Output 0 is connected but has no buffer, so Render refuses before any block runs.
  EXPECT_FALSE(plug.Render(in, missing, 10));
  EXPECT_FALSE(plug.Render(in, out, -1));
  EXPECT_TRUE(plug.mBlocks.empty());
  // Zero frames succeed without calling ProcessBlock.
  EXPECT_TRUE(plug.Render(in, out, 0));
  EXPECT_TRUE(plug.mBlocks.empty());
}
