// Kept on purpose off the plug-in's processing path: the module chain's buffers, tested on their own.

#include "engine/ChannelBuffers.h"

#include <cstring>

double** AllocChannelBuffers(uint64_t numFrames, int32_t numChannels)
{
  if (numChannels < 0)
    return nullptr;
  double** buffers = new double*[numChannels]();
  try
  {
    for (int32_t c = 0; c < numChannels; ++c)
      buffers[c] = new double[numFrames];
  }
  catch (...)
  {
    // Give back the channels already made before the failure surfaces.
    FreeChannelBuffers(buffers, numChannels);
    throw;
  }
  return buffers;
}

void FreeChannelBuffers(double** buffers, int32_t numChannels)
{
  if (buffers == nullptr)
    return;
  for (int32_t c = 0; c < numChannels; ++c)
    delete[] buffers[c];
  delete[] buffers;
}

void CopyChannelBuffers(const double* const* src, double* const* dst, uint64_t numFrames, int32_t numChannels,
                        uint64_t dstOffset)
{
  if (src == nullptr || dst == nullptr)
    return;
  for (int32_t c = 0; c < numChannels; ++c)
    CopyChannelBuffer(src[c], dst[c], numFrames, dstOffset);
}

void CopyChannelBuffer(const double* src, double* dst, uint64_t numFrames, uint64_t dstOffset)
{
  if (src == nullptr || dst == nullptr || numFrames == 0)
    return;
  // memmove: a channel copied onto itself at an offset overlaps.
  std::memmove(dst + dstOffset, src, numFrames * sizeof(double));
}

void ClearChannelBuffers(double* const* buffers, uint64_t numFrames, int32_t numChannels)
{
  if (buffers == nullptr || numFrames == 0)
    return;
  for (int32_t c = 0; c < numChannels; ++c)
  {
    if (buffers[c] != nullptr)
      std::memset(buffers[c], 0, numFrames * sizeof(double));
  }
}
