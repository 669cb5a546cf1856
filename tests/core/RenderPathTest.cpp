// The render path against a host that changes its settings while it renders: input connections
// swapped beside a render, a side chain taken away, the fixed room of the scheduled-event queue,
// the listener and render-notification lists, and a host that schedules from the wrong thread.

#include "core/AUFactory.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace iplug;

namespace
{
// Two input callbacks, each of which knows its own user data: a render that paired one with the
// other's would be caught.
struct Source
{
  float level = 0.0f;
  std::atomic<long> mismatches{0};
  std::atomic<long> pulls{0};
};
Source gSourceA, gSourceB;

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

TalvoStatus Connect(AUTestClient& au, TalvoElement bus, TalvoRenderCallback proc, void* userData)
{
  const TalvoRenderCallbackStruct cb{proc, userData};
  return au.setProperty(au.Self(), kTalvoProperty_SetRenderCallback, kTalvoScope_Input, bus, &cb, sizeof(cb));
}

TalvoParameterEvent Event(TalvoParameterID id, uint32_t offset, double value)
{
  TalvoParameterEvent e{};
  e.parameter = id;
  e.scope = kTalvoScope_Global;
  e.eventType = kTalvoParameterEvent_Immediate;
  e.bufferOffset = offset;
  e.value = value;
  return e;
}

void NoListener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement) {}

TalvoStatus NoNotify(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                     TalvoBufferList*)
{
  return kTalvoNoErr;
}

// A stereo instance with a stereo side chain at 48 kHz, 256 frames, initialised.
class RenderPath : public ::testing::Test
{
protected:
  void SetUp() override
  {
    talvo_test::UseTestDataHome();
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    ASSERT_EQ(au.SetHostName("Reaper"), kTalvoNoErr);
    ASSERT_EQ(au.Format(2, 2, 2, 48000.0), kTalvoNoErr);
    ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 256), kTalvoNoErr);
    ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    gSourceA.level = 0.25f;
    gSourceB.level = -0.5f;
    for (Source* s : {&gSourceA, &gSourceB})
    {
      s->mismatches = 0;
      s->pulls = 0;
    }
  }

  AUTestClient au{&TALVO_Factory};
};
} // namespace

TEST_F(RenderPath, ConnectionChangesBesideARenderAreSeenWhole)
{
  ASSERT_EQ(Connect(au, kTalvoBus_Main, &PullA, &gSourceA), kTalvoNoErr);
  std::atomic<bool> stop{false};
  std::atomic<long> failedRenders{0};
  long renders = 0;
  std::thread audio(
      [&]
      {
        while (!stop.load(std::memory_order_relaxed))
        {
          if (au.RenderBlock(256) != kTalvoNoErr)
            failedRenders.fetch_add(1);
          ++renders;
        }
      });
  // The main thread swaps both connections between the two pairs, and takes the side chain away
  // every third change.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  for (long change = 0; std::chrono::steady_clock::now() < until; ++change)
  {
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
  EXPECT_EQ(gSourceA.mismatches.load() + gSourceB.mismatches.load(), 0);
  EXPECT_GT(gSourceA.pulls.load(), 0);
  EXPECT_GT(gSourceB.pulls.load(), 0);
}

TEST_F(RenderPath, ASideChainTakenAwayIsNeitherPulledNorConnected)
{
  // Its channels are then unconnected, which the kit feeds from its silent buffer.
  const TALVO& plug =
      *reinterpret_cast<const TALVO*>(static_cast<uint8_t*>(au.Self()) + kTalvoInstanceStorageOffset);
  ASSERT_EQ(Connect(au, kTalvoBus_Main, &PullB, &gSourceB), kTalvoNoErr);
  ASSERT_EQ(Connect(au, kTalvoBus_SideChain, &PullA, &gSourceA), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(gSourceA.pulls.load(), 1);
  EXPECT_EQ(plug.NChannelsConnected(kInput), 4);
  ASSERT_EQ(Connect(au, kTalvoBus_SideChain, nullptr, &gSourceA), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(gSourceA.pulls.load(), 1);
  EXPECT_EQ(plug.NChannelsConnected(kInput), 2);
  EXPECT_EQ(gSourceB.pulls.load(), 2);
}

TEST_F(RenderPath, TheEventQueueHasFixedRoomAndAFullOneQueuesNothing)
{
  const uint32_t room = iplug::IPlugAUWrapper::kMaxScheduledEvents;
  ASSERT_EQ(room, 512u);
  std::vector<TalvoParameterEvent> events;
  for (uint32_t i = 0; i < room; ++i)
    events.push_back(Event(kDimVal, i % 256, -1.0 - static_cast<double>(i % 60)));
  events.back() = Event(kDimVal, 255, -42.0); // the last in the block, so the one that stays

  ASSERT_EQ(au.scheduleParameters(au.Self(), events.data(), room), kTalvoNoErr);
  const TalvoParameterEvent one = Event(kLFMute, 0, 1.0);
  EXPECT_EQ(au.scheduleParameters(au.Self(), &one, 1), kTalvoErr_ListFull);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kDimVal), -42.0);
  EXPECT_EQ(au.GetParam(kLFMute), 0.0) << "the refused event was never queued";

  // The render emptied the queue: the whole room again, and not one more in a single call.
  ASSERT_EQ(au.scheduleParameters(au.Self(), events.data(), room), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  events.push_back(Event(kLFMute, 0, 1.0));
  EXPECT_EQ(au.scheduleParameters(au.Self(), events.data(), room + 1), kTalvoErr_ListFull);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kLFMute), 0.0);
}

