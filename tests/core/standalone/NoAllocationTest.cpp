// The audio path allocates nothing: every operator new of this program is counted while a render
// block runs, over thousands of blocks in which every parameter copy the engine reads changes.

#include "tests/core/EngineHarness.h"
#include "tests/core/ReplacedGlobalNew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
} // namespace

void* TestAllocate(std::size_t size)
{
  return Allocate(size);
}
void TestRelease(void* p) noexcept
{
  std::free(p);
}

using namespace talvo_test;

TEST(NoAllocation, CounterSeesAllocations)
{
  gAllocations = 0;
  gCounting = true;
  auto* p = new std::vector<double>(100);
  gCounting = false;
  delete p;
  EXPECT_GE(gAllocations.load(), 1);
}

// On every instruction set the machine runs: the block path and the per-sample reference alike.
TEST(NoAllocation, ProcessBlockAllocatesNothingWhateverTheParameters)
{
  for (EEngineIsa isa : {kEnginePlain, kEngineAvx2, kEngineAvx512})
    for (const char* host : {"Reaper", "Pro Tools"})
    {
      if (!EngineIsaAvailable(isa))
        continue;
      SCOPED_TRACE(testing::Message() << host << " " << EngineIsaName(isa));
      EngineHarness h(48000.0, 128);
      ASSERT_TRUE(h.plug->SelectEngineIsa(isa));
      h.plug->SetHost(host, 0);
      h.SetLayout(4, 10);
      h.NoiseIn(1);
      std::mt19937 gen(42);
      auto pick = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
      gAllocations = 0;
      for (int block = 0; block < 4000; ++block)
      {
        TALVO& t = *h.plug;
        switch (block % 8)
        {
        case 0:
          Store(t.mProcessingMode, pick(8) - 1);
          break;
        case 1:
          Store(t.mBandGain[pick(5)], pick(2));
          break;
        case 2:
          Store(t.mXOverFreq[pick(4)], 10.0 + pick(20000));
          break;
        case 3:
          Store(t.mByPass, pick(3));
          break;
        case 4:
          Store(t.mMonitorMode, pick(6));
          Store(t.mMonitorPlacement, pick(5));
          Store(t.mSwapLeftRight, pick(2));
          break;
        case 5:
        {
          std::lock_guard<std::recursive_mutex> lock(t.mEngineMutex);
          t.mDimRamp.SetTarget(pick(2) ? DimTarget(1, -pick(60)) : 1.0);
          Store(t.mOutputVolume, pick(49) - 24.0);
          break;
        }
        case 6:
          Store(t.mCHRoute[pick(5)], pick(7) - 1);
          Store(t.mFilterSlope, pick(2));
          break;
        case 7:
          Store(t.mEnableSideChain, pick(2));
          Store(t.mMonitorSideChain, pick(2));
          h.Processor().SetBypassed(pick(10) == 0);
          break;
        }
        if (block % 1000 == 999)
        {
          h.Processor().SetSampleRate(block % 2000 == 999 ? 96000.0 : 48000.0);
          h.Processor().OnReset();
        }
        // Now and then a longer block, so the block path runs sub-blocks of every kind.
        h.nFrames = block % 5 == 0 ? 128 : 1 + block % 97;
        gCounting = true;
        h.Run();
        gCounting = false;
      }
      EXPECT_EQ(gAllocations.load(), 0);
    }
}
