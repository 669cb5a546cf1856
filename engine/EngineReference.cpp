// The per-sample reference: every frame read, smoothed, split, mixed and written before the next.
// It is the engine wherever the block path has no kernels, and the measure the block path is held
// to bit for bit.

#include "engine/Engine.h"
#include "engine/EngineRules.h"
#include "engine/MonitorStage.h"

#include <algorithm>
#include <cmath>

using namespace talvo_engine;

namespace
{
// The parameter copies, read where the frame needs them.
struct ICopies
{
  const IEngine& e;
  int MonitorSideChain(int) const { return Relaxed(e.mMonitorSideChain); }
  double BandGain(int, int band) const { return Relaxed(e.mBandGain[band]); }
  int FilterSlope(int) const { return Relaxed(e.mFilterSlope); }
  double XOverFreq(int, int k) const { return Relaxed(e.mXOverFreq[k]); }
  bool Bypass(int) const { return Relaxed(e.mByPass) == 1 || e.IsHostBypassed(); }
  int MonitorMode(int) const { return Relaxed(e.mMonitorMode); }
  int MonitorPlacement(int) const { return Relaxed(e.mMonitorPlacement); }
  int ProcessingMode(int) const { return Relaxed(e.mProcessingMode); }
  int SwapLeftRight(int) const { return Relaxed(e.mSwapLeftRight); }
  double OutputVolume(int) const { return Relaxed(e.mOutputVolume); }
  int CHRoute(int, int band) const { return Relaxed(e.mCHRoute[band]); }
};

// The copies, each value also written to the frame's entry of a test's log.
struct ILoggedCopies
{
  const IEngine& e;
  IEngineFrameParams* log;
  template <typename T> T Note(T& field, T value) const { return field = value; }
  int MonitorSideChain(int i) const { return Note(log[i].mMonitorSideChain, Relaxed(e.mMonitorSideChain)); }
  double BandGain(int i, int band) const { return Note(log[i].mBandGain[band], Relaxed(e.mBandGain[band])); }
  int FilterSlope(int i) const { return Note(log[i].mFilterSlope, Relaxed(e.mFilterSlope)); }
  double XOverFreq(int i, int k) const { return Note(log[i].mXOverFreq[k], Relaxed(e.mXOverFreq[k])); }
  bool Bypass(int i) const
  {
    return Note(log[i].mByPass, Relaxed(e.mByPass)) == 1 || Note(log[i].mHostBypassed, e.IsHostBypassed());
  }
  int MonitorMode(int i) const { return Note(log[i].mMonitorMode, Relaxed(e.mMonitorMode)); }
  int MonitorPlacement(int i) const { return Note(log[i].mMonitorPlacement, Relaxed(e.mMonitorPlacement)); }
  int ProcessingMode(int i) const { return Note(log[i].mProcessingMode, Relaxed(e.mProcessingMode)); }
  int SwapLeftRight(int i) const { return Note(log[i].mSwapLeftRight, Relaxed(e.mSwapLeftRight)); }
  double OutputVolume(int i) const { return Note(log[i].mOutputVolume, Relaxed(e.mOutputVolume)); }
  int CHRoute(int i, int band) const { return Note(log[i].mCHRoute[band], Relaxed(e.mCHRoute[band])); }
};

// A test's values per frame instead.
struct IScript
{
  const IEngineFrameParams* p;
  int MonitorSideChain(int i) const { return p[i].mMonitorSideChain; }
  double BandGain(int i, int band) const { return p[i].mBandGain[band]; }
  int FilterSlope(int i) const { return p[i].mFilterSlope; }
  double XOverFreq(int i, int k) const { return p[i].mXOverFreq[k]; }
  bool Bypass(int i) const { return p[i].mByPass == 1 || p[i].mHostBypassed; }
  int MonitorMode(int i) const { return p[i].mMonitorMode; }
  int MonitorPlacement(int i) const { return p[i].mMonitorPlacement; }
  int ProcessingMode(int i) const { return p[i].mProcessingMode; }
  int SwapLeftRight(int i) const { return p[i].mSwapLeftRight; }
  double OutputVolume(int i) const { return p[i].mOutputVolume; }
  int CHRoute(int i, int band) const { return p[i].mCHRoute[band]; }
};

} // namespace

