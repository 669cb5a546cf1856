#include "core/TALVO.h"

#include "engine/MonitorStage.h"

#include <algorithm>
#include <cmath>

namespace
{
template <typename T> inline T Relaxed(const std::atomic<T>& value) noexcept
{
  return value.load(std::memory_order_relaxed);
}

// Which inputs feed the main and side-chain pairs (main left is always input 0), and whether the
// layout has two output lanes.
struct ChannelLayout
{
  int mMainRight;
  int mSideChainLeft;
  int mSideChainRight;
  bool mTwoChannel;
};

// The rows of the layout tables, first match wins. nIn and nOut are at least 1. offset is 1 when
// an Audio Unit's output list holds two channels: its side-chain bus then sits after a two-channel
// main bus even when the host connects only one main channel.
ChannelLayout ChooseLayout(bool sideChainOn, int nIn, int nOut, int offset)
{
  if (!sideChainOn)
  {
    if (nOut == 1)
      return {0, 0, 0, false};
    if (nOut == 2)
      return nIn >= 2 && nIn <= 4 ? ChannelLayout{1, 0, 1, true} : ChannelLayout{0, 0, 0, true};
    return nIn == 2 || nIn == 4 ? ChannelLayout{1, 0, 1, true} : ChannelLayout{0, 0, 0, true};
  }
  if (nOut == 1)
  {
    if (nIn == 1)
      return {0, 0, 0, false};
    if (nIn == 2)
      return {0, 1 + offset, 1 + offset, false};
    if (nIn == 3)
      return {0, 1 + offset, 2 + offset, false};
    return {1, 0, 1, false};
  }
  if (nOut == 2)
  {
    if (nIn == 3)
      return {1, 2, 2, true};
    if (nIn == 4)
      return {1, 2, 3, true};
    return {1, 0, 1, true};
  }
  return nIn == 4 ? ChannelLayout{1, 2, 3, true} : ChannelLayout{1, 0, 1, true};
}

inline double WeightedSum(const double* g, const double* band) noexcept
{
  return g[0] * band[0] + g[1] * band[1] + g[2] * band[2] + g[3] * band[3] + g[4] * band[4];
}

inline double UnweightedSum(const double* band) noexcept
{
  return band[0] + band[1] + band[2] + band[3] + band[4];
}

// A sample that is not a number or infinite would stay in the filters' recursion for ever.
inline double FiniteOrZero(double v) noexcept
{
  return std::isfinite(v) ? v : 0.0;
}

inline bool InTransit(double factor) noexcept
{
  return factor > 0.0001 && factor < 0.9999;
}
} // namespace

void TALVO::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  std::lock_guard<std::recursive_mutex> lock(mEngineMutex);

  if (GetHost() == kHostProTools)
  {
    const int wanted = mLatency.load(std::memory_order_relaxed);
    if (wanted != ReportedLatency())
      SetHostLatency(this, wanted);
  }

  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  if (std::min(nIn, nOut) != 0)
    ProcessSamples(inputs, outputs, nFrames, nIn, nOut);
}

