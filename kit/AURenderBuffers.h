#pragma once

#include "kit/AUInterface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iplug
{
// What render converts through, sized at initialisation for the maximum frames: the 32-bit
// buffers the input callbacks fill, the 64-bit buffers of the kit's channel lists, the pointers a
// segment of the block hands the plug-in, and which inputs delivered this block.
//
// Allocate runs on the main thread while render is refused (the instance is not initialised);
// everything else is render's, on the audio thread: no allocation, no lock, no system call.
class IAURenderBuffers
{
public:
  // [main-thread] nIn and nOut channels of frames samples each.
  void Allocate(size_t nIn, size_t nOut, size_t frames);
  uint32_t Frames() const { return mFrames; }

  // [audio-thread] The list an input callback fills: nChannels buffers of nFrames 32-bit samples,
  // the kit's input channels first.. onwards.
  TalvoBufferList& PullList(int first, int nChannels, uint32_t nFrames);
  // [audio-thread] The pulled samples of the list as input channels first.., which now count as
  // delivered this block.
  void TakePulled(int first, int nChannels, uint32_t nFrames);
  // [audio-thread] No input has delivered yet (the start of a block).
  void ClearDelivered();
  size_t NInputs() const { return mDelivered.size(); }
  bool Delivered(size_t channel) const { return mDelivered[channel]; }

  // [audio-thread] The plug-in's pointers for the frames from start on: each delivered input and
  // each of the first nOutputs outputs, null for the others.
  void PointAt(int start, int nOutputs);
  double** InputPointers() { return mInputPtrs.data(); }
  double** OutputPointers() { return mOutputPtrs.data(); }
  double* Input(size_t channel) { return mInputs[channel].data(); }
  double* Output(size_t channel) { return mOutputs[channel].data(); }

  // [audio-thread] The first nChannels outputs, nFrames of each, as the 32-bit samples of the
  // host's buffers (which CheckBufferList passed), with their sizes set.
  void Deliver(TalvoBufferList& ioData, int nChannels, uint32_t nFrames) const;

private:
  std::vector<std::vector<float>> mPullBuffers;
  std::vector<std::vector<double>> mInputs;
  std::vector<std::vector<double>> mOutputs;
  std::vector<double*> mInputPtrs;
  std::vector<double*> mOutputPtrs;
  std::vector<bool> mDelivered;
  uint32_t mFrames = 0;
  TalvoBufferList mPullList{};
};

// [any-thread] A buffer list as render takes one from the host: nChannels buffers, each of one
// channel with room for nFrames 32-bit samples. kTalvoErr_InvalidBufferList for the wrong number
// or shape of buffers, kTalvoErr_NullPointer for a buffer without data.
TalvoStatus CheckBufferList(const TalvoBufferList& list, uint32_t nChannels, uint32_t nFrames);
} // namespace iplug
