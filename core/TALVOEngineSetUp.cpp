// The engine's settings from the plug-in's side: its set-up at construction and after a reset,
// the defaults of the parameter copies, and the band gains and dim target worked out from them.

#include "core/TALVO.h"

#include "engine/Units.h"

void TALVO::InitDSP()
{
  SetUpEngine();
}

void TALVO::OnReset()
{
  std::lock_guard<std::recursive_mutex> lock(mEngineMutex);
  const double sampleRate = SampleRate();
  const int blockSize = BlockSize();
  // != is true for a NaN on either side, so such a rate always counts as new.
  if (sampleRate != mSampleRateCache || blockSize != mBlockSizeCache)
  {
    mBlockSizeCache = blockSize;
    mSampleRateCache = sampleRate;
    UpdateDSPSettings();
  }
}

void TALVO::UpdateDSPSettings()
{
  RetuneEngine();

  mLatency.store(0, std::memory_order_relaxed);
  if (ReportedLatency() != 0)
    SetHostLatency(this, 0);
}

void TALVO::SetDSPDefaults()
{
  mByPass.store(0, std::memory_order_relaxed);
  mDimOn.store(0, std::memory_order_relaxed);
  mDimVal.store(-18.0, std::memory_order_relaxed);
  mOutputVolume.store(0.0, std::memory_order_relaxed);
  mProcessingMode.store(kProcessingStereo, std::memory_order_relaxed);
  mFilterSlope.store(kSlope24dBOct, std::memory_order_relaxed);
  for (int b = 0; b < kNumBands; ++b)
  {
    mBandMute[b].store(0, std::memory_order_relaxed);
    mBandSolo[b].store(0, std::memory_order_relaxed);
    mBandGain[b].store(1.0, std::memory_order_relaxed);
    mCHRoute[b].store(kOutputPair12, std::memory_order_relaxed);
  }
  mMonitorMode.store(kMonitorStereo, std::memory_order_relaxed);
  mMonitorPlacement.store(kPlacementOff, std::memory_order_relaxed);
  mSwapLeftRight.store(0, std::memory_order_relaxed);
  for (int i = 0; i < kNumXOvers; ++i)
    mXOverFreq[i].store(kDefaultXOverFreq[i], std::memory_order_relaxed);
}

void TALVO::UpdateBandGains()
{
  int mute[kNumBands];
  int solo[kNumBands];
  int soloSum = 0;
  for (int b = 0; b < kNumBands; ++b)
  {
    mute[b] = mBandMute[b].load(std::memory_order_relaxed);
    solo[b] = mBandSolo[b].load(std::memory_order_relaxed);
    soloSum += solo[b];
  }
  // All five are worked out before the first store.
  double gain[kNumBands];
  for (int b = 0; b < kNumBands; ++b)
    gain[b] = soloSum != 0 ? (solo[b] != 0 ? 1.0 : 0.0) : (mute[b] != 0 ? 0.0 : 1.0);
  for (int b = 0; b < kNumBands; ++b)
    mBandGain[b].store(gain[b], std::memory_order_relaxed);
}

double TALVO::DimRampTarget() const
{
  if (mDimOn.load(std::memory_order_relaxed) == 0)
    return 1.0;
  return DecibelsToGain(mDimVal.load(std::memory_order_relaxed));
}
