/*
 * Checks the static-object tables and their release functions through an event hook that each test
 * installs and that records every free and mutex destruction in order. The test builds records as
 * malloc'd word arrays filled with a sentinel, links them through one word, and puts malloc'd
 * texts in others. It then checks the one-time initialisation, that each release frees records
 * from last to first (texts before their record), that null texts and empty lists are handled, and
 * that mutex destruction is reported.
 */
#include "core/StaticObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Event
{
  EStaticEvent kind;
  const void* address;
  bool operator==(const Event& o) const { return kind == o.kind && address == o.address; }
};

// A global, because the hook is a plain function pointer; SetUp clears it before each test.
std::vector<Event> gEvents;

void Record(EStaticEvent kind, const void* address)
{
  gEvents.push_back({kind, address});
}

// Installs the event hook for one test and removes it again.
class StaticObjects : public testing::Test
{
protected:
  void SetUp() override
  {
    gEvents.clear();
    // The hook is installed before each test body runs and removed in TearDown, so no event
    // outlives its test.
    SetStaticEventHook(&Record);
  }
  void TearDown() override { SetStaticEventHook(nullptr); }
};

// Words no release may touch hold this: freeing it would be caught by the allocator checks.
void* const kUnusedWord = reinterpret_cast<void*>(uintptr_t{0x5a5a5a5a5a5a5a5a});

StaticRecord NewRecord(int numWords)
{
  // Every word starts as the sentinel, so only the words a test sets hold real pointers.
  StaticRecord r = static_cast<StaticRecord>(std::malloc(sizeof(void*) * numWords));
  for (int w = 0; w < numWords; ++w)
    r[w] = kUnusedWord;
  return r;
}

char* NewText(const char* s)
{
  char* t = static_cast<char*>(std::malloc(std::strlen(s) + 1));
  std::strcpy(t, s);
  return t;
}
} // namespace

TEST_F(StaticObjects, InitialisedOnceWhenTheLibraryIsLoaded)
{
  // Nothing in this program calls InitStaticTables: the count shows the static initialiser ran.
  EXPECT_EQ(StaticTablesInitCount(), 1);
  InitStaticTables();
  // Calling InitStaticTables again leaves the count at 1.
  EXPECT_EQ(StaticTablesInitCount(), 1);

  const IStaticObjects objects = GetStaticObjects();
  for (int i = 0; i < kStaticTableSize; ++i)
    EXPECT_EQ(objects.table[i], nullptr) << "head " << i;
  EXPECT_EQ(*objects.single, nullptr);
  EXPECT_EQ(objects.pair[0], nullptr);
  EXPECT_EQ(objects.pair[1], nullptr);

  // Each of the three mutexes is locked twice by the same thread, then unlocked twice.
  for (pthread_mutex_t* m : {objects.firstMutex, objects.secondMutex, objects.thirdMutex})
  {
    // A recursive mutex can be taken again by the thread that holds it.
    ASSERT_EQ(pthread_mutex_trylock(m), 0);
    EXPECT_EQ(pthread_mutex_trylock(m), 0);
    pthread_mutex_unlock(m);
    pthread_mutex_unlock(m);
  }
}

TEST_F(StaticObjects, ListsAreFreedFromTheLastRecordBackToTheFirst)
{
  struct Case
  {
    const char* name;
    int numWords;
    // nextWord is the index of the word that links to the next record; textWords are freed in the
    // order listed, before their record.
    int nextWord;
    std::vector<int> textWords; // in the order they are freed
    StaticRecord* head;
    void (*release)(StaticRecord* head);
  };
  StaticRecord single = nullptr;
  StaticRecord third = nullptr;
  StaticRecord* tableHead = &GetStaticObjects().table[7];
  const Case kCases[] = {
      {"first kind, table head 7", 6, 2, {5, 3}, tableHead, [](StaticRecord*) { FreeStaticTable(); }},
      {"second kind", 11, 5, {10}, &single, &FreeStaticListSecond},
      {"third kind", 8, 7, {5}, &third, &FreeStaticListThird},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    gEvents.clear();
    StaticRecord records[3];
    for (StaticRecord& r : records)
    {
      r = NewRecord(c.numWords);
      for (int w : c.textWords)
        r[w] = NewText("text");
    }
    records[0][c.nextWord] = records[1];
    records[1][c.nextWord] = records[2];
    records[2][c.nextWord] = nullptr;
    *c.head = records[0];

    std::vector<Event> expected;
    // The expected order walks the three records from the last to the first.
    for (int i = 2; i >= 0; --i)
    {
      for (int w : c.textWords)
        expected.push_back({kStaticEventFree, records[i][w]});
      expected.push_back({kStaticEventFree, records[i]});
    }

    c.release(c.head);
    EXPECT_EQ(gEvents, expected);
    // Each release also sets the head to null, which is why a second call finds nothing to free.
    EXPECT_EQ(*c.head, nullptr);

    // An emptied list releases nothing a second time.
    gEvents.clear();
    c.release(c.head);
    EXPECT_TRUE(gEvents.empty());
  }
}

TEST_F(StaticObjects, NullTextsGoToFreeAndEmptyChainsFreeOnlyTheirTexts)
{
  StaticRecord r = NewRecord(6);
  r[2] = nullptr;
  r[3] = NewText("three");
  r[5] = nullptr;
  const void* text = r[3];
  // The link word is null, so the chain is empty: only the text words (5, then 3) are freed,
  // including the null one, and the record itself is left for the test to free.
  FreeNodeChainFirst(r);
  EXPECT_EQ(gEvents, (std::vector<Event>{{kStaticEventFree, nullptr}, {kStaticEventFree, text}}));
  std::free(r);

  gEvents.clear();
  FreeNodeChainSecond(nullptr);
  FreeStaticListThird(nullptr);
  // Null heads produce no events at all.
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(StaticObjects, DestroyingAMutexIsReported)
{
  pthread_mutex_t m;
  pthread_mutex_init(&m, nullptr);
  DestroyStaticMutex(&m);
  // The event carries the address of the destroyed mutex.
  EXPECT_EQ(gEvents, (std::vector<Event>{{kStaticEventMutexDestroyed, &m}}));
}
