#pragma once

// Kept on purpose off the plug-in's processing path: the engine's module chain, tested on its own.

#include <cstdint>

// A serial chain of processing modules: each active module reads the previous active module's
// result (the chain's input, for the first) and the outputs end up holding the last one's.
// [caller-thread] One thread at a time; Process allocates, so not the audio thread.

// The interface of one module of the chain.
class IDSPModule
{
public:
  virtual ~IDSPModule() = default;
  virtual void Process(double** inputs, double** outputs, int32_t numFrames) = 0;
  virtual void SetNumChannels(int32_t numChannels) = 0;
  virtual void SetFramesPerBlock(int32_t framesPerBlock) = 0;
  virtual void SetSampleRate(double sampleRate) = 0;
  virtual bool IsActive() = 0;
};

// Deletes a module through its virtual destructor; null is ignored.
void DeleteModule(IDSPModule* module);

struct IModuleListNode
{
  IDSPModule* mModule = nullptr;
  IModuleListNode* mNext = nullptr; // null at the tail
  IModuleListNode* mPrev = nullptr; // null at the head
};

// Doubly linked list of owned modules with a cursor, so that walking the chain by index costs one
// step per module instead of a walk from the head each time.
struct IModuleList
{
  IModuleListNode* mHead = nullptr;
  IModuleListNode* mTail = nullptr;
  IModuleListNode* mCurrent = nullptr;
  int32_t mCurrentIndex = -1; // -1 while the list is empty
  uint32_t mCount = 0;
};

class IModuleChain
{
public:
  IModuleChain() = default;
  ~IModuleChain();
  IModuleChain(const IModuleChain&) = delete;
  IModuleChain& operator=(const IModuleChain&) = delete;

  // Appends and takes ownership; the new module becomes the cursor. Returns the new count, or -1
  // (nothing added) for a null module.
  int32_t AddModule(IDSPModule* module);

  // Moves the cursor toward index one node at a time. Indices past the end give the last module,
  // negative ones the first; an empty chain gives null.
  IDSPModule* GetModule(int32_t index);

  int32_t NModules() const { return static_cast<int32_t>(mModules.mCount); }

  // Passes channel count, block size and sample rate to every module, in that order per module.
  void Prepare(int32_t numChannels, int32_t blockSize, double sampleRate);

  // Runs the block through every active module. Allocates a scratch buffer of the prepared channel
  // count on every call, so it is not for the audio thread. Copies go only where both channel
  // pointers are non-null; before the first Prepare the chain has zero channels and copies nothing.
  // A negative frame count does nothing.
  void ProcessBlock(double** inputs, double** outputs, int32_t numFrames);

  // Read-only view of the list and its cursor.
  const IModuleList& ModuleList() const { return mModules; }

private:
  int32_t mNumChannels = 0;
  int32_t mBlockSize = 0;
  double mSampleRate = 0.0;
  IModuleList mModules;
};
