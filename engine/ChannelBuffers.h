#pragma once

// Kept on purpose off the plug-in's processing path: the module chain's buffers, tested on their own.

#include <cstdint>

// Multichannel sample buffers: an array of channel pointers, each to an array of samples; both
// levels come from array new and go back through array delete. Frame counts and offsets are in
// samples. [any-thread] Allocates: not for the audio thread.

// A new pointer array of numChannels channels of numFrames uninitialised samples each; zero
// channels give an empty pointer array, a negative count gives nullptr.
double** AllocChannelBuffers(uint64_t numFrames, int32_t numChannels);

// Releases every non-null channel among the first numChannels, then the pointer array itself.
void FreeChannelBuffers(double** buffers, int32_t numChannels);

// Copies numFrames samples from the start of each source channel into the destination channel
// from dstOffset on, for every channel where both pointers are non-null.
void CopyChannelBuffers(const double* const* src, double* const* dst, uint64_t numFrames, int32_t numChannels,
                        uint64_t dstOffset);
void CopyChannelBuffer(const double* src, double* dst, uint64_t numFrames, uint64_t dstOffset);

// Zeroes numFrames samples of each of the first numChannels channels; null channels are skipped.
void ClearChannelBuffers(double* const* buffers, uint64_t numFrames, int32_t numChannels);
