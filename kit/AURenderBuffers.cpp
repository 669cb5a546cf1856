/*
 * Stages audio for render between the host's 32-bit float buffer lists and the plug-in's double
 * channel buffers. Allocate sizes every per-channel vector to one block. For each input bus,
 * PullList hands the host a list over the float pull buffers, and TakePulled widens what was
 * written into the double inputs and marks those channels delivered. ClearDelivered resets the
 * marks, PointAt builds the pointer arrays from them, and Deliver narrows the outputs into the
 * host's list.
 */
#include "kit/AURenderBuffers.h"

#include <algorithm>

namespace iplug
{
namespace
{
constexpr uint32_t kBytesPerSample = sizeof(float);
} // namespace

void IAURenderBuffers::Allocate(size_t nIn, size_t nOut, size_t frames)
{
  // Callers keep nFrames at most frames, and channel indexes below nIn or nOut.
  mPullBuffers.assign(nIn, std::vector<float>(frames));
  mInputs.assign(nIn, std::vector<double>(frames));
  mOutputs.assign(nOut, std::vector<double>(frames));
  mInputPtrs.assign(nIn, nullptr);
  mOutputPtrs.assign(nOut, nullptr);
  mDelivered.assign(nIn, false);
  mFrames = static_cast<uint32_t>(frames);
}

TalvoBufferList& IAURenderBuffers::PullList(int first, int nChannels, uint32_t nFrames)
{
  // nChannels may not exceed kTalvoMaxBuffersPerList, the size of buffers.
  mPullList.numberBuffers = static_cast<uint32_t>(nChannels);
  for (int c = 0; c < nChannels; ++c)
  {
    TalvoBuffer& b = mPullList.buffers[c];
    b.numberChannels = 1;
    b.dataByteSize = nFrames * kBytesPerSample;
    b.data = mPullBuffers[static_cast<size_t>(first + c)].data();
  }
  return mPullList;
}

void IAURenderBuffers::TakePulled(int first, int nChannels, uint32_t nFrames)
{
  for (int c = 0; c < nChannels; ++c)
  {
    // Reads through the pointers PullList set, so it must follow PullList for the same bus.
    const float* from = mPullList.buffers[c].data;
    double* to = mInputs[static_cast<size_t>(first + c)].data();
    for (uint32_t i = 0; i < nFrames; ++i)
      to[i] = static_cast<double>(from[i]);
    mDelivered[static_cast<size_t>(first + c)] = true;
  }
}

void IAURenderBuffers::ClearDelivered()
{
  std::fill(mDelivered.begin(), mDelivered.end(), false);
}

void IAURenderBuffers::PointAt(int start, int nOutputs)
{
  for (size_t c = 0; c < mInputPtrs.size(); ++c)
    mInputPtrs[c] = mDelivered[c] ? mInputs[c].data() + start : nullptr;
  for (size_t c = 0; c < mOutputPtrs.size(); ++c)
    mOutputPtrs[c] = static_cast<int>(c) < nOutputs ? mOutputs[c].data() + start : nullptr;
}

void IAURenderBuffers::Deliver(TalvoBufferList& ioData, int nChannels, uint32_t nFrames) const
{
  for (int c = 0; c < nChannels; ++c)
  {
    TalvoBuffer& b = ioData.buffers[c];
    const double* from = mOutputs[static_cast<size_t>(c)].data();
    for (uint32_t i = 0; i < nFrames; ++i)
      b.data[i] = static_cast<float>(from[i]);
    b.dataByteSize = nFrames * kBytesPerSample;
  }
}

TalvoStatus CheckBufferList(const TalvoBufferList& list, uint32_t nChannels, uint32_t nFrames)
{
  // A stereo bus of 256 frames needs two one-channel buffers, each holding at least 1024 bytes.
  if (list.numberBuffers != nChannels)
    return kTalvoErr_InvalidBufferList;
  for (uint32_t c = 0; c < nChannels; ++c)
  {
    const TalvoBuffer& b = list.buffers[c];
    if (!b.data)
      return kTalvoErr_NullPointer;
    if (b.numberChannels != 1 || b.dataByteSize < nFrames * kBytesPerSample)
      return kTalvoErr_InvalidBufferList;
  }
  return kTalvoNoErr;
}
} // namespace iplug
