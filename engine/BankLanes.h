#pragma once

// The crossover banks' side of the block kernels: which filter sits in which lane, moving state
// and coefficients between the banks and the kernel's arrays, and the kernels of each instruction
// set. [audio-thread] Engine lock held for everything that touches a bank; the instruction-set
// queries at the end are [any-thread].

#include "engine/BankKernel.h"
#include "engine/CrossoverBank.h"
#include "engine/Engine.h"

// The filter of kernel lane 0..31 (the table in BankKernel.h).
ILinkwitzRileyFilter& KernelLaneFilter(ICrossoverBank& bankL, ICrossoverBank& bankR, int lane);
const ILinkwitzRileyFilter& KernelLaneFilter(const ICrossoverBank& bankL, const ICrossoverBank& bankR,
                                             int lane);

// Sections 0..3 of every lane filter: state and coefficients (of sections 0 and 2, for each pair)
// from the banks into the kernel's arrays, and the state back.
void LoadKernelState(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelState& state);
void LoadKernelCoeffs(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelCoeffs& coeffs);
void StoreKernelState(const IKernelState& state, ICrossoverBank& bankL, ICrossoverBank& bankR);

// Whether the kernels run sections 0..3 of every lane filter as the banks would: each section is
// processed the plain way (IBiquad::Process's branches for the types that run twice per sample are
// not in the kernels) and both sections of a pair have the same coefficients, as every design
// gives them.
bool KernelCanRun(const ICrossoverBank& bankL, const ICrossoverBank& bankR);

// Whether the lane state is finite, for each bank: what ICrossoverBank::HasFiniteState finds once
// the state is stored back, after blocks that only the kernels ran, when every state value was
// finite before them (the engine leaves no block otherwise).
void KernelLanesFinite(const IKernelState& state, bool& finiteL, bool& finiteR);
// The same answer from the last outputs (y1) alone, for lanes whose state was finite before a run:
// a step computes y1 from every value of the state it leaves (x1 as b0·x, x2 as the old x1, y2 as
// the old y1) and a product or a sum with a value that is not finite is not finite (0 · ∞ is NaN),
// so a section that ran has finite state exactly when its y1 is finite, and one that did not run
// kept its finite state.
void KernelRunLanesFinite(const IKernelState& state, bool& finiteL, bool& finiteR);

// The coefficients a gliding design left in the slot of frame (0..kKernelGlideBlock − 1), for
// sections 0..nSections − 1, in the steady arrays' form.
void GlideSlotsToCoeffs(const IGlideSlot* slots, int frame, int nSections, IKernelCoeffs& coeffs);
// Frame takes over the design of frame − 1.
void RepeatGlideDesign(IGlideSlot* slots, int frame, int nSections);

// The kernels of an instruction set this machine runs; null for kEnginePlain and for one it
// lacks.
const IBlockKernels* EngineKernels(EEngineIsa isa);

// Sections each filter runs for a slope index, as ILinkwitzRileyFilter::Process counts them.
inline int KernelSectionsForSlope(int32_t slopeIndex)
{
  const int32_t s = slopeIndex < 0 ? 0 : slopeIndex > 7 ? 7 : slopeIndex;
  return 2 * (s + 1);
}

// The Q of section pair p in a design for slopeIndex, as ILinkwitzRileyFilter::Design chooses it.
inline double KernelPairQ(uint32_t slopeIndex, int pair)
{
  return slopeIndex > static_cast<uint32_t>(kLRMaxSlopeIndex)
             ? kLRIdleQ
             : kButterworthQ[static_cast<uint32_t>(pair)][slopeIndex];
}
