#pragma once

// A second, deliberately plain engine for the tests: the per-frame steps written out one by one from
// the engine's rules, on its own crossover banks and smoothers. The plug-in's engine must match it bit
// for bit; the property tests beside it check the rules themselves (dry pass, all-pass copies, routing).

#include "engine/CrossoverBank.h"
#include "engine/MonitorStage.h"
#include "engine/ParamValues.h"
#include "engine/Smoothers.h"

#include <cmath>
#include <cstdint>

namespace talvo_test
{

// The parameter copies and host state the engine reads each sample.
struct RefParams
{
  int byPass = 0;
  int processingMode = kProcessingStereo;
  int filterSlope = kSlope24dBOct;
  int monitorMode = kMonitorStereo;
  int monitorPlacement = kPlacementOff;
  int swapLeftRight = 0;
  int monitorSideChain = 0;
  double outputVolume = 0.0;
  double xOverFreq[4] = {200.0, 700.0, 2500.0, 8000.0};
  int chRoute[5] = {0, 0, 0, 0, 0};
  double bandGain[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
  bool hostBypassed = false;
  bool proTools = false;
};

// Which inputs feed the four signals of a block, and whether both lanes are output.
struct RefLayout
{
  int mainRight = 0;
  int sideLeft = 0;
  int sideRight = 0;
  bool twoChannel = true;
};

struct RefEngine
{
  double fs = 44100.0;
  ICrossoverBank bankL, bankR;
  ILinearRamp dimRamp;
  IOnePoleSmoother bandGain[5];
  IOnePoleSmoother allBandsOpen, bypass, sideChainMonitor;
  ISnapSmoother xOver[4];

  // The engine set-up of construction: cleared banks, designs, ramp, zeroed smoothers.
  void Init(const RefParams& p, double sampleRate)
  {
    fs = sampleRate;
    bankL.Reset();
    bankR.Reset();
    Design(p.filterSlope, p.xOverFreq);
    dimRamp.Init(fs);
    for (IOnePoleSmoother& s : bandGain)
    {
      s.mState = 0.0;
      s.SetTime(0.01, fs);
    }
    allBandsOpen.mState = 0.0;
    allBandsOpen.SetTime(0.01, fs);
    bypass.mState = 0.0;
    bypass.SetTime(0.01, fs);
    sideChainMonitor.mState = 0.0;
    sideChainMonitor.SetTime(0.1, fs);
    for (int i = 0; i < 4; ++i)
      xOver[i].Init(p.xOverFreq[i], 1.0, 0.02, fs);
  }

  // A reset with a new rate or block size: designs again, keeps every state.
  void Reset(const RefParams& p, double sampleRate)
  {
    fs = sampleRate;
    Design(p.filterSlope, p.xOverFreq);
    dimRamp.Init(fs);
    for (IOnePoleSmoother& s : bandGain)
      s.SetTime(0.01, fs);
    allBandsOpen.SetTime(0.01, fs);
    bypass.SetTime(0.01, fs);
    sideChainMonitor.SetTime(0.1, fs);
    for (int i = 0; i < 4; ++i)
      xOver[i].Init(p.xOverFreq[i], 1.0, 0.02, fs);
  }

