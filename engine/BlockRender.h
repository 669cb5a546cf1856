#pragma once

// One sub-block of the block path through the kernels and the mix: both banks in lanes over the
// sub-block (with the design the lanes hold or, while gliding, each frame's own), then each run of
// frames with the same choices mixed into its outputs. What the banks would hold after the
// sub-block (the last design, the last frame's band outputs) is noted in the lanes.
// [audio-thread] No allocation, no system calls; the caller holds the engine lock.

#include "engine/BlockWork.h"

class IBlockRender
{
public:
  IBlockRender(IEngine& engine, IBlockWork& work, const IBlockKernels& kernels, double** outputs,
               int nWritten) noexcept;

  // Slots 0..count − 1, block frames start.., whose banks run with nSections per filter, and their
  // runs 0..nRuns − 1 (w.runs).
  void Render(int start, int count, int nRuns, bool glide, int nSections) noexcept;
  // Slots 0..count − 1 whose banks do not run: silent outputs; a design their glides moved on to is
  // noted for the banks.
  void Silence(int start, int count) noexcept;

private:
  void NoteLastDesign(int count) noexcept;
  const IKernelCoeffs& SteadyCoeffs(int nSections) noexcept;
  void Mix(int i, int j, int n, const talvo_engine::IChoices& c) noexcept;

  IEngine& e;
  IBlockWork& w;
  ILaneState& lanes;
  const IBlockKernels& kern;
  double** outputs;
  int mWritten;
};
