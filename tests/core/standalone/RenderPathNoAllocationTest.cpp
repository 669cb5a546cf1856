// The whole render path as a host drives it, not only ProcessBlock: the plug-in interface's render
// with parameter events scheduled before each block, property listeners and render notifications
// registered, and crossover changes the plug-in clamps and writes back (which tells the
// listeners, from the audio thread). While the host's audio thread is inside the plug-in, every
// operator new and every mutex lock of this program is counted; only the engine lock may be taken.

#include "core/AUFactory.h"
#include "tests/core/ReplacedGlobalNew.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <random>

namespace
{
// Counting happens only while the test sets gCounting around the host's schedule and render calls,
// so setup allocations and locks are ignored.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
// Locks are split by mutex address: those on the mutex stored in gEngineMutex go to gEngineLocks,
// every other one to gOtherLocks.
std::atomic<long> gOtherLocks{0};
std::atomic<long> gEngineLocks{0};
std::atomic<pthread_mutex_t*> gEngineMutex{nullptr};

using LockFunction = int (*)(pthread_mutex_t*);
// Looks up the next definition of the symbol after this program, so the wrappers below can hand
// each lock on to the C library's implementation.
LockFunction RealFunction(const char* name)
{
  return reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
}
// Resolved once, when this file's statics are initialised.
const LockFunction gRealLock = RealFunction("pthread_mutex_lock");
const LockFunction gRealTryLock = RealFunction("pthread_mutex_trylock");

// Does nothing while counting is off; with gEngineMutex null, every lock counted goes to
// gOtherLocks.
void CountLock(pthread_mutex_t* mutex)
{
  if (!gCounting.load(std::memory_order_relaxed))
    return;
  if (mutex == gEngineMutex.load(std::memory_order_relaxed))
    gEngineLocks.fetch_add(1, std::memory_order_relaxed);
  else
    gOtherLocks.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Every mutex of this program (std::mutex, std::recursive_mutex, the C library's) is locked here.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  // Counted before the lock is taken, so a lock that then has to wait still counts.
  CountLock(mutex);
  return gRealLock(mutex);
}

// A trylock counts as a lock whether or not it succeeds.
extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
  CountLock(mutex);
  return gRealTryLock(mutex);
}

// Counts an allocation only while counting is on; a size of zero asks malloc for one byte so a
// usable pointer comes back, and a failed malloc throws std::bad_alloc.
void* TestAllocate(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void TestRelease(void* p) noexcept
{
  std::free(p);
}

namespace
{
// gHeard counts property-listener calls and gNotified render-notify calls; both are reset just
// before the render loop.
std::atomic<long> gHeard{0};
std::atomic<long> gNotified{0};

void Listener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement)
{
  gHeard.fetch_add(1, std::memory_order_relaxed);
}

TalvoStatus Notify(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                   TalvoBufferList*)
{
  gNotified.fetch_add(1, std::memory_order_relaxed);
  return kTalvoNoErr;
}

// Builds an immediate, global-scope parameter change that lands offset frames into the next
// render.
TalvoParameterEvent Event(int id, uint32_t offset, double value)
{
  TalvoParameterEvent e{};
  e.parameter = static_cast<TalvoParameterID>(id);
  e.scope = kTalvoScope_Global;
  e.eventType = kTalvoParameterEvent_Immediate;
  e.bufferOffset = offset;
  e.value = value;
  return e;
}
} // namespace

// Shows the counters work: a vector allocation and a std::mutex lock taken while counting must
// both register, or the zero checks of the next test would prove nothing.
TEST(RenderPathNoAllocation, CountersSeeAllocationsAndLocks)
{
  gAllocations = 0;
  gOtherLocks = 0;
  gCounting = true;
  auto* p = new std::vector<double>(100);
  {
    std::mutex m;
    std::lock_guard<std::mutex> lock(m);
  }
  gCounting = false;
  delete p;
  EXPECT_GE(gAllocations.load(), 1);
  EXPECT_GE(gOtherLocks.load(), 1);
}

TEST(RenderPathNoAllocation, RenderWithEventsListenersAndWriteBacksAllocatesNothingAndLocksOnlyTheEngine)
{
  talvo_test::UseTestDataHome();
  for (const char* host : {"Reaper", "Pro Tools"})
  {
    SCOPED_TRACE(host);
    constexpr uint32_t kFrames = 256;
    AUTestClient au(&TALVO_Factory);
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    ASSERT_EQ(au.SetHostName(host), kTalvoNoErr);
    ASSERT_EQ(au.Format(2, 2, 2, 48000.0), kTalvoNoErr);
    ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, kFrames), kTalvoNoErr);
    ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    for (TalvoPropertyID property :
         {kTalvoProperty_ParameterValue, kTalvoProperty_Latency, kTalvoProperty_ClassInfo})
      ASSERT_EQ(au.addPropertyListener(au.Self(), property, &Listener, nullptr), kTalvoNoErr);
    ASSERT_EQ(au.addRenderNotify(au.Self(), &Notify, nullptr), kTalvoNoErr);