  void Design(int slope, const double* f)
  {
    bankL.SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], fs);
    bankR.SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], fs);
  }

  static double Weighted(const ICrossoverBank& b, const double* g)
  {
    return g[0] * b.mBandOut[0] + g[1] * b.mBandOut[1] + g[2] * b.mBandOut[2] + g[3] * b.mBandOut[3] +
           g[4] * b.mBandOut[4];
  }
  static double Unweighted(const ICrossoverBank& b)
  {
    return b.mBandOut[0] + b.mBandOut[1] + b.mBandOut[2] + b.mBandOut[3] + b.mBandOut[4];
  }

  // One frame: the main and side-chain pair as read, the ten output values (all ten are filled;
  // the caller writes those its layout writes).
  void Frame(const RefParams& p, bool twoChannel, double mL, double mR, double sL, double sR, double* out)
  {
    if (!twoChannel)
    {
      if (p.monitorSideChain > 0)
        sL = sR = (sL + sR) * 0.5;
      else
        mL = mR = (mL + mR) * 0.5;
    }
    const double s = sideChainMonitor.Process(p.monitorSideChain > 0 ? 1.0 : 0.0);
    double xL, xR;
    if (0.0001 < s && s < 0.9999)
    {
      xL = sL * s + mL * (1.0 - s);
      xR = sR * s + mR * (1.0 - s);
    }
    else if (p.monitorSideChain > 0)
    {
      xL = sL;
      xR = sR;
    }
    else
    {
      xL = mL;
      xR = mR;
    }

    double g[5];
    for (int b = 0; b < 5; ++b)
      g[b] = bandGain[b].Process(std::fabs(p.bandGain[b]));
    const double sum = p.bandGain[0] + p.bandGain[1] + p.bandGain[2] + p.bandGain[3] + p.bandGain[4];
    const double u = sum > 4.5 ? 1.0 : 0.0;

    const uint32_t slope = static_cast<uint32_t>(p.filterSlope);
    if (!p.proTools)
    {
      bool changed = false;
      for (int i = 0; i < 4; ++i)
      {
        xOver[i].Process(p.xOverFreq[i]);
        changed = changed || xOver[i].mChanged;
      }
      if (changed)
      {
        const double f[4] = {xOver[0].mValue, xOver[1].mValue, xOver[2].mValue, xOver[3].mValue};
        Design(p.filterSlope, f);
      }
    }

    const bool b = p.byPass == 1 || p.hostBypassed;
    const double sb = bypass.Process(b ? 1.0 : 0.0);
    const bool transit = 0.0001 < sb && sb < 0.9999;

    for (int k = 0; k < 10; ++k)
      out[k] = 0.0;
    const double gain = OutputVolumeGain(p.outputVolume);

    if (b && !transit)
    {
      bankL.ProcessSample(slope, 5, xL);
      bankR.ProcessSample(slope, 5, xR);
      const IMonitorPair m = ApplyMonitor(p.monitorMode, p.monitorPlacement, xL, xR);
      const double dim = dimRamp.Process();
      out[0] = m.left * dim * gain;
      out[1] = m.right * dim * gain;
      return;
    }

    const int mode = p.processingMode;
    if (mode >= 0 && mode <= 4)
    {
      double yL, yR;
      if (mode <= 2)
      {
        bankL.ProcessSample(slope, 5, xL);
        bankR.ProcessSample(slope, 5, xR);
        yL = mode == kProcessingRight ? Unweighted(bankL) : Weighted(bankL, g);
        yR = mode == kProcessingLeft ? Unweighted(bankR) : Weighted(bankR, g);
      }
      else
      {
        bankL.ProcessSample(slope, 5, (xR + xL) * 0.5);
        bankR.ProcessSample(slope, 5, (xL - xR) * 0.5);
        const double mid = mode == kProcessingMidSum ? Weighted(bankL, g) : Unweighted(bankL);
        const double side = mode == kProcessingMidSum ? Unweighted(bankR) : Weighted(bankR, g);
        yL = mid + side;
        yR = mid - side;
      }
      const double su = allBandsOpen.Process(std::fabs(u));
      yL = (1.0 - su) * yL + su * xL;
      yR = (1.0 - su) * yR + su * xR;
      if (transit)
      {
        yL = (1.0 - sb) * yL + sb * xL;
        yR = (1.0 - sb) * yR + sb * xR;
      }
      IMonitorPair m = ApplyMonitor(p.monitorMode, p.monitorPlacement, yL, yR);
      if (mode == kProcessingStereo && p.swapLeftRight == 1)
      {
        const double t = m.left;
        m.left = m.right;
        m.right = t;
      }
      const double dim = dimRamp.Process();
      out[0] = m.left * dim * gain;
      out[1] = m.right * dim * gain;
      return;
    }

    if (mode == kProcessingMultiChannel)
    {
      bankL.ProcessSample(slope, 5, xL);
      bankR.ProcessSample(slope, 5, xR);
      double pl[5] = {}, pr[5] = {};
      for (int band = 0; band < 5; ++band)
      {
        const int r = p.chRoute[band];
        if (r >= 0 && r <= 4)
        {
          pl[r] = pl[r] + g[band] * bankL.mBandOut[band];
          pr[r] = pr[r] + g[band] * bankR.mBandOut[band];
        }
      }
      if (transit)
      {
        pl[0] = pl[0] * (1.0 - sb) + sb * xL;
        pr[0] = pr[0] * (1.0 - sb) + sb * xR;
        for (int q = 1; q < 5; ++q)
        {
          pl[q] = pl[q] * (1.0 - sb);
          pr[q] = pr[q] * (1.0 - sb);
        }
      }
      const double dim = dimRamp.Process();
      for (int q = 0; q < 5; ++q)
      {
        const IMonitorPair m = ApplyMonitor(p.monitorMode, p.monitorPlacement, pl[q], pr[q]);
        out[2 * q] = m.left * dim * gain;
        out[2 * q + 1] = m.right * dim * gain;
      }
    }
    // Any other mode: silence, no bank runs, ramp and all-bands-open factor hold.
  }

  // A block as the plug-in's entry would run it for `layout`, writing outputs 0..min(nOut,10)-1.
  void Block(const RefParams& p, const RefLayout& layout, double* const* in, double* const* out, int nOut,
             int nFrames)
  {
    double v[10];
    for (int i = 0; i < nFrames; ++i)
    {
      const double mL = in[0][i], mR = in[layout.mainRight][i];
      const double sL = in[layout.sideLeft][i], sR = in[layout.sideRight][i];
      Frame(p, layout.twoChannel, mL, mR, sL, sR, v);
      out[0][i] = v[0];
      for (int k = 1; k < 10 && k < nOut; ++k)
        out[k][i] = v[k];
    }
  }
};

// The dim ramp target for a dim switch and level: 10^(dB/20), silence at -144 dB and below, 1 when off.
inline double DimTarget(int dimOn, double dimDb)
{
  if (dimOn == 0)
    return 1.0;
  return DecibelsToGain(dimDb);
}

} // namespace talvo_test
