// The per-sample reference: every frame read, smoothed, split, mixed and written before the next.
// It is the engine wherever the block path has no kernels, and the measure the block path is held
// to bit for bit.

#include "engine/Engine.h"
#include "engine/EngineReads.h"
#include "engine/EngineRules.h"
#include "engine/MonitorStage.h"

#include <algorithm>
#include <cmath>

using namespace talvo_engine;

// The reference's frame as its steps, each one what the engine does at that point of a frame.
struct IReferenceFrames
{
  // Values of outputs 0..9 for one frame; the outputs not set stay 0.0.
  struct IFrameOut
  {
    double v[kMaxEngineOutputs] = {};
  };

  // Side-chain monitor crossfade, after the one-output fold.
  static IStereoPair DryPairOf(IEngine& e, IFrameInput in, bool monitorSideChain, bool twoChannel)
  {
    if (!twoChannel)
      FoldToOneOutput(in, monitorSideChain);
    const double s = e.mSideChainMonitorSmoother.Process(monitorSideChain ? 1.0 : 0.0);
    return DryPair(in, s, monitorSideChain);
  }

  // Band-gain smoothing; returns the all-bands-open target of the unsmoothed gains.
  template <class Read> static double SmoothBandGains(IEngine& e, const Read& read, int i, double* g)
  {
    double target[kNumBands];
    for (int b = 0; b < kNumBands; ++b)
    {
      target[b] = read.BandGain(i, b);
      g[b] = e.mBandGainSmoother[b].Process(std::fabs(target[b]));
    }
    return AllBandsOpenTarget(target);
  }

  // The crossover glide; both banks redesigned on every step that changes a frequency.
  template <class Read> static void Glide(IEngine& e, const Read& read, int i, uint32_t slope)
  {
    bool changed = false;
    for (int k = 0; k < kNumXOvers; ++k)
    {
      e.mXOverSmoother[k].Process(read.XOverFreq(i, k));
      changed = changed || e.mXOverSmoother[k].mChanged;
    }
    if (changed)
    {
      const ISnapSmoother* x = e.mXOverSmoother;
      e.mBankL.SetCrossoverFrequencies(slope, x[0].mValue, x[1].mValue, x[2].mValue, x[3].mValue,
                                       e.mSampleRateCache);
      e.mBankR.CopyDesign(e.mBankL);
    }
  }

  // Monitor mode and placement (swapped where asked), dim and volume onto outputs 0 and 1.
  template <class Read>
  static void MonitorDimVolume(IEngine& e, const Read& read, int i, IStereoPair y, bool swap, IFrameOut& out)
  {
    IMonitorPair m = ApplyMonitor(read.MonitorMode(i), read.MonitorPlacement(i), y.l, y.r);
    if (swap)
      std::swap(m.left, m.right);
    const double dim = e.mDimRamp.Process();
    const double gain = OutputVolumeGain(read.OutputVolume(i));
    out.v[0] = (m.left * dim) * gain;
    out.v[1] = (m.right * dim) * gain;
  }

  // Settled bypass: the banks keep following the dry signal, so leaving bypass has no start-up
  // transient. Monitor, dim and volume still apply; the swap does not.
  template <class Read>
  static void SettledBypass(IEngine& e, const Read& read, int i, uint32_t slope, IStereoPair x,
                            IFrameOut& out)
  {
    e.mBankL.ProcessSample(slope, kNumBands, x.l);
    e.mBankR.ProcessSample(slope, kNumBands, x.r);
    MonitorDimVolume(e, read, i, x, false, out);
  }

  // kProcessingStereo to kProcessingSideDiff: the bands weighted on the lanes the mode names,
  // then the all-bands-open and bypass crossfades back to the dry pair.
  template <class Read>
  static void Modes(IEngine& e, const Read& read, int i, int mode, uint32_t slope, IStereoPair x,
                    const double* g, double allOpen, double sb, bool bypassInTransit, IFrameOut& out)
  {
    const bool midSide = SplitsMidSide(mode);
    e.mBankL.ProcessSample(slope, kNumBands, midSide ? MidOf(x.l, x.r) : x.l);
    e.mBankR.ProcessSample(slope, kNumBands, midSide ? SideOf(x.l, x.r) : x.r);
    const double* bandL = e.mBankL.mBandOut;
    const double* bandR = e.mBankR.mBandOut;

    IStereoPair y;
    switch (mode)
    {
    case kProcessingLeft:
      y = {WeightedSum(g, bandL), UnweightedSum(bandR)};
      break;
    case kProcessingRight:
      y = {UnweightedSum(bandL), WeightedSum(g, bandR)};
      break;
    case kProcessingMidSum:
    {
      // Gains on the mid signal; decode mid + side and mid - side.
      const double mid = WeightedSum(g, bandL);
      const double side = UnweightedSum(bandR);
      y = {mid + side, mid - side};
      break;
    }
    case kProcessingSideDiff:
    {
      const double mid = UnweightedSum(bandL);
      const double side = WeightedSum(g, bandR);
      y = {mid + side, mid - side};
      break;
    }
    default:
      y = {WeightedSum(g, bandL), WeightedSum(g, bandR)};
      break;
    }

    // With every band open the output returns to the dry pair itself, free of the crossover's
    // all-pass phase.
    const double su = e.mAllBandsOpenSmoother.Process(std::fabs(allOpen));
    y.l = (1.0 - su) * y.l + su * x.l;
    y.r = (1.0 - su) * y.r + su * x.r;
    if (bypassInTransit)
    {
      y.l = (1.0 - sb) * y.l + sb * x.l;
      y.r = (1.0 - sb) * y.r + sb * x.r;
    }
    MonitorDimVolume(e, read, i, y, mode == kProcessingStereo && read.SwapLeftRight(i) == 1, out);
  }

