// Construction when memory runs out: every allocation of the constructor is made to fail in turn.
// Each attempt either throws std::bad_alloc with everything released, or (where a part passes a
// failed allocation over) gives a whole instance; either way nothing stays allocated afterwards.
// The one exception is an allocation that fails inside the XML library's parser, which then loses
// the node it was building: for those the attempt must only end cleanly.

#include "core/TALVO.h"
#include "tests/core/ReplacedGlobalNew.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>

namespace
{
std::atomic<long> gLive{0};      // blocks handed out and not yet freed
std::atomic<long> gCountdown{0}; // the allocation that fails when it reaches 0; 0: none
std::atomic<bool> gFailedInXmlLibrary{false};

// Whether the XML library is among the callers of the allocation being made.
bool InXmlLibrary()
{
  void* frames[64];
  const int n = backtrace(frames, 64);
  for (int i = 0; i < n; ++i)
  {
    Dl_info info;
    if (dladdr(frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "libtinyxml"))
      return true;
  }
  return false;
}

void* Allocate(std::size_t size)
{
  if (gCountdown.load(std::memory_order_relaxed) > 0 && gCountdown.fetch_sub(1) == 1)
  {
    gFailedInXmlLibrary = InXmlLibrary();
    throw std::bad_alloc();
  }
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  gLive.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Free(void* p)
{
  if (!p)
    return;
  gLive.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
} // namespace

// The leak checker is off here: this program counts every block itself, and the XML library's
// losses (above) are expected.
extern "C" const char* __asan_default_options()
{
  return "detect_leaks=0";
}

void* TestAllocate(std::size_t size)
{
  return Allocate(size);
}
void TestRelease(void* p) noexcept
{
  Free(p);
}

TEST(ConstructionFailure, EveryFailedAllocationReleasesWhatWasBuilt)
{
  talvo_test::ScopedDataHome home;
  // A default preset and a settings file, so that the loading steps allocate too.
  {
    TALVO writer(MakeTALVOInstanceInfo());
    writer.GetParam(kDimVal)->Set(-24.0);
    ASSERT_TRUE(IXMLPreset::SaveDefaultPreset(&writer, writer.mAUFolder));
  }
  home.WriteFile("TALVO/plugin.ini", "HasUI=1\n");
  delete new TALVO(MakeTALVOInstanceInfo()); // first-use statics settle here
  InXmlLibrary();                            // and the stack walker's own

  int failures = 0;
  int checked = 0;
  bool completed = false;
  for (long k = 1; k < 100000 && !completed; ++k)
  {
    const long before = gLive.load();
    gFailedInXmlLibrary = false;
    gCountdown.store(k);
    TALVO* plug = nullptr;
    try
    {
      plug = new TALVO(MakeTALVOInstanceInfo());
    }
    catch (const std::bad_alloc&)
    {
      ++failures;
    }
    // Still counting down: allocation k never came, so the whole constructor ran.
    completed = gCountdown.load() > 0;
    gCountdown.store(0);
    if (completed)
    {
      EXPECT_EQ(plug->GetParam(kDimVal)->Value(), -24.0);
    }
    delete plug;
    if (gFailedInXmlLibrary)
      continue;
    ++checked;
    ASSERT_EQ(gLive.load(), before) << "allocation " << k << " failed: something stayed allocated";
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 100);
  EXPECT_GT(checked, 100);
}
