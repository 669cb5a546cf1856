// The kit's scheduled parameter events: each lands on its frame inside the block it was
// scheduled for, the queue has fixed room, and a host that schedules from another thread than
// render's never damages memory.

#include "tests/kit/AUInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

using namespace iplug;
using kit_test::Event;

namespace
{
class AUScheduledEvents : public kit_test::AUInstance
{
};
} // namespace

TEST_F(AUScheduledEvents, ScheduledParametersLandOnTheirFramesInsideTheBlock)
{
  // One instance gets the changes as events inside 256-frame blocks; the other gets the same
  // values by SetParameter between blocks cut at the same frames.
  AUTestClient cut(&KitTestPlugFactory);
  ASSERT_EQ(cut.Start("Reaper", 2, 0, 2, 48000.0, kMaxFrames), kTalvoNoErr);
  ASSERT_EQ(cut.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  cut.input[0] = au.input[0];

  const TalvoParameterEvent events[] = {Event(kMode, 200, 2.0), Event(kFreq, 17, 500.0),
                                        Event(kGain, 17, -6.0), Event(kFreq, 255, 4000.0)};
  ASSERT_EQ(au.scheduleParameters(au.Self(), events, 4), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  std::vector<float> scheduled = au.output[0];

  std::vector<float> pieces;
  const auto piece = [&](uint32_t n)
  {
    ASSERT_EQ(cut.RenderBlock(n), kTalvoNoErr);
    pieces.insert(pieces.end(), cut.output[0].begin(), cut.output[0].end());
  };
  piece(17);
  cut.SetParam(kFreq, 500.0);
  cut.SetParam(kGain, -6.0);
  piece(183);
  cut.SetParam(kMode, 2.0);
  piece(55);
  cut.SetParam(kFreq, 4000.0);
  piece(1);
  EXPECT_EQ(scheduled, pieces);
  EXPECT_EQ(au.GetParam(kFreq), 4000.0);

  // An offset past the block takes effect after it; the queue is empty afterwards.
  const TalvoParameterEvent late = Event(kMode, 5000, 1.0);
  ASSERT_EQ(au.scheduleParameters(au.Self(), &late, 1), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kMode), 1.0);
  ASSERT_EQ(au.SetParam(kMode, 0.0), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kMode), 0.0);
}

TEST_F(AUScheduledEvents, TheEventQueueHasFixedRoomAndAFullOneQueuesNothing)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  const uint32_t room = iplug::IPlugAUWrapper::kMaxScheduledEvents;
  ASSERT_EQ(room, 512u);
  std::vector<TalvoParameterEvent> events;
  for (uint32_t i = 0; i < room; ++i)
    events.push_back(Event(kFreq, i % 256, 100.0 + static_cast<double>(i % 60)));
  events.back() = Event(kFreq, 255, 4242.0); // the last in the block, so the one that stays

  ASSERT_EQ(au.scheduleParameters(au.Self(), events.data(), room), kTalvoNoErr);
  const TalvoParameterEvent one = Event(kMode, 0, 1.0);
  EXPECT_EQ(au.scheduleParameters(au.Self(), &one, 1), kTalvoErr_ListFull);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kFreq), 4242.0);
  EXPECT_EQ(au.GetParam(kMode), 0.0) << "the refused event was never queued";

  // The render emptied the queue: the whole room again, and not one more in a single call.
  ASSERT_EQ(au.scheduleParameters(au.Self(), events.data(), room), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  events.push_back(Event(kMode, 0, 1.0));
  EXPECT_EQ(au.scheduleParameters(au.Self(), events.data(), room + 1), kTalvoErr_ListFull);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kMode), 0.0);
}

TEST_F(AUScheduledEvents, SchedulingFromAnotherThreadThanRendersNeverDamagesMemory)
{
  // Outside the contract, but a host that does it must at worst get wrong values: the queue is
  // fixed storage and every index into it stays inside. The sanitizer build checks the memory.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  std::atomic<bool> stop{false};
  std::thread audio(
      [&]
      {
        while (!stop.load(std::memory_order_relaxed))
          au.RenderBlock(256);
      });
  std::mt19937 gen(11);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  long calls = 0;
  while (std::chrono::steady_clock::now() < until)
  {
    const TalvoParameterEvent events[] = {Event(kGain, gen() % 300, -3.0), Event(kFreq, gen() % 300, 900.0),
                                          Event(kMode, gen() % 300, 1.0), Event(kMode, gen() % 300, 4.0)};
    const TalvoStatus status = au.scheduleParameters(au.Self(), events, 4);
    EXPECT_TRUE(status == kTalvoNoErr || status == kTalvoErr_ListFull) << status;
    ++calls;
  }
  stop = true;
  audio.join();
  EXPECT_GT(calls, 0);
  for (const double value : {au.GetParam(kGain), au.GetParam(kFreq)})
    EXPECT_TRUE(value == -3.0 || value == 900.0 || value == 0.0 || value == 1000.0) << value;
}
