/*
 * Exercises the helpers for arrays of per-channel double buffers: allocating a pointer array with
 * one frame buffer per channel, clearing, copying between two channel sets, and releasing. The
 * tests expect clearing and copying to skip any channel whose pointer is null on either side. They
 * expect a copy to write at a frame offset into the destination. They expect release to accept
 * null channels, a zero or negative count and a null array.
 */
#include "engine/ChannelBuffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Channel storage owned by the test, with pointers that can be nulled per channel.
struct Channels
{
  std::vector<std::vector<double>> data;
  std::vector<double*> ptrs;

  // Each value is base + 100 × channel + frame, so base 1.0 gives 204 at channel 2, frame 3, and a
  // sample copied to the wrong place shows up as a wrong number.
  Channels(int numChannels, size_t numFrames, double base)
      : data(numChannels, std::vector<double>(numFrames)), ptrs(numChannels)
  {
    for (int c = 0; c < numChannels; ++c)
    {
      for (size_t i = 0; i < numFrames; ++i)
        data[c][i] = base + 100.0 * c + static_cast<double>(i);
      ptrs[c] = data[c].data();
    }
  }
};
} // namespace

TEST(ChannelBuffers, AllocatedChannelsHoldTheirFramesAndAreFreedWhole)
{
  // The arguments are frames, then channels, matching the loops below that read three channels of
  // 16 frames. The buffers are cleared before they are read.
  double** buffers = AllocChannelBuffers(16, 3);
  ASSERT_NE(buffers, nullptr);
  ClearChannelBuffers(buffers, 16, 3);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(buffers[c][i], 0.0);
  // A null channel among the first ones is skipped on release.
  delete[] buffers[1];
  buffers[1] = nullptr;
  FreeChannelBuffers(buffers, 3);
}

TEST(ChannelBuffers, ZeroChannelsGiveAnEmptyPointerArrayAndNegativeCountsNone)
{
  double** empty = AllocChannelBuffers(64, 0);
  EXPECT_NE(empty, nullptr);
  FreeChannelBuffers(empty, 0);
  EXPECT_EQ(AllocChannelBuffers(64, -1), nullptr);
  // A negative count releases only the pointer array.
  FreeChannelBuffers(new double*[2](), -3);
  FreeChannelBuffers(nullptr, 4);
}

TEST(ChannelBuffers, CopiesSkipChannelsWithANullPointerOnEitherSide)
{
  struct Case
  {
    const char* name;
    int nullSrc;
    int nullDst;
    uint64_t offset;
  };
  const Case kCases[] = {
      {"all present", -1, -1, 0}, {"null destination", -1, 1, 0},
      {"null source", 2, -1, 0},  {"null source and destination elsewhere", 0, 2, 3},
      {"offset", -1, -1, 4},
  };
  const size_t frames = 5;
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    Channels src(3, frames, 1.0);
    // The destination is two frames longer than offset + frames, so the frames after the copied
    // range are checked too and must keep their values.
    Channels dst(3, frames + c.offset + 2, -1000.0);
    // The snapshot records the destination's original values before any pointer is nulled; only
    // its data is read afterwards.
    const Channels before = dst;
    if (c.nullSrc >= 0)
      src.ptrs[c.nullSrc] = nullptr;
    if (c.nullDst >= 0)
      dst.ptrs[c.nullDst] = nullptr;
    CopyChannelBuffers(src.ptrs.data(), dst.ptrs.data(), frames, 3, c.offset);
    for (int ch = 0; ch < 3; ++ch)
    {
      const bool copied = ch != c.nullSrc && ch != c.nullDst;
      for (size_t i = 0; i < dst.data[ch].size(); ++i)
      {
        const bool inRange = i >= c.offset && i < c.offset + frames;
        const double expected = copied && inRange ? src.data[ch][i - c.offset] : before.data[ch][i];
        ASSERT_EQ(dst.data[ch][i], expected) << "channel " << ch << ", frame " << i;
      }
    }
  }
}

TEST(ChannelBuffers, SingleChannelCopyIgnoresNullPointers)
{
  std::vector<double> src = {1.0, 2.0, 3.0};
  std::vector<double> dst = {9.0, 9.0, 9.0, 9.0};
  CopyChannelBuffer(src.data(), nullptr, 3, 0);
  CopyChannelBuffer(nullptr, dst.data(), 3, 0);
  EXPECT_EQ(dst, (std::vector<double>{9.0, 9.0, 9.0, 9.0}));
  // With offset 1, the three source frames land in destination frames 1 to 3, and frame 0 keeps
  // its 9.0.
  CopyChannelBuffer(src.data(), dst.data(), 3, 1);
  EXPECT_EQ(dst, (std::vector<double>{9.0, 1.0, 2.0, 3.0}));
}

TEST(ChannelBuffers, ClearTouchesOnlyTheGivenFramesAndChannels)
{
  Channels ch(3, 6, 5.0);
  ch.ptrs[1] = nullptr;
  // Four of six frames over three channels, with channel 1 null: frames 4 and 5 of every channel
  // and all of channel 1 keep their values.
  ClearChannelBuffers(ch.ptrs.data(), 4, 3);
  ClearChannelBuffers(nullptr, 4, 3);
  for (int c = 0; c < 3; ++c)
  {
    for (int i = 0; i < 6; ++i)
    {
      const double original = 5.0 + 100.0 * c + i;
      const double expected = (c != 1 && i < 4) ? 0.0 : original;
      ASSERT_EQ(ch.data[c][i], expected) << "channel " << c << ", frame " << i;
    }
  }
}
