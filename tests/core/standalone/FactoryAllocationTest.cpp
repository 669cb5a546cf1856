// The factory's memory: every operator new and delete of this program is counted, and free is
// watched for the factory's block, so that closing frees the block exactly once and a
// construction that runs out of memory leaves nothing behind.

#include "core/AUFactory.h"
#include "tests/core/ReplacedGlobalNew.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

namespace
{
std::atomic<long> gLive{0};
std::atomic<long> gNews{0};
std::atomic<long> gFailAt{-1}; // the new with this number throws; -1: none
std::atomic<void*> gWatched{nullptr};
std::atomic<int> gWatchedFrees{0};

void* Allocate(std::size_t size)
{
  const long n = gNews.fetch_add(1, std::memory_order_relaxed);
  if (n == gFailAt.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  gLive.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Release(void* p)
{
  if (!p)
    return;
  gLive.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer owns free and reports a double or missing free itself.
constexpr bool kCountsFrees = false;
#else
constexpr bool kCountsFrees = true;

using FreeFunc = void (*)(void*);
FreeFunc gRealFree = nullptr;

// Every free of the process comes here first; the C library's free does the work. The watched
// block is counted.
extern "C" void free(void* p) noexcept
{
  if (!gRealFree)
    gRealFree = reinterpret_cast<FreeFunc>(dlsym(RTLD_NEXT, "free"));
  if (p && p == gWatched.load(std::memory_order_relaxed))
    gWatchedFrees.fetch_add(1, std::memory_order_relaxed);
  if (gRealFree)
    gRealFree(p);
}
#endif

void* TestAllocate(std::size_t size)
{
  return Allocate(size);
}
void TestRelease(void* p) noexcept
{
  Release(p);
}

namespace
{
// One open and close, to warm every lazily built library cache; returns how many news it took.
long NewsOfOneInstance()
{
  void* block = TALVO_Factory(nullptr);
  TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
  const long before = gNews.load();
  EXPECT_EQ(iface->Open(block, nullptr), kTalvoNoErr);
  const long news = gNews.load() - before;
  EXPECT_EQ(iface->Close(block), kTalvoNoErr);
  return news;
}
} // namespace

TEST(FactoryAllocation, CloseFreesTheBlockExactlyOnce)
{
  NewsOfOneInstance();
  const long live = gLive.load();
  void* block = TALVO_Factory(nullptr);
  ASSERT_NE(block, nullptr);
  gWatched = block;
  gWatchedFrees = 0;
  TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
  ASSERT_EQ(iface->Open(block, nullptr), kTalvoNoErr);
  EXPECT_GT(gLive.load(), live);
  EXPECT_EQ(gWatchedFrees.load(), 0);
  EXPECT_EQ(iface->Close(block), kTalvoNoErr);
  if (kCountsFrees)
  {
    EXPECT_EQ(gWatchedFrees.load(), 1);
  }
  gWatched = nullptr;
  // Everything the instance allocated went with it.
  EXPECT_EQ(gLive.load(), live);
}

TEST(FactoryAllocation, OpenThatRunsOutOfMemoryFreesTheBlockAndLeavesNothing)
{
  const long news = NewsOfOneInstance();
  ASSERT_GT(news, 0);
  // Each allocation of a construction fails once, in turn.
  long refused = 0;
  for (long k = 0; k < news; ++k)
  {
    SCOPED_TRACE(k);
    const long live = gLive.load();
    void* block = TALVO_Factory(nullptr);
    ASSERT_NE(block, nullptr);
    gWatched = block;
    gWatchedFrees = 0;
    TalvoPlugInInterface* iface = static_cast<TalvoPlugInInterface*>(block);
    gFailAt = gNews.load() + k;
    const TalvoStatus status = iface->Open(block, nullptr);
    gFailAt = -1;
    if (status == kTalvoNoErr)
    {
      // The failure was one the construction copes with.
      EXPECT_EQ(iface->Close(block), kTalvoNoErr);
    }
    else
    {
      EXPECT_EQ(status, kTalvoErr_Internal);
      ++refused;
    }
    if (kCountsFrees)
    {
      EXPECT_EQ(gWatchedFrees.load(), 1);
    }
    gWatched = nullptr;
    ASSERT_EQ(gLive.load(), live);
  }
  EXPECT_GT(refused, 0);
}

TEST(FactoryAllocation, MakePlugThatRunsOutOfMemoryFreesItsAllocationAndPassesTheThrowOn)
{
  NewsOfOneInstance();
  const long live = gLive.load();
  gFailAt = gNews.load() + 1; // the object itself is allocated; a member's allocation then fails
  EXPECT_THROW(MakePlug(nullptr), std::bad_alloc);
  gFailAt = -1;
  EXPECT_EQ(gLive.load(), live);
}