void TALVO::ProcessSamples(double** inputs, double** outputs, int nFrames, int nInputsConnected,
                           int nOutputsConnected) noexcept
{
  const int offset = GetAPI() == kAPIAU && MaxNChannels(kOutput) == 2 ? 1 : 0;
  const ChannelLayout layout =
      ChooseLayout(Relaxed(mEnableSideChain) > 0, nInputsConnected, nOutputsConnected, offset);
  const double* inMainL = inputs[0];
  const double* inMainR = inputs[layout.mMainRight];
  const double* inSideL = inputs[layout.mSideChainLeft];
  const double* inSideR = inputs[layout.mSideChainRight];

  const int nWritten = std::min(nOutputsConnected, kMaxEngineOutputs);
  const double fs = mSampleRateCache;

  for (int i = 0; i < nFrames; ++i)
  {
    // All reads of the frame come before its first write: in-place buffers are safe.
    double mL = FiniteOrZero(inMainL[i]);
    double mR = FiniteOrZero(inMainR[i]);
    double sL = FiniteOrZero(inSideL[i]);
    double sR = FiniteOrZero(inSideR[i]);

    const int monitorSideChain = Relaxed(mMonitorSideChain);
    if (!layout.mTwoChannel)
    {
      if (monitorSideChain > 0)
        sL = sR = (sL + sR) * 0.5;
      else
        mL = mR = (mL + mR) * 0.5;
    }

    // Side-chain monitor crossfade; once settled the switch, not the factor, picks the pair.
    double xL, xR;
    const double s = mSideChainMonitorSmoother.Process(monitorSideChain > 0 ? 1.0 : 0.0);
    if (InTransit(s))
    {
      xL = sL * s + mL * (1.0 - s);
      xR = sR * s + mR * (1.0 - s);
    }
    else if (monitorSideChain > 0)
    {
      xL = sL;
      xR = sR;
    }
    else
    {
      xL = mL;
      xR = mR;
    }

    double target[kNumBands];
    double g[kNumBands];
    for (int b = 0; b < kNumBands; ++b)
    {
      target[b] = Relaxed(mBandGain[b]);
      g[b] = mBandGainSmoother[b].Process(std::fabs(target[b]));
    }
    const double allOpen = target[0] + target[1] + target[2] + target[3] + target[4] > 4.5 ? 1.0 : 0.0;

    const uint32_t slope = static_cast<uint32_t>(Relaxed(mFilterSlope));

    // Under Pro Tools the parameter handler redesigns at once instead; the glide stays put.
    if (GetHost() != kHostProTools)
    {
      bool changed = false;
      for (int k = 0; k < kNumXOvers; ++k)
      {
        mXOverSmoother[k].Process(Relaxed(mXOverFreq[k]));
        changed = changed || mXOverSmoother[k].mChanged;
      }
      if (changed)
      {
        const double f1 = mXOverSmoother[0].mValue, f2 = mXOverSmoother[1].mValue;
        const double f3 = mXOverSmoother[2].mValue, f4 = mXOverSmoother[3].mValue;
        mBankL.SetCrossoverFrequencies(slope, f1, f2, f3, f4, fs);
        mBankR.CopyDesign(mBankL);
      }
    }

    const bool bypass = Relaxed(mByPass) == 1 || IsBypassed();
    const double sb = mBypassSmoother.Process(bypass ? 1.0 : 0.0);
    const bool bypassInTransit = InTransit(sb);

    // Values of outputs 0..9 for this frame; the outputs not listed stay 0.0.
    double frame[kMaxEngineOutputs] = {};
    const int monitorMode = Relaxed(mMonitorMode);
    const int placement = Relaxed(mMonitorPlacement);
    const int mode = Relaxed(mProcessingMode);

    if (bypass && !bypassInTransit)
    {
      // Settled bypass: the banks keep following the dry signal, so leaving bypass has no
      // start-up transient. Monitor, dim and volume still apply; the swap does not.
      mBankL.ProcessSample(slope, kNumBands, xL);
      mBankR.ProcessSample(slope, kNumBands, xR);
      const IMonitorPair m = ApplyMonitor(monitorMode, placement, xL, xR);
      const double dim = mDimRamp.Process();
      const double gain = OutputVolumeGain(Relaxed(mOutputVolume));
      frame[0] = (m.left * dim) * gain;
      frame[1] = (m.right * dim) * gain;
    }
    else if (mode >= kProcessingStereo && mode <= kProcessingSideDiff)
    {
      const bool midSide = mode == kProcessingMidSum || mode == kProcessingSideDiff;
      mBankL.ProcessSample(slope, kNumBands, midSide ? (xR + xL) * 0.5 : xL);
      mBankR.ProcessSample(slope, kNumBands, midSide ? (xL - xR) * 0.5 : xR);
      const double* bandL = mBankL.mBandOut;
      const double* bandR = mBankR.mBandOut;

      double yL, yR;
      switch (mode)
      {
      case kProcessingLeft:
        yL = WeightedSum(g, bandL);
        yR = UnweightedSum(bandR);
        break;
      case kProcessingRight:
        yL = UnweightedSum(bandL);
        yR = WeightedSum(g, bandR);
        break;
      case kProcessingMidSum:
      {
        // Gains on the mid signal; decode mid + side and mid - side.
        const double mid = WeightedSum(g, bandL);
        const double side = UnweightedSum(bandR);
        yL = mid + side;
        yR = mid - side;
        break;
      }
      case kProcessingSideDiff:
      {
        const double mid = UnweightedSum(bandL);
        const double side = WeightedSum(g, bandR);
        yL = mid + side;
        yR = mid - side;
        break;
      }
      default:
        yL = WeightedSum(g, bandL);
        yR = WeightedSum(g, bandR);
        break;
      }

      // With every band open the output returns to the dry pair itself, free of the
      // crossover's all-pass phase.
      const double su = mAllBandsOpenSmoother.Process(std::fabs(allOpen));
      yL = (1.0 - su) * yL + su * xL;
      yR = (1.0 - su) * yR + su * xR;
      if (bypassInTransit)
      {
        yL = (1.0 - sb) * yL + sb * xL;
        yR = (1.0 - sb) * yR + sb * xR;
      }

      IMonitorPair m = ApplyMonitor(monitorMode, placement, yL, yR);
      if (mode == kProcessingStereo && Relaxed(mSwapLeftRight) == 1)
        std::swap(m.left, m.right);
      const double dim = mDimRamp.Process();
      const double gain = OutputVolumeGain(Relaxed(mOutputVolume));
      frame[0] = (m.left * dim) * gain;
      frame[1] = (m.right * dim) * gain;
    }
    else if (mode == kProcessingMultiChannel)
    {
      mBankL.ProcessSample(slope, kNumBands, xL);
      mBankR.ProcessSample(slope, kNumBands, xR);
      double pairL[kNumOutputPairs] = {};
      double pairR[kNumOutputPairs] = {};
      for (int b = 0; b < kNumBands; ++b)
      {
        const int route = Relaxed(mCHRoute[b]);
        if (route >= 0 && route < kNumOutputPairs)
        {
          pairL[route] = pairL[route] + g[b] * mBankL.mBandOut[b];
          pairR[route] = pairR[route] + g[b] * mBankR.mBandOut[b];
        }
      }
      // The dry signal returns on the first pair only; the other pairs fade out.
      if (bypassInTransit)
      {
        pairL[0] = pairL[0] * (1.0 - sb) + sb * xL;
        pairR[0] = pairR[0] * (1.0 - sb) + sb * xR;
        for (int p = 1; p < kNumOutputPairs; ++p)
        {
          pairL[p] = pairL[p] * (1.0 - sb);
          pairR[p] = pairR[p] * (1.0 - sb);
        }
      }
      const double dim = mDimRamp.Process();
      const double gain = OutputVolumeGain(Relaxed(mOutputVolume));
      for (int p = 0; p < kNumOutputPairs; ++p)
      {
        const IMonitorPair m = ApplyMonitor(monitorMode, placement, pairL[p], pairR[p]);
        frame[2 * p] = (m.left * dim) * gain;
        frame[2 * p + 1] = (m.right * dim) * gain;
      }
    }
    // Any other mode: no bank runs, the dim ramp holds, every written output is silent.

    for (int k = 0; k < nWritten; ++k)
      outputs[k][i] = frame[k];
  }

  // Finite but huge input can still overflow a filter; a bank left non-finite starts the next
  // block clean, so the damage ends with the block it arrived in.
  if (!mBankL.HasFiniteState())
    mBankL.ClearState();
  if (!mBankR.HasFiniteState())
    mBankR.ClearState();
}
