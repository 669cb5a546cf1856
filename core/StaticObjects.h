#pragma once

// Nothing in the plug-in locks these mutexes or fills these lists. They stay because they are part
// of what loading the plug-in does: process-wide lists of heap records, each under a recursive
// mutex of its own, that live from load to exit and are freed at exit in a fixed order, so that a
// record put on one is never leaked. Their tests check that set-up and that release.

#include <pthread.h>

// [host-thread: load or exit] Every function: the library's loading and the process's exit run
// them, tests on their main thread.
//
// Global objects of the plug-in core: three recursive mutexes and 34 heads of singly linked lists
// of heap records that own heap texts. They are set up once when the library is loaded and
// released at process exit, in the reverse order of their set-up. Nothing in the plug-in locks
// the mutexes or adds records; the lists stay empty unless something fills them in between. The
// mutexes are recursive so that a user of the lists that holds one may take it again on the same
// thread (a walk that calls back into code locking the same list) without deadlocking itself.
//
// A record is a block of 8-byte words from the C allocator, and so is each text it owns. Only the
// words below are used:
//   first kind  (the 31 heads of the list table): next record in word 2, texts in words 3 and 5
//   second kind (the single list):                next record in word 5, text in word 10
//   third kind  (the pair of lists):              next record in word 7, text in word 5

using StaticRecord = void**;

constexpr int kStaticTableSize = 31;

// Sets up the objects and registers each one's exit-time release right after it. Runs from this
// file's static initialiser; any later call does nothing.
void InitStaticTables();

void DestroyStaticMutex(pthread_mutex_t* mutex);

// Release the lists (the table's 31 heads from the last to the first) and leave their heads null.
void FreeStaticTable();
void FreeStaticListSecond(StaticRecord* head);
void FreeStaticListThird(StaticRecord* head);

// Release everything a record owns, its successors included: the successors from the last back to
// the first, each record's texts after everything behind it. The record itself is not freed.
void FreeNodeChainFirst(StaticRecord record);
void FreeNodeChainSecond(StaticRecord record);
void FreeNodeChainThird(StaticRecord record);

// Inspection for tests. The objects in their set-up order.
struct IStaticObjects
{
  pthread_mutex_t* firstMutex;
  StaticRecord* table; // kStaticTableSize heads
  pthread_mutex_t* secondMutex;
  StaticRecord* single;
  pthread_mutex_t* thirdMutex;
  StaticRecord* pair; // two heads
};
IStaticObjects GetStaticObjects();
int StaticTablesInitCount();

// Test-only hook, called before every free and every mutex destruction of this unit (also for
// null texts, which go to free like any other).
enum EStaticEvent
{
  kStaticEventFree = 0,
  kStaticEventMutexDestroyed,
};
using StaticEventHook = void (*)(EStaticEvent event, const void* address);
void SetStaticEventHook(StaticEventHook hook);
