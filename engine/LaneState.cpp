#include "engine/LaneState.h"

#include "engine/BankLanes.h"

#include <cstring>

bool ILaneState::Take(const ICrossoverBank& bankL, const ICrossoverBank& bankR)
{
  if (mCurrent)
    return true;
  if (!KernelCanRun(bankL, bankR))
    return false;
  LoadKernelState(bankL, bankR, state);
  // Blocks end with finite banks; a bank changed in place since may not be. The lanes' own check
  // after each block (Finite) counts on finite state at the start, so such a block goes through
  // the reference, which clears the bank at its end.
  bool finiteL, finiteR;
  KernelLanesFinite(state, finiteL, finiteR);
  if (!finiteL || !finiteR)
    return false;
  LoadKernelCoeffs(bankL, bankR, coeffs);
  mCoeffsValid = kKernelMaxSections;
  mSlotCoeffs = -1;
  mPendingDesign = false;
  mPendingBands = false;
  mCurrent = true;
  return true;
}

void ILaneState::Sync(ICrossoverBank& bankL, ICrossoverBank& bankR)
{
  if (!mCurrent || mBanksCurrent)
    return;
  StoreKernelState(state, bankL, bankR);
  ApplyPendingDesign(bankL, bankR);
  if (mPendingBands)
  {
    bankL.mSlope = mLastSlope;
    bankR.mSlope = mLastSlope;
    std::memcpy(bankL.mBandOut, mLastBandL, sizeof mLastBandL);
    std::memcpy(bankR.mBandOut, mLastBandR, sizeof mLastBandR);
    mPendingBands = false;
  }
  mBanksCurrent = true;
}

void ILaneState::Release(ICrossoverBank& bankL, ICrossoverBank& bankR)
{
  Sync(bankL, bankR);
  mCurrent = false;
}

void ILaneState::NoteDesign(uint32_t slope, const double* freq, double sampleRate)
{
  mPendingDesign = true;
  mPendingSlope = slope;
  std::memcpy(mPendingFreq, freq, sizeof mPendingFreq);
  mPendingRate = sampleRate;
}

void ILaneState::ApplyPendingDesign(ICrossoverBank& bankL, ICrossoverBank& bankR)
{
  if (!mPendingDesign)
    return;
  const double* f = mPendingFreq;
  bankL.SetCrossoverFrequencies(mPendingSlope, f[0], f[1], f[2], f[3], mPendingRate);
  bankR.CopyDesign(bankL);
  mPendingDesign = false;
}

void ILaneState::Finite(bool& finiteL, bool& finiteR) const
{
  KernelRunLanesFinite(state, finiteL, finiteR);
}