  // kProcessingMultiChannel: each band onto the output pair its route names.
  template <class Read>
  static void MultiChannel(IEngine& e, const Read& read, int i, uint32_t slope, IStereoPair x,
                           const double* g, double sb, bool bypassInTransit, IFrameOut& out)
  {
    e.mBankL.ProcessSample(slope, kNumBands, x.l);
    e.mBankR.ProcessSample(slope, kNumBands, x.r);
    double pairL[kNumOutputPairs] = {};
    double pairR[kNumOutputPairs] = {};
    for (int b = 0; b < kNumBands; ++b)
    {
      const int route = read.CHRoute(i, b);
      if (route >= 0 && route < kNumOutputPairs)
      {
        pairL[route] = pairL[route] + g[b] * e.mBankL.mBandOut[b];
        pairR[route] = pairR[route] + g[b] * e.mBankR.mBandOut[b];
      }
    }
    // The dry signal returns on the first pair only; the other pairs fade out.
    if (bypassInTransit)
    {
      pairL[0] = pairL[0] * (1.0 - sb) + sb * x.l;
      pairR[0] = pairR[0] * (1.0 - sb) + sb * x.r;
      for (int p = 1; p < kNumOutputPairs; ++p)
      {
        pairL[p] = pairL[p] * (1.0 - sb);
        pairR[p] = pairR[p] * (1.0 - sb);
      }
    }
    const double dim = e.mDimRamp.Process();
    const double gain = OutputVolumeGain(read.OutputVolume(i));
    const int monitorMode = read.MonitorMode(i), placement = read.MonitorPlacement(i);
    for (int p = 0; p < kNumOutputPairs; ++p)
    {
      const IMonitorPair m = ApplyMonitor(monitorMode, placement, pairL[p], pairR[p]);
      out.v[2 * p] = (m.left * dim) * gain;
      out.v[2 * p + 1] = (m.right * dim) * gain;
    }
  }

  template <class Read>
  static void Frames(IEngine& e, const Read& read, double** inputs, double** outputs, int begin, int end,
                     const IChannelLayout& layout, const IEngineBlockInfo& info) noexcept
  {
    const double* inMainL = inputs[0];
    const double* inMainR = inputs[layout.mMainRight];
    const double* inSideL = inputs[layout.mSideChainLeft];
    const double* inSideR = inputs[layout.mSideChainRight];
    const int nWritten = std::min(info.nOutputsConnected, kMaxEngineOutputs);

    for (int i = begin; i < end; ++i)
    {
      // All reads of the frame come before its first write: in-place buffers are safe.
      const IFrameInput input = {FiniteOrZero(inMainL[i]), FiniteOrZero(inMainR[i]), FiniteOrZero(inSideL[i]),
                                 FiniteOrZero(inSideR[i])};
      const IStereoPair x =
          DryPairOf(e, input, MonitorsSideChain(read.MonitorSideChain(i)), layout.mTwoChannel);
      double g[kNumBands];
      const double allOpen = SmoothBandGains(e, read, i, g);
      const uint32_t slope = static_cast<uint32_t>(read.FilterSlope(i));
      // Where the crossovers jump, the caller redesigns at once instead; the glide stays put.
      if (!info.crossoversJump)
        Glide(e, read, i, slope);
      const bool bypass = read.Bypass(i);
      const double sb = e.mBypassSmoother.Process(bypass ? 1.0 : 0.0);
      const bool bypassInTransit = InTransit(sb);

      IFrameOut out;
      const int mode = read.ProcessingMode(i);
      if (bypass && !bypassInTransit)
        SettledBypass(e, read, i, slope, x, out);
      else if (mode >= kProcessingStereo && mode <= kProcessingSideDiff)
        Modes(e, read, i, mode, slope, x, g, allOpen, sb, bypassInTransit, out);
      else if (mode == kProcessingMultiChannel)
        MultiChannel(e, read, i, slope, x, g, sb, bypassInTransit, out);
      // Any other mode: no bank runs, the dim ramp holds, every written output is silent.

      for (int k = 0; k < nWritten; ++k)
        outputs[k][i] = out.v[k];
    }
  }
};

void IEngine::RunReference(double** inputs, double** outputs, int begin, int end, bool layoutSideChain,
                           const IEngineBlockInfo& info) noexcept
{
  // The reference works on the bank objects: whatever the block path's lanes hold goes back to them.
  ReleaseLanes();
  const IChannelLayout layout =
      ChooseLayout(layoutSideChain, info.nInputsConnected, info.nOutputsConnected, info.sideChainOffset);
  if (mScript)
  {
    IReferenceFrames::Frames(*this, IScript{mScript}, inputs, outputs, begin, end, layout, info);
  }
  else if (mLog)
  {
    for (int i = begin; i < end; ++i)
      mLog[i].mEnableSideChain = layoutSideChain ? 1 : 0;
    IReferenceFrames::Frames(*this, ILoggedCopies{*this, mLog}, inputs, outputs, begin, end, layout, info);
  }
  else
    IReferenceFrames::Frames(*this, ICopies{*this}, inputs, outputs, begin, end, layout, info);
}
