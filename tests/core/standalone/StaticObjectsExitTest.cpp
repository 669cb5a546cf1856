// The exit-time releases of the static objects, observed in a child process that fills the lists
// and then exits: the child reports the order it expects, then every free and mutex destruction as
// it happens, through a pipe.
#include "core/StaticObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Event
{
  int kind; // EStaticEvent, or kPlanned for the child's expectation
  const void* address;
  bool operator==(const Event& o) const { return kind == o.kind && address == o.address; }
};
constexpr int kPlanned = 100;

int gPipe = -1;

void Send(int kind, const void* address)
{
  const Event e{kind, address};
  if (write(gPipe, &e, sizeof e) != static_cast<ssize_t>(sizeof e))
    _exit(3);
}

void Hook(EStaticEvent kind, const void* address)
{
  Send(kind, address);
}

void Plan(EStaticEvent kind, const void* address)
{
  Send(kPlanned + kind, address);
}

StaticRecord NewRecord(int numWords)
{
  StaticRecord r = static_cast<StaticRecord>(std::calloc(numWords, sizeof(void*)));
  return r;
}

char* NewText()
{
  return static_cast<char*>(std::malloc(8));
}

// Runs fill in a child that then exits normally; returns the planned and the observed events.
void RunChild(void (*fill)(), std::vector<Event>& planned, std::vector<Event>& observed)
{
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0)
  {
    close(fds[0]);
    gPipe = fds[1];
    fill();
    SetStaticEventHook(&Hook);
    std::exit(0);
  }
  close(fds[1]);
  Event e;
  while (read(fds[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e))
  {
    if (e.kind >= kPlanned)
      planned.push_back({e.kind - kPlanned, e.address});
    else
      observed.push_back(e);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// One record in table heads 0 and 30, in the single list and in each head of the pair, with three
// records in table head 12.
void FillEveryList()
{
  const IStaticObjects o = GetStaticObjects();
  StaticRecord t0 = NewRecord(6), t30 = NewRecord(6), single = NewRecord(11), p0 = NewRecord(8),
               p1 = NewRecord(8);
  StaticRecord chain[3] = {NewRecord(6), NewRecord(6), NewRecord(6)};
  for (StaticRecord r : {t0, t30, chain[0], chain[1], chain[2]})
  {
    r[3] = NewText();
    r[5] = NewText();
  }
  chain[0][2] = chain[1];
  chain[1][2] = chain[2];
  single[10] = NewText();
  p0[5] = NewText();
  p1[5] = NewText();
  o.table[0] = t0;
  o.table[12] = chain[0];
  o.table[30] = t30;
  *o.single = single;
  o.pair[0] = p0;
  o.pair[1] = p1;

  auto first = [](StaticRecord r)
  {
    Plan(kStaticEventFree, r[5]);
    Plan(kStaticEventFree, r[3]);
    Plan(kStaticEventFree, r);
  };
  Plan(kStaticEventFree, p1[5]);
  Plan(kStaticEventFree, p1);
  Plan(kStaticEventFree, p0[5]);
  Plan(kStaticEventFree, p0);
  Plan(kStaticEventMutexDestroyed, o.thirdMutex);
  Plan(kStaticEventFree, single[10]);
  Plan(kStaticEventFree, single);
  Plan(kStaticEventMutexDestroyed, o.secondMutex);
  first(t30);
  first(chain[2]);
  first(chain[1]);
  first(chain[0]);
  first(t0);
  Plan(kStaticEventMutexDestroyed, o.firstMutex);
}

void FillNothing()
{
  const IStaticObjects o = GetStaticObjects();
  Plan(kStaticEventMutexDestroyed, o.thirdMutex);
  Plan(kStaticEventMutexDestroyed, o.secondMutex);
  Plan(kStaticEventMutexDestroyed, o.firstMutex);
}
} // namespace

TEST(StaticObjectsAtExit, EmptyListsOnlyDestroyTheMutexesInReverseOrder)
{
  std::vector<Event> planned, observed;
  RunChild(&FillNothing, planned, observed);
  ASSERT_EQ(planned.size(), 3u);
  EXPECT_EQ(observed, planned);
}

TEST(StaticObjectsAtExit, ReleasesRunInReverseOrderOfSetUp)
{
  std::vector<Event> planned, observed;
  RunChild(&FillEveryList, planned, observed);
  ASSERT_EQ(planned.size(), 24u);
  EXPECT_EQ(observed, planned);
}
