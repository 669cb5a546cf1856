#pragma once

// The block path's work area: the lanes, which last from block to block, and the per-frame values
// of one sub-block, which the control pass writes and the kernels and the mix read. Allocated once
// with the engine, never on the audio thread. [audio-thread] Engine lock held.

#include "engine/BankKernel.h"
#include "engine/Engine.h"
#include "engine/LaneState.h"

#include <cstdint>

namespace talvo_engine
{

// What a frame's mix does.
enum EFrameKind : uint8_t
{
  kFrameSilent = 0,   // a mode outside kProcessingStereo..kProcessingMultiChannel: silent, no bank runs
  kFrameBypassed,     // settled bypass
  kFrameModes,        // kProcessingStereo to kProcessingSideDiff
  kFrameMultiChannel, // kProcessingMultiChannel
};

constexpr int kSlots = kKernelSubBlock + 1; // a sub-block and the frame that opens the next
// The mix reads its per-frame arrays a whole vector at a time, past the end of a run.
constexpr int kVectorPad = 8;

// What the mix of a frame does, besides its per-frame values: the same for every frame of a run.
struct IChoices
{
  double gain; // of the output volume
  int mode;
  int monitorMode;
  int placement;
  int route[kNumBands];
  uint32_t slope;
  uint8_t kind;
  uint8_t transit; // the bypass crossfade applies
  uint8_t swap;
};

// Whether two frames' mixes are the same (assembled field by field, compared field by field).
bool SameChoices(const IChoices& a, const IChoices& b) noexcept;

// Frames begin.. of a sub-block (up to the next run's begin) share their choices.
struct IMixRun
{
  int begin;
  IChoices c;
};

} // namespace talvo_engine

struct alignas(64) IBlockWork
{
  ILaneState lanes;
  double bands[kKernelSubBlock + talvo_engine::kVectorPad][kKernelBandValues];
  double bankIn[talvo_engine::kSlots + talvo_engine::kVectorPad][4];
  double xL[talvo_engine::kSlots + talvo_engine::kVectorPad];
  double xR[talvo_engine::kSlots + talvo_engine::kVectorPad];
  double g[kNumBands][talvo_engine::kSlots + talvo_engine::kVectorPad];
  double su[talvo_engine::kSlots + talvo_engine::kVectorPad];
  double sb[talvo_engine::kSlots + talvo_engine::kVectorPad];
  double dim[talvo_engine::kSlots + talvo_engine::kVectorPad];
  double designFreq[talvo_engine::kSlots][kNumXOvers]; // the smoothers' values a redesign used
  uint32_t designSlope[talvo_engine::kSlots];
  IKernelDesign design[talvo_engine::kSlots];
  uint8_t redesign[talvo_engine::kSlots];
  talvo_engine::IMixRun runs[talvo_engine::kSlots];

  // Slot from takes over slot to's values.
  void MoveSlot(int from, int to) noexcept;
};
