// Kept on purpose off the plug-in's processing path: the engine's module chain, tested on its own.

#include "engine/ModuleChain.h"

#include "engine/ChannelBuffers.h"

void DeleteModule(IDSPModule* module)
{
  delete module;
}

IModuleChain::~IModuleChain()
{
  // Frees each module and its node from head to tail, reading mNext before the node is deleted.
  IModuleListNode* node = mModules.mHead;
  while (node != nullptr)
  {
    IModuleListNode* next = node->mNext;
    DeleteModule(node->mModule);
    delete node;
    node = next;
  }
}

int32_t IModuleChain::AddModule(IDSPModule* module)
{
  if (module == nullptr)
    return -1;
  IModuleListNode* node = new IModuleListNode;
  node->mModule = module;
  node->mPrev = mModules.mTail;
  if (mModules.mTail != nullptr)
    mModules.mTail->mNext = node;
  else
    mModules.mHead = node;
  mModules.mTail = node;
  mModules.mCurrent = node;
  // The cursor moves to the new tail, at the index it had as the count before the increment; the
  // first module gets index 0 and the call returns 1.
  mModules.mCurrentIndex = static_cast<int32_t>(mModules.mCount);
  ++mModules.mCount;
  return static_cast<int32_t>(mModules.mCount);
}

IDSPModule* IModuleChain::GetModule(int32_t index)
{
  // mCurrentIndex is -1 only while the list is empty, so past this check mCurrent is never null.
  if (mModules.mCurrentIndex < 0)
    return nullptr;
  IModuleList& list = mModules;
  // Past the end the walk stops at the tail: with three modules, index 5 returns module 2 and the
  // cursor stays at 2.
  while (index > list.mCurrentIndex && list.mCurrent->mNext != nullptr)
  {
    list.mCurrent = list.mCurrent->mNext;
    ++list.mCurrentIndex;
  }
  while (index < list.mCurrentIndex && list.mCurrent->mPrev != nullptr)
  {
    list.mCurrent = list.mCurrent->mPrev;
    --list.mCurrentIndex;
  }
  return list.mCurrent->mModule;
}

void IModuleChain::Prepare(int32_t numChannels, int32_t blockSize, double sampleRate)
{
  mNumChannels = numChannels;
  mBlockSize = blockSize;
  mSampleRate = sampleRate;
  // Rising indices move the cursor one node per call, so the loop costs one step per module.
  for (int32_t i = 0; i < NModules(); ++i)
  {
    IDSPModule* module = GetModule(i);
    module->SetNumChannels(numChannels);
    module->SetFramesPerBlock(blockSize);
    module->SetSampleRate(sampleRate);
  }
}

void IModuleChain::ProcessBlock(double** inputs, double** outputs, int32_t numFrames)
{
  if (numFrames < 0)
    return;
  const uint64_t frames = static_cast<uint64_t>(numFrames);
  // scratch carries each module's input: after every active module its outputs are copied back
  // here for the next one to read.
  double** scratch = AllocChannelBuffers(frames, mNumChannels);

  if (NModules() > 0)
    CopyChannelBuffers(inputs, scratch, frames, mNumChannels, 0);
  else
    CopyChannelBuffers(inputs, outputs, frames, mNumChannels, 0);

  // The count is read at every step, so a module appended while the block runs still takes part.
  for (int32_t i = 0; i < NModules(); ++i)
  {
    IDSPModule* module = GetModule(i);
    // An inactive module is skipped, so the next active one reads the same scratch contents.
    if (!module->IsActive())
      continue;
    module->Process(scratch, outputs, numFrames);
    CopyChannelBuffers(outputs, scratch, frames, mNumChannels, 0);
  }

  FreeChannelBuffers(scratch, mNumChannels);
}
