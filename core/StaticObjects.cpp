// Nothing in the plug-in locks these mutexes or fills these lists. They stay because they are part
// of what loading the plug-in does: process-wide lists of heap records, each under a recursive
// mutex of its own, that live from load to exit and are freed at exit in a fixed order, so that a
// record put on one is never leaked. Their tests check that set-up and that release.

#include "core/StaticObjects.h"

#include <cstdlib>

namespace
{
pthread_mutex_t gFirstMutex;
StaticRecord gTable[kStaticTableSize];
pthread_mutex_t gSecondMutex;
StaticRecord gSingle;
pthread_mutex_t gThirdMutex;
StaticRecord gPair[2];

int gInitCount = 0;
StaticEventHook gHook = nullptr;

void StaticFree(void* block)
{
  if (gHook != nullptr)
    gHook(kStaticEventFree, block);
  std::free(block);
}

void CreateRecursiveMutex(pthread_mutex_t* mutex)
{
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Depth-first to the end of the chain, so that the last record goes first and each record's texts
// follow everything behind it.
template <int kNextWord, int... kTextWords> void FreeChain(StaticRecord record)
{
  if (record == nullptr)
    return;
  StaticRecord next = static_cast<StaticRecord>(record[kNextWord]);
  if (next != nullptr)
  {
    FreeChain<kNextWord, kTextWords...>(next);
    StaticFree(next);
  }
  (StaticFree(record[kTextWords]), ...);
}

template <void (*kFreeChain)(StaticRecord)> void FreeList(StaticRecord* head)
{
  if (head == nullptr || *head == nullptr)
    return;
  kFreeChain(*head);
  StaticFree(*head);
  // A released list is empty again, so a second release finds nothing to free.
  *head = nullptr;
}

// Runs when the library is loaded. From a static archive this file is linked only when something
// refers to one of its symbols, or when the archive is linked whole.
const bool gStaticTablesReady = (InitStaticTables(), true);
} // namespace

void InitStaticTables()
{
  if (gInitCount > 0)
    return;
  ++gInitCount;
  // Each release is registered right after its object is set up, so exit runs them in the
  // reverse order: pair, third mutex, single list, second mutex, table, first mutex.
  CreateRecursiveMutex(&gFirstMutex);
  std::atexit([] { DestroyStaticMutex(&gFirstMutex); });
  for (StaticRecord& head : gTable)
    head = nullptr;
  std::atexit([] { FreeStaticTable(); });
  CreateRecursiveMutex(&gSecondMutex);
  std::atexit([] { DestroyStaticMutex(&gSecondMutex); });
  gSingle = nullptr;
  std::atexit([] { FreeStaticListSecond(&gSingle); });
  CreateRecursiveMutex(&gThirdMutex);
  std::atexit([] { DestroyStaticMutex(&gThirdMutex); });
  gPair[0] = nullptr;
  std::atexit([] { FreeStaticListThird(&gPair[0]); });
  gPair[1] = nullptr;
  std::atexit([] { FreeStaticListThird(&gPair[1]); });
}

void DestroyStaticMutex(pthread_mutex_t* mutex)
{
  if (gHook != nullptr)
    gHook(kStaticEventMutexDestroyed, mutex);
  pthread_mutex_destroy(mutex);
}

void FreeNodeChainFirst(StaticRecord record)
{
  FreeChain<2, 5, 3>(record);
}
void FreeNodeChainSecond(StaticRecord record)
{
  FreeChain<5, 10>(record);
}
void FreeNodeChainThird(StaticRecord record)
{
  FreeChain<7, 5>(record);
}

void FreeStaticTable()
{
  for (int i = kStaticTableSize - 1; i >= 0; --i)
    FreeList<FreeNodeChainFirst>(&gTable[i]);
}

void FreeStaticListSecond(StaticRecord* head)
{
  FreeList<FreeNodeChainSecond>(head);
}
void FreeStaticListThird(StaticRecord* head)
{
  FreeList<FreeNodeChainThird>(head);
}

IStaticObjects GetStaticObjects()
{
  return {&gFirstMutex, gTable, &gSecondMutex, &gSingle, &gThirdMutex, gPair};
}

int StaticTablesInitCount()
{
  return gInitCount;
}

void SetStaticEventHook(StaticEventHook hook)
{
  gHook = hook;
}