struct IReferenceFrames
{
  template <class Read>
  static void Frames(IEngine& e, const Read& read, double** inputs, double** outputs, int begin, int end,
                     const IChannelLayout& layout, const IEngineBlockInfo& info) noexcept
  {
    const double* inMainL = inputs[0];
    const double* inMainR = inputs[layout.mMainRight];
    const double* inSideL = inputs[layout.mSideChainLeft];
    const double* inSideR = inputs[layout.mSideChainRight];

    const int nWritten = std::min(info.nOutputsConnected, kMaxEngineOutputs);
    const double fs = e.mSampleRateCache;

    for (int i = begin; i < end; ++i)
    {
      // All reads of the frame come before its first write: in-place buffers are safe.
      double mL = FiniteOrZero(inMainL[i]);
      double mR = FiniteOrZero(inMainR[i]);
      double sL = FiniteOrZero(inSideL[i]);
      double sR = FiniteOrZero(inSideR[i]);

      const int monitorSideChain = read.MonitorSideChain(i);
      if (!layout.mTwoChannel)
      {
        if (monitorSideChain > 0)
          sL = sR = (sL + sR) * 0.5;
        else
          mL = mR = (mL + mR) * 0.5;
      }

      // Side-chain monitor crossfade; once settled the switch, not the factor, picks the pair.
      double xL, xR;
      const double s = e.mSideChainMonitorSmoother.Process(monitorSideChain > 0 ? 1.0 : 0.0);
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
        target[b] = read.BandGain(i, b);
        g[b] = e.mBandGainSmoother[b].Process(std::fabs(target[b]));
      }
      const double allOpen = target[0] + target[1] + target[2] + target[3] + target[4] > 4.5 ? 1.0 : 0.0;

      const uint32_t slope = static_cast<uint32_t>(read.FilterSlope(i));

      // Under Pro Tools the parameter handler redesigns at once instead; the glide stays put.
      if (!info.proTools)
      {
        bool changed = false;
        for (int k = 0; k < kNumXOvers; ++k)
        {
          e.mXOverSmoother[k].Process(read.XOverFreq(i, k));
          changed = changed || e.mXOverSmoother[k].mChanged;
        }
        if (changed)
        {
          const double f1 = e.mXOverSmoother[0].mValue, f2 = e.mXOverSmoother[1].mValue;
          const double f3 = e.mXOverSmoother[2].mValue, f4 = e.mXOverSmoother[3].mValue;
          e.mBankL.SetCrossoverFrequencies(slope, f1, f2, f3, f4, fs);
          e.mBankR.CopyDesign(e.mBankL);
        }
      }

      const bool bypass = read.Bypass(i);
      const double sb = e.mBypassSmoother.Process(bypass ? 1.0 : 0.0);
      const bool bypassInTransit = InTransit(sb);

      // Values of outputs 0..9 for this frame; the outputs not listed stay 0.0.
      double frame[kMaxEngineOutputs] = {};
      const int monitorMode = read.MonitorMode(i);
      const int placement = read.MonitorPlacement(i);
      const int mode = read.ProcessingMode(i);

      if (bypass && !bypassInTransit)
      {
        // Settled bypass: the banks keep following the dry signal, so leaving bypass has no
        // start-up transient. Monitor, dim and volume still apply; the swap does not.
        e.mBankL.ProcessSample(slope, kNumBands, xL);
        e.mBankR.ProcessSample(slope, kNumBands, xR);
        const IMonitorPair m = ApplyMonitor(monitorMode, placement, xL, xR);
        const double dim = e.mDimRamp.Process();
        const double gain = OutputVolumeGain(read.OutputVolume(i));
        frame[0] = (m.left * dim) * gain;
        frame[1] = (m.right * dim) * gain;
      }
      else if (mode >= kProcessingStereo && mode <= kProcessingSideDiff)
      {
        const bool midSide = mode == kProcessingMidSum || mode == kProcessingSideDiff;
        e.mBankL.ProcessSample(slope, kNumBands, midSide ? (xR + xL) * 0.5 : xL);
        e.mBankR.ProcessSample(slope, kNumBands, midSide ? (xL - xR) * 0.5 : xR);
        const double* bandL = e.mBankL.mBandOut;
        const double* bandR = e.mBankR.mBandOut;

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
        const double su = e.mAllBandsOpenSmoother.Process(std::fabs(allOpen));
        yL = (1.0 - su) * yL + su * xL;
        yR = (1.0 - su) * yR + su * xR;
        if (bypassInTransit)
        {
          yL = (1.0 - sb) * yL + sb * xL;
          yR = (1.0 - sb) * yR + sb * xR;
        }

        IMonitorPair m = ApplyMonitor(monitorMode, placement, yL, yR);
        if (mode == kProcessingStereo && read.SwapLeftRight(i) == 1)
          std::swap(m.left, m.right);
        const double dim = e.mDimRamp.Process();
        const double gain = OutputVolumeGain(read.OutputVolume(i));
        frame[0] = (m.left * dim) * gain;
        frame[1] = (m.right * dim) * gain;
      }
      else if (mode == kProcessingMultiChannel)
      {
        e.mBankL.ProcessSample(slope, kNumBands, xL);
        e.mBankR.ProcessSample(slope, kNumBands, xR);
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
          pairL[0] = pairL[0] * (1.0 - sb) + sb * xL;
          pairR[0] = pairR[0] * (1.0 - sb) + sb * xR;
          for (int p = 1; p < kNumOutputPairs; ++p)
          {
            pairL[p] = pairL[p] * (1.0 - sb);
            pairR[p] = pairR[p] * (1.0 - sb);
          }
        }
        const double dim = e.mDimRamp.Process();
        const double gain = OutputVolumeGain(read.OutputVolume(i));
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
