#include "core/TALVO.h"

#include "engine/MonitorStage.h"

#include <cmath>

namespace
{
constexpr double kBandGainSeconds = 0.01;
constexpr double kSideChainMonitorSeconds = 0.1;
constexpr double kXOverGlideSeconds = 0.02;
constexpr double kXOverSnapHz = 1.0;

void DesignBanks(TALVO& plug)
{
  const uint32_t slope = static_cast<uint32_t>(plug.mFilterSlope.load(std::memory_order_relaxed));
  double f[kNumXOvers];
  for (int i = 0; i < kNumXOvers; ++i)
    f[i] = plug.mXOverFreq[i].load(std::memory_order_relaxed);
  plug.mBankL.SetCrossoverFrequencies(slope, f[0], f[1], f[2], f[3], plug.mSampleRateCache);
  plug.mBankR.SetCrossoverFrequencies(slope, f[0], f[1], f[2], f[3], plug.mSampleRateCache);
}

void InitXOverSmoothers(TALVO& plug)
{
  for (int i = 0; i < kNumXOvers; ++i)
    plug.mXOverSmoother[i].Init(plug.mXOverFreq[i].load(std::memory_order_relaxed), kXOverSnapHz,
                                kXOverGlideSeconds, plug.mSampleRateCache);
}
} // namespace

void TALVO::InitDSP()
{
  const double fs = mSampleRateCache;
  mBankL.Reset();
  mBankR.Reset();
  DesignBanks(*this);
  mDimRamp.Init(fs);

  // Every factor starts at 0: the band gains and the all-bands-open crossfade rise from silence,
  // so the first 10 ms fade in; bypass and side-chain monitoring start off.
  const double c10 = SmootherCoefficient(kBandGainSeconds, fs);
  for (IOnePoleSmoother& s : mBandGainSmoother)
    s = {c10, 0.0};
  mAllBandsOpenSmoother = {c10, 0.0};
  mBypassSmoother = {c10, 0.0};
  mSideChainMonitorSmoother = {SmootherCoefficient(kSideChainMonitorSeconds, fs), 0.0};
  InitXOverSmoothers(*this);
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
  const double fs = mSampleRateCache;
  // The banks keep their state: a new sample rate changes the designs, never clears the filters.
  DesignBanks(*this);
  // Set up once at construction, so this keeps the ramp (and its length in samples) as it is.
  mDimRamp.Init(fs);
  for (IOnePoleSmoother& s : mBandGainSmoother)
    s.SetTime(kBandGainSeconds, fs);
  mAllBandsOpenSmoother.SetTime(kBandGainSeconds, fs);
  mBypassSmoother.SetTime(kBandGainSeconds, fs);
  mSideChainMonitorSmoother.SetTime(kSideChainMonitorSeconds, fs);
  // A glide in progress ends at the parameter value; the next step snaps and redesigns once more.
  InitXOverSmoothers(*this);

  mLatency.store(0, std::memory_order_relaxed);
  if (ReportedLatency() != 0)
    SetHostLatency(this, 0);
}

void TALVO::SetDSPDefaults()
{
  constexpr double kDefaultXOver[kNumXOvers] = {200.0, 700.0, 2500.0, 8000.0};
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
    mXOverFreq[i].store(kDefaultXOver[i], std::memory_order_relaxed);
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
  const double db = mDimVal.load(std::memory_order_relaxed);
  return db <= -144.0 ? 0.0 : std::exp(db * kDecibelToLog);
}