    std::mt19937 gen(5);
    // Each of the two input buses gets two channels of noise, long enough for 2000 blocks of 256
    // frames.
    au.input[0].assign(2, std::vector<float>(kFrames * 2000));
    au.input[1].assign(2, std::vector<float>(kFrames * 2000));
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (auto* bus : {&au.input[0], &au.input[1]})
      for (auto& channel : *bus)
        for (float& s : channel)
          s = noise(gen);

    // The plug-in object sits at a fixed offset inside the instance block the factory hands out;
    // its engine mutex's native handle is the address CountLock compares against.
    TALVO* plug = reinterpret_cast<TALVO*>(static_cast<uint8_t*>(au.Self()) + kTalvoInstanceStorageOffset);
    gEngineMutex = plug->mEngineMutex.native_handle();

    std::vector<float> left(kFrames), right(kFrames);
    // Two single-channel buffers of kFrames floats each, kFrames * 4 bytes; both are set again
    // before every render.
    TalvoBufferList list{};
    list.numberBuffers = 2;
    TalvoRenderActionFlags flags = 0;
    gAllocations = 0;
    gOtherLocks = 0;
    gEngineLocks = 0;
    gHeard = 0;
    gNotified = 0;
    const int kBlocks = 2000;
    for (int block = 0; block < kBlocks; ++block)
    {
      // Crossovers pushed past their neighbours (clamped and written back), the slope, the bypass,
      // the dim ramp, band switches and the side chain, each landing inside the block.
      const auto at = [&gen] { return static_cast<uint32_t>(gen() % kFrames); };
      // The first event sets one of four consecutive ids from kXOver1Freq to a value from 10 to
      // 22009, while kXOver2Freq is set to 150 in the same block, so crossovers cross their
      // neighbours and are clamped and written back; the output volume's offset, kFrames + 10,
      // lies past the end of the block.
      const TalvoParameterEvent events[] = {
          Event(kXOver1Freq + static_cast<int>(gen() % 4), at(), 10.0 + static_cast<double>(gen() % 22000)),
          Event(kXOver2Freq, at(), 150.0),
          Event(kFilterSlope, at(), static_cast<double>(gen() % 2)),
          Event(kByPass, at(), static_cast<double>(gen() % 2)),
          Event(kDimOnOff, at(), static_cast<double>(gen() % 2)),
          Event(kDimVal, at(), -static_cast<double>(gen() % 60)),
          Event(kLFMute + static_cast<int>(gen() % 10), at(), static_cast<double>(gen() % 2)),
          Event(kProcessingMode, at(), static_cast<double>(gen() % 6)),
          Event(kEnableSideChain, at(), static_cast<double>(gen() % 2)),
          Event(kMonitorSideChain, at(), static_cast<double>(gen() % 2)),
          Event(kOutputVolume, kFrames + 10, -3.0),
      };
      list.buffers[0] = TalvoBuffer{1, kFrames * 4, left.data()};
      list.buffers[1] = TalvoBuffer{1, kFrames * 4, right.data()};
      // Sample time advances by kFrames per block, so consecutive renders are contiguous.
      const TalvoTimeStamp stamp{static_cast<double>(block) * kFrames, 0, 0};
      // Only the schedule and render calls are counted; the ASSERTs run after counting stops, so
      // their own allocations do not count.
      gCounting = true;
      const TalvoStatus scheduled =
          au.scheduleParameters(au.Self(), events, sizeof events / sizeof events[0]);
      const TalvoStatus rendered = au.render(au.Self(), &flags, &stamp, 0, kFrames, &list);
      gCounting = false;
      ASSERT_EQ(scheduled, kTalvoNoErr);
      ASSERT_EQ(rendered, kTalvoNoErr);
    }
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(gOtherLocks.load(), 0);
    // At least one engine lock per block shows the lock hook saw each render, listener calls from
    // the write-backs must arrive in more than half the blocks, and the notifier is called twice
    // per render.
    EXPECT_GE(gEngineLocks.load(), kBlocks) << "the engine lock is seen";
    EXPECT_GT(gHeard.load(), kBlocks / 2) << "the write-backs reached the listener";
    EXPECT_EQ(gNotified.load(), 2 * kBlocks);
    // Cleared before au and its plug-in go out of scope at the end of this iteration.
    gEngineMutex = nullptr;
  }
}
