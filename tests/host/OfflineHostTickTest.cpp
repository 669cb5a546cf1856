// The offline host's main-thread tick: once for every 20 ms of audio processed, between blocks.

#include "host/OfflineHost.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#ifndef TALVO_BUNDLE
#error "the offline host tests need the path of the bundle"
#endif

TEST(OfflineHostTick, OneTickForEveryTwentyMillisecondsProcessed)
{
  struct Case
  {
    double rate;
    int block;
    long frames;
    long ticks;
  };
  const Case cases[] = {
      {48000.0, 512, 48000, 50},  // one second
      {48000.0, 512, 959, 0},     // just short of 20 ms
      {48000.0, 512, 960, 1},     // 20 ms in two blocks
      {44100.0, 8192, 44100, 50}, // blocks longer than a tick: the ticks are made up after each
      {44100.0, 1, 882, 1},       {96000.0, 64, 96000 * 3, 150},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, block " << c.block << ", " << c.frames << " frames");
    IHostSetup setup;
    setup.sampleRate = c.rate;
    setup.blockSize = c.block;
    setup.bundle = TALVO_BUNDLE;
    IOfflineHost host(setup);
    ASSERT_TRUE(host.IsReady()) << host.Error();
    IAudioData in;
    in.sampleRate = c.rate;
    in.channels.assign(2, std::vector<double>(static_cast<size_t>(c.frames), 0.25));
    const IAudioData out = host.Process(in, nullptr, {});
    ASSERT_EQ(out.NFrames(), c.frames) << host.Error();
    EXPECT_EQ(host.NTicks(), c.ticks);
    // A second run goes on counting from its own start.
    host.Process(in, nullptr, {});
    EXPECT_EQ(host.NTicks(), 2 * c.ticks);
  }
}

TEST(OfflineHostTick, ReinitialisingTakesTheHostsValuesAfresh)
{
  IHostSetup setup;
  setup.bundle = TALVO_BUNDLE;
  IOfflineHost host(setup);
  ASSERT_TRUE(host.IsReady()) << host.Error();
  // The GUI scale cannot be automated: the plug-in takes it at initialisation only. Its editor
  // then opens at it.
  ASSERT_TRUE(host.SetParameter(0, 2.0));
  uint32_t w = 0, h = 0;
  ASSERT_EQ(host.Instance().OpenView(0, w, h), kTalvoNoErr);
  EXPECT_EQ(w, 548u);
  ASSERT_EQ(host.Instance().CloseView(), kTalvoNoErr);
  ASSERT_TRUE(host.Reinitialize());
  ASSERT_EQ(host.Instance().OpenView(0, w, h), kTalvoNoErr);
  EXPECT_EQ(w, 1096u);
  double value = 0.0;
  ASSERT_TRUE(host.GetParameter(0, value));
  EXPECT_EQ(value, 2.0);
}
