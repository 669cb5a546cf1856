#pragma once

// The filters' state between blocks. While the block path runs, the state of the lane sections
// (sections 0..3 of the 32 filters the kernels run) and their coefficients stay in the kernels'
// lane form from one block to the next, and so do a glide's last design and the last frame's band
// outputs: the bank objects are brought up to date only when something reads or changes them (the
// per-sample reference, a reset, a redesign, an instruction-set switch, the clearing of a bank left
// non-finite, a test or a state inspection). [audio-thread] Everything here: no allocation, no
// system calls, engine lock held (also on the other threads that take it).

#include "engine/BankKernel.h"
#include "engine/CrossoverBank.h"

#include <cstdint>

struct alignas(64) ILaneState
{
  IKernelState state;
  IKernelCoeffs coeffs;
  IGlideSlot slots[kKernelGlideSlots];

  // The lanes hold the current state of the lane sections (taken from the banks, then run).
  bool mCurrent = false;
  // The bank objects hold everything the lanes do: nothing is deferred.
  bool mBanksCurrent = true;
  // Sections (from 0) of coeffs that hold the design in force; or the slot of the last gliding
  // frame, whose design is in force for sections 0..mSlotSections − 1.
  int mCoeffsValid = 0;
  int mSlotCoeffs = -1;
  int mSlotSections = 0;
  // The last design the block path made that the banks have not been given yet.
  bool mPendingDesign = false;
  uint32_t mPendingSlope = 0;
  double mPendingFreq[4] = {};
  double mPendingRate = 0.0;
  // The slope and band outputs of the last frame the kernels ran, not yet in the banks.
  bool mPendingBands = false;
  uint32_t mLastSlope = 0;
  double mLastBandL[kNumBands] = {};
  double mLastBandR[kNumBands] = {};

  // Makes the lanes current, from the banks when they are not; returns whether the kernels can run
  // the banks as they are (their design, and finite state; when they cannot, the lanes are left
  // not current).
  bool Take(const ICrossoverBank& bankL, const ICrossoverBank& bankR);
  // The bank objects brought up to date: lane state, pending design, last band outputs. The lanes
  // stay current.
  void Sync(ICrossoverBank& bankL, ICrossoverBank& bankR);
  // Sync, then the lanes let go: the next block takes the banks as they are then.
  void Release(ICrossoverBank& bankL, ICrossoverBank& bankR);
  // The banks got a new design: the lanes' coefficients are reloaded when next needed.
  void DesignChanged()
  {
    mCoeffsValid = 0;
    mSlotCoeffs = -1;
  }
  // The design a glide left, noted for the banks.
  void NoteDesign(uint32_t slope, const double* freq, double sampleRate);
  // The banks take the pending design as the reference gives it: bank L designed, bank R copying.
  void ApplyPendingDesign(ICrossoverBank& bankL, ICrossoverBank& bankR);
  // Whether the lane state of each bank is finite: what ICrossoverBank::HasFiniteState finds after
  // blocks that only the kernels ran (each of which started with finite state).
  void Finite(bool& finiteL, bool& finiteR) const;
};