TEST_F(RenderPath, SchedulingFromAnotherThreadThanRendersNeverDamagesMemory)
{
  // Outside the contract, but a host that does it must at worst get wrong values: the queue is
  // fixed storage and every index into it stays inside. The sanitizer build checks the memory.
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
    const TalvoParameterEvent events[] = {
        Event(kDimVal, gen() % 300, -3.0), Event(kXOver2Freq, gen() % 300, 900.0),
        Event(kHFMute, gen() % 300, 1.0), Event(kDimOnOff, gen() % 300, 1.0)};
    const TalvoStatus status = au.scheduleParameters(au.Self(), events, 4);
    EXPECT_TRUE(status == kTalvoNoErr || status == kTalvoErr_ListFull) << status;
    ++calls;
  }
  stop = true;
  audio.join();
  EXPECT_GT(calls, 0);
  for (const double value : {au.GetParam(kDimVal), au.GetParam(kXOver2Freq)})
    EXPECT_TRUE(value == -3.0 || value == 900.0 || value == -18.0 || value == 700.0) << value;
}

TEST_F(RenderPath, ListenersAndRenderNotificationsHaveFixedRoom)
{
  struct Case
  {
    const char* what;
    int room;
    std::function<TalvoStatus(void* userData)> add;
    std::function<TalvoStatus(void* userData)> remove;
  };
  void* const self = au.Self();
  const Case kCases[] = {
      {"property listeners", iplug::IPlugAUWrapper::kMaxPropertyListeners,
       [&](void* u) { return au.addPropertyListener(self, kTalvoProperty_Latency, &NoListener, u); },
       [&](void* u)
       { return au.removePropertyListenerWithUserData(self, kTalvoProperty_Latency, &NoListener, u); }},
      {"render notifications", iplug::IPlugAUWrapper::kMaxRenderNotifies,
       [&](void* u) { return au.addRenderNotify(self, &NoNotify, u); },
       [&](void* u) { return au.removeRenderNotify(self, &NoNotify, u); }},
  };
  std::vector<int> tokens(100);
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.room; ++i)
      ASSERT_EQ(c.add(&tokens[static_cast<size_t>(i)]), kTalvoNoErr);
    EXPECT_EQ(c.add(&tokens[static_cast<size_t>(c.room)]), kTalvoErr_ListFull);
    ASSERT_EQ(c.remove(&tokens[3]), kTalvoNoErr);
    EXPECT_EQ(c.add(&tokens[static_cast<size_t>(c.room)]), kTalvoNoErr) << "a removed one makes room";
    EXPECT_EQ(c.add(&tokens[3]), kTalvoErr_ListFull);
    ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  }
}
