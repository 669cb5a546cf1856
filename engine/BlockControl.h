#pragma once

// The block path's per-frame control: for each frame, what the per-sample reference does before
// and around its banks (the inputs, the side-chain crossfade, the band gains, the glides and their
// redesign, the bypass crossfade, the all-bands-open factor and the dim ramp), with the same calls
// on the same smoothers in the same order, its values kept in the frame's slot for the kernels and
// the mix. A smoother that rests at its target (RestsAt) is passed over: its step would keep it.
//
// A light frame is one whose values repeat the last full frame's while the side-chain and bypass
// factors and the glides rest: only its inputs, band gains, all-bands-open factor and dim can differ,
// and a run of them is filled in at once (Light).
// [audio-thread] No allocation, no system calls; the caller holds the engine lock.

#include "engine/BlockWork.h"
#include "engine/EngineRules.h"
#include "engine/GlideDesigns.h"

#include <cstdint>

// The input channels a block reads, as its layout chose them.
struct IBlockInputs
{
  const double* mainL;
  const double* mainR;
  const double* sideL;
  const double* sideR;
  bool twoChannel;
};

// What the scheduler needs to know of a frame.
struct IFrameFacts
{
  bool banksRun;
  bool redesign;
  int sections;
};

class IControlPass
{
public:
  IControlPass(IEngine& engine, IBlockWork& work, const IBlockKernels& kernels, const IBlockInputs& in,
               bool glides) noexcept;

  // Frame i of the block into slot j; its choices into c.
  IFrameFacts Frame(int i, int j, const IEngineFrameParams& p, talvo_engine::IChoices& c) noexcept;
  // After a frame with values p: whether the next frame's side-chain and bypass steps, with the
  // same values, would leave their state as it is; and the same for its glide steps.
  bool FactorsRest(const IEngineFrameParams& p) const noexcept;
  bool GlidesRest(const IEngineFrameParams& p) const noexcept;
  // The four glide steps toward freq; whether any reports a change.
  bool StepGlides(const double* freq) noexcept;
  // Slot j's kernel design from the crossover values of its redesign.
  void DesignSlot(int j, uint32_t slope, int nSections) noexcept;
  // Slots a..a + n − 1, light frames from block frame first on, with the last full frame's values p
  // and choices c: the inputs read as Frame reads them (the side-chain factor rests, so the switch
  // picks the pair), the band gains, all-bands-open factor and dim stepped as Frame steps them
  // (once they rest, their values repeat).
  void Light(int first, int a, int n, const IEngineFrameParams& p, const talvo_engine::IChoices& c) noexcept;

private:
  double Smooth(IOnePoleSmoother& s, double target) noexcept
  {
    return s.RestsAt(target) ? s.mState : s.Process(target);
  }
  double VolumeGain(double volumeDb) noexcept;

  IEngine& e;
  IBlockWork& w;
  const IBlockKernels& kern;
  IBlockInputs in;
  bool mGlides; // the crossovers glide (not under Pro Tools, whose handler redesigns at once)
  IGlideDesigns mDesigns;
  uint64_t mVolumeBits = 0;
  double mVolumeGain = 0.0;
  bool mHaveVolume = false;
};
