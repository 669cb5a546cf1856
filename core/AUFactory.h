#pragma once

#include "core/TALVO.h"
#include "kit/AUInterface.h"

#include <cstddef>

// The factory's block for one instance: the plug-in interface the host holds, the plug-in's own
// construct and destruct functions, two pads, then the room for exactly one TALVO. The C
// allocator aligns the block for any object and 64 is a multiple of that alignment, so the
// storage suits a TALVO without padding of its own.
struct AUFactoryBlock
{
  TalvoPlugInInterface iface;
  TALVO* (*construct)(void* memory, TalvoComponentInstance instance);
  void (*destruct)(void* memory);
  void* pad[2];
  unsigned char storage[sizeof(TALVO)];
};

static_assert(offsetof(AUFactoryBlock, iface) == 0 && offsetof(AUFactoryBlock, construct) == 32 &&
                  offsetof(AUFactoryBlock, destruct) == 40 && offsetof(AUFactoryBlock, pad) == 48 &&
                  offsetof(AUFactoryBlock, storage) == kTalvoInstanceStorageOffset,
              "words at 0, 8, 16, 24 (interface), 32 construct, 40 destruct, 48 and 56 pads, storage at 64");
static_assert(alignof(TALVO) <= alignof(std::max_align_t) &&
                  kTalvoInstanceStorageOffset % alignof(std::max_align_t) == 0,
              "the C allocator's alignment suffices for the storage");
static_assert(sizeof(AUFactoryBlock) == kTalvoInstanceStorageOffset + sizeof(TALVO),
              "no padding after the storage");

// What the plug-in interface's four words and the construct and destruct words point to.
// [host-thread: open or close] The host calls them on its own thread, one instance at a time per
// block; Lookup on any thread.
struct AUFactory
{
  // Constructs the instance in the block's storage through the block's construct word, gives the
  // kit the host's handle, drops the preset slots that are not initialised; 0. When construction
  // throws (memory exhausted), the block is freed and kTalvoErr_Internal returned instead.
  static TalvoStatus Open(void* self, TalvoComponentInstance instance);
  // Destroys the instance through the block's destruct word and frees the block; 0.
  static TalvoStatus Close(void* self);
  // [any-thread] The kit's handler for an Audio Unit selector, null for any other (MIDI selectors
  // included).
  static TalvoMethod Lookup(int selector);
  // MakePlug(memory); the handle is not used here.
  static TALVO* Construct(void* memory, TalvoComponentInstance instance);
  // The destructor of the TALVO in memory, without freeing memory.
  static void Destruct(void* memory);
};

// [host-thread: open] A TALVO made with new (memory null) or constructed in memory, with the
// editor's pieces SetPlugEditorPieces gave. When construction throws, what was allocated here is
// freed (never the memory given) and the exception passes on.
TALVO* MakePlug(void* memory);

// [host-thread: load] The editor's pieces that every instance MakePlug makes is created with, and
// so every instance a host makes through TALVO_Entry or TALVO_Factory. Until it is called there
// are none, and such instances go without them (core/TALVO.h, TALVOEditorPieces). The bundle calls
// it once while it is loaded, before a host can reach an entry point; it is not for a process in
// which instances are being made.
void SetPlugEditorPieces(const TALVOEditorPieces& editor);

extern "C"
{
  // [host-thread: request] The Component Manager entry: passes both arguments to the kit's
  // dispatcher, whose open selector creates the instance with MakePlug(null).
  __attribute__((visibility("default"))) TalvoStatus TALVO_Entry(TalvoComponentParameters* params,
                                                                 void* storage);
  // [host-thread: open] The factory: a new block (C allocator) with its header filled and its
  // storage untouched, as the host's plug-in interface; null when the block cannot be allocated.
  __attribute__((visibility("default"))) void* TALVO_Factory(const void* description);
}
