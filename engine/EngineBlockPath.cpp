// The block path: the reference's arithmetic scheduled per sub-block instead of per frame.
//
// A host block is cut into sub-blocks of at most kKernelSubBlock frames (kKernelGlideBlock while
// the crossovers glide). For each sub-block:
//   1. the control pass reads the parameter copies for every frame and steps the same smoothers
//      and ramps as the reference, frame by frame, with the same calls, keeping every frame's dry
//      pair, gains, crossfade factors, dim, bank inputs and design, and the choices the mix makes
//      (kind, modes, routing, swap, volume gain) once for each run of frames that share them. A
//      smoother whose state already equals its target bit for bit stays there, and is passed
//      over. A frame is light when the copies have not changed since the last frame passed in full
//      (the copies' change count says so at one load) and the side-chain and bypass factors and
//      the glides rest after that frame: only its inputs, band gains, all-bands-open factor and
//      dim ramp can differ from that frame's, and a run of light frames is filled in at once;
//   2. the kernel runs both banks over the sub-block in vector lanes (BankKernel.h), with the
//      design the banks hold or, while gliding, the design of each frame;
//   3. the mix turns each run's bands into its outputs with the reference's expressions, in vector
//      lanes across frames.
// A sub-block ends where the next frame cannot join it: the banks start or stop running, the slope
// changes the number of sections, a glide begins, or it is full. The frame that ends it has had
// its control pass already and opens the next one.
//
// Between sub-blocks the kernel's arrays hold the banks' state; the bank objects get it back at
// the end of the block, with the last design a glide made and the band outputs of the last frame,
// exactly as the reference leaves them. A slope index the kernels do not run (above 1) hands the
// rest of the block to the reference.

#include "engine/BankLanes.h"
#include "engine/BiquadPassDesign.h"
#include "engine/Engine.h"
#include "engine/EngineRules.h"
#include "engine/LaneState.h"
#include "engine/MonitorStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace talvo_engine;

namespace
{
enum EFrameKind : uint8_t
{
  kFrameSilent = 0,   // a mode outside kProcessingStereo..kProcessingMultiChannel: silent, no bank runs
  kFrameBypassed,     // settled bypass
  kFrameModes,        // kProcessingStereo to kProcessingSideDiff
  kFrameMultiChannel, // kProcessingMultiChannel
};

constexpr int kSlots = kKernelSubBlock + 1; // a sub-block and the frame that opens the next
// The mix reads its per-frame arrays a whole vector at a time, past the end of a run.
constexpr int kVectorPad = 8;

inline uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// What the mix of a frame does, besides its per-frame values: the same for every frame of a run.
struct IChoices
{
  double gain; // of the output volume
  int mode;
  int monitorMode;
  int placement;
  int route[kNumBands];
  uint32_t slope;
  uint8_t kind;
  uint8_t transit; // the bypass crossfade applies
  uint8_t swap;
};

bool SameChoices(const IChoices& a, const IChoices& b)
{
  int diff = (a.mode ^ b.mode) | (a.monitorMode ^ b.monitorMode) | (a.placement ^ b.placement) |
             static_cast<int>(a.slope ^ b.slope) | (a.kind ^ b.kind) | (a.transit ^ b.transit) |
             (a.swap ^ b.swap);
  for (int k = 0; k < kNumBands; ++k)
    diff |= a.route[k] ^ b.route[k];
  return diff == 0 && Bits(a.gain) == Bits(b.gain);
}

// Frames begin.. of a sub-block (up to the next run's begin) share their choices.
struct IMixRun
{
  int begin;
  IChoices c;
};

} // namespace

struct alignas(64) IBlockWork
{
  ILaneState lanes;
  double bands[kKernelSubBlock + kVectorPad][kKernelBandValues];
  double bankIn[kSlots + kVectorPad][4];
  double xL[kSlots + kVectorPad];
  double xR[kSlots + kVectorPad];
  double g[kNumBands][kSlots + kVectorPad];
  double su[kSlots + kVectorPad];
  double sb[kSlots + kVectorPad];
  double dim[kSlots + kVectorPad];
  double designFreq[kSlots][kNumXOvers]; // the smoothers' values a redesign used
  uint32_t designSlope[kSlots];
  IKernelDesign design[kSlots];
  uint8_t redesign[kSlots];
  IMixRun runs[kSlots];
};

IEngine::IEngine()
{
  // Plain new (so that tests counting allocations see it), aligned by hand for the vector loads.
  const std::size_t size = sizeof(IBlockWork) + alignof(IBlockWork);
  mWorkStorage.reset(new unsigned char[size]);
  void* p = mWorkStorage.get();
  std::size_t space = size;
  p = std::align(alignof(IBlockWork), sizeof(IBlockWork), p, space);
  mWork = new (p) IBlockWork();
  mLanes = &mWork->lanes;
  mIsa = BestEngineIsa();
}

IEngine::~IEngine() = default;

// The block path of one block; the engine's friend.
struct IBlockPath
{
  IEngine& e;
  IBlockWork& w;
  ILaneState& lanes;
  const IBlockKernels& kern;
  const IEngineBlockInfo& info;
  double** outputs;
  const double* inMainL;
  const double* inMainR;
  const double* inSideL;
  const double* inSideR;
  bool twoChannel;
  bool sideChainOn;
  int nWritten;
  double fs;

  // One-pole smoothers with a finite coefficient: a state at its target stays there.
  bool steadyWhenSettled[8];
  uint64_t volumeBits = 0;
  double volumeGain = 0.0;
  bool haveVolume = false;
  uint32_t qSlope = 0;
  double pairQ[kKernelMaxPairs] = {};
  bool haveQ = false;
  uint64_t w0Bits[kNumXOvers] = {};
  talvo_biquad::ISinCos w0SinCos[kNumXOvers] = {};
  bool haveW0[kNumXOvers] = {};

  // The sub-block being gathered, and its runs of frames with the same choices.
  int start = 0;
  int count = 0;
  int nRuns = 0;
  bool banksRun = false;
  bool glide = false;
  int sections = 0;

  // The values of the last frame the control pass ran (its choices are the last run's), the change
  // count the copies had when they were read, and whether the side-chain and bypass factors and the
  // crossover glides rest after that frame: then a frame with the same values is light.
  IEngineFrameParams last;
  bool haveCopies = false;
  uint64_t seenChanges = 0;
  // The choices of the frame in the control pass; a run is only made of them when they differ from
  // the last run's (assembled field by field, they are compared field by field).
  IChoices choices{};
  bool settled = false;
  // After that frame only the crossover glides move (the factors rest).
  bool onlyGliding = false;
  double lastAllOpen = 0.0;
  // The run of light frames not yet filled in: slots lightBegin..count − 1.
  int lightBegin = 0;
  bool lightPending = false;

  IBlockPath(IEngine& engine, const IBlockKernels& kernels, double** in, double** out, bool sideChain,
             const IEngineBlockInfo& blockInfo)
      : e(engine), w(*engine.mWork), lanes(engine.mWork->lanes), kern(kernels), info(blockInfo), outputs(out),
        sideChainOn(sideChain)
  {
    const IChannelLayout layout =
        ChooseLayout(sideChain, info.nInputsConnected, info.nOutputsConnected, info.sideChainOffset);
    inMainL = in[0];
    inMainR = in[layout.mMainRight];
    inSideL = in[layout.mSideChainLeft];
    inSideR = in[layout.mSideChainRight];
    twoChannel = layout.mTwoChannel;
    nWritten = std::min(info.nOutputsConnected, kMaxEngineOutputs);
    fs = e.mSampleRateCache;
    const IOnePoleSmoother* smoothers[8] = {&e.mSideChainMonitorSmoother, &e.mBandGainSmoother[0],
                                            &e.mBandGainSmoother[1],      &e.mBandGainSmoother[2],
                                            &e.mBandGainSmoother[3],      &e.mBandGainSmoother[4],
                                            &e.mBypassSmoother,           &e.mAllBandsOpenSmoother};
    for (int k = 0; k < 8; ++k)
      steadyWhenSettled[k] = std::isfinite(smoothers[k]->mCoef);
    // The kernels run from here: the bank objects lag behind the lanes until they are synced.
    lanes.mBanksCurrent = false;
  }

  // IOnePoleSmoother::Process, passed over where it would leave the state as it is: at the target
  // bit for bit, (s − t)·c + t is t again for every finite c.
  double Smooth(IOnePoleSmoother& s, double target, int which)
  {
    if (steadyWhenSettled[which] && s.mState == target && Bits(s.mState) == Bits(target))
      return s.mState;
    return s.Process(target);
  }

  // ISnapSmoother::Process, passed over once settled on the target (the step would report no
  // change and keep every field).
  static void Glide(ISnapSmoother& s, double target)
  {
    if (s.mState == 1 && !s.mChanged && s.mValue == target && Bits(s.mValue) == Bits(target) &&
        !(0.0 > s.mThreshold))
      return;
    s.Process(target);
  }

  // ILinearRamp::Process, passed over once the ramp holds at its end.
  static double Ramp(ILinearRamp& r)
  {
    if (r.mCounter == r.mLength && Bits(r.mValue) == Bits(r.mEnd))
      return r.mValue;
    return r.Process();
  }

  double VolumeGain(double volumeDb)
  {
    if (!haveVolume || Bits(volumeDb) != volumeBits)
    {
      volumeBits = Bits(volumeDb);
      volumeGain = OutputVolumeGain(volumeDb);
      haveVolume = true;
    }
    return volumeGain;
  }

  // The sine and cosine the bank's design takes for crossover k at frequency f.
  talvo_biquad::ISinCos SinCos(int k, double f)
  {
    const double w0 = talvo_biquad::BiquadW0(LimitToDesignRange(f, fs), fs);
    if (!haveW0[k] || Bits(w0) != w0Bits[k])
    {
      w0Bits[k] = Bits(w0);
      w0SinCos[k] = talvo_biquad::BiquadSinCos(w0);
      haveW0[k] = true;
    }
    return w0SinCos[k];
  }

  struct IFrameFacts
  {
    bool banksRun;
    bool redesign;
    int sections;
  };

  // The reference's frame up to its banks (the inputs, the side-chain crossfade, the band gains,
  // the glides and their redesign, the bypass crossfade, the frame's choices and the banks' inputs)
  // and the state steps of the rest (all-bands-open factor, dim ramp), in the reference's order; the frame's
  // values go to slot j, its choices to choices.
  IFrameFacts ControlPass(int i, int j, const IEngineFrameParams& p)
  {
    IChoices& c = choices;
    double mL = FiniteOrZero(inMainL[i]);
    double mR = FiniteOrZero(inMainR[i]);
    double sL = FiniteOrZero(inSideL[i]);
    double sR = FiniteOrZero(inSideR[i]);

    const int monitorSideChain = p.mMonitorSideChain;
    if (!twoChannel)
    {
      if (monitorSideChain > 0)
        sL = sR = (sL + sR) * 0.5;
      else
        mL = mR = (mL + mR) * 0.5;
    }

    double xL, xR;
    const double s = Smooth(e.mSideChainMonitorSmoother, monitorSideChain > 0 ? 1.0 : 0.0, 0);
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
    w.xL[j] = xL;
    w.xR[j] = xR;

    const double* target = p.mBandGain;
    for (int b = 0; b < kNumBands; ++b)
      w.g[b][j] = Smooth(e.mBandGainSmoother[b], std::fabs(target[b]), 1 + b);
    const double allOpen = target[0] + target[1] + target[2] + target[3] + target[4] > 4.5 ? 1.0 : 0.0;

    const uint32_t slope = static_cast<uint32_t>(p.mFilterSlope);
    bool redesign = false;
    if (!info.proTools)
    {
      bool changed = false;
      for (int k = 0; k < kNumXOvers; ++k)
      {
        Glide(e.mXOverSmoother[k], p.mXOverFreq[k]);
        changed = changed || e.mXOverSmoother[k].mChanged;
      }
      if (changed)
      {
        redesign = true;
        for (int k = 0; k < kNumXOvers; ++k)
          w.designFreq[j][k] = e.mXOverSmoother[k].mValue;
        w.designSlope[j] = slope;
      }
    }
    w.redesign[j] = redesign;

    const bool bypass = p.mByPass == 1 || p.mHostBypassed;
    const double sb = Smooth(e.mBypassSmoother, bypass ? 1.0 : 0.0, 6);
    const bool transit = InTransit(sb);
    w.sb[j] = sb;

    const int mode = p.mProcessingMode;
    uint8_t kind;
    if (bypass && !transit)
      kind = kFrameBypassed;
    else if (mode >= kProcessingStereo && mode <= kProcessingSideDiff)
      kind = kFrameModes;
    else if (mode == kProcessingMultiChannel)
      kind = kFrameMultiChannel;
    else
      kind = kFrameSilent;
    // Only the choices the frame's mix reads; the others stay 0, so that they split no run.
    c.gain = 0.0;
    c.mode = 0;
    c.monitorMode = 0;
    c.placement = 0;
    for (int b = 0; b < kNumBands; ++b)
      c.route[b] = 0;
    c.transit = 0;
    c.swap = 0;
    c.kind = kind;
    c.slope = slope;
    if (kind != kFrameSilent)
    {
      c.monitorMode = p.mMonitorMode;
      c.placement = p.mMonitorPlacement;
    }
    if (kind == kFrameModes || kind == kFrameMultiChannel)
      c.transit = transit;
    if (kind == kFrameModes)
    {
      c.mode = mode;
      c.swap = mode == kProcessingStereo && p.mSwapLeftRight == 1;
    }
    if (kind == kFrameMultiChannel)
      for (int b = 0; b < kNumBands; ++b)
        c.route[b] = p.mCHRoute[b];

    const bool midSide = kind == kFrameModes && (mode == kProcessingMidSum || mode == kProcessingSideDiff);
    const double inL = midSide ? (xR + xL) * 0.5 : xL;
    const double inR = midSide ? (xL - xR) * 0.5 : xR;
    w.bankIn[j][0] = inL;
    w.bankIn[j][1] = inL;
    w.bankIn[j][2] = inR;
    w.bankIn[j][3] = inR;

    if (kind == kFrameModes)
      w.su[j] = Smooth(e.mAllBandsOpenSmoother, std::fabs(allOpen), 7);
    if (kind != kFrameSilent)
    {
      w.dim[j] = Ramp(e.mDimRamp);
      c.gain = VolumeGain(p.mOutputVolume);
    }

    const int nSections = KernelSectionsForSlope(static_cast<int32_t>(slope));
    if (redesign && kind != kFrameSilent)
      DesignFrame(j, slope, nSections);
    return {kind != kFrameSilent, redesign, nSections};
  }

  // The kernel's design of slot j from the crossover values of its redesign.
  void DesignFrame(int j, uint32_t slope, int nSections)
  {
    IKernelDesign& d = w.design[j];
    for (int k = 0; k < kNumXOvers; ++k)
    {
      const talvo_biquad::ISinCos sc = SinCos(k, w.designFreq[j][k]);
      d.s[k] = sc.s;
      d.c[k] = sc.c;
    }
    d.nPairs = nSections / 2;
    if (!haveQ || slope != qSlope)
    {
      for (int q = 0; q < kKernelMaxPairs; ++q)
        pairQ[q] = KernelPairQ(slope, q);
      qSlope = slope;
      haveQ = true;
    }
    for (int q = 0; q < d.nPairs; ++q)
      d.q[q] = pairQ[q];
  }

  // Whether a smoother's Process would give its state back unchanged (as Smooth passes it over).
  bool AtTarget(const IOnePoleSmoother& s, double target, int which) const
  {
    return steadyWhenSettled[which] && s.mState == target && Bits(s.mState) == Bits(target);
  }

  // After the control pass of a frame with values p: whether the next frame's side-chain and
  // bypass steps, with the same values, would leave their state as it is.
  bool FactorsRest(const IEngineFrameParams& p) const
  {
    const bool bypass = p.mByPass == 1 || p.mHostBypassed;
    return AtTarget(e.mSideChainMonitorSmoother, p.mMonitorSideChain > 0 ? 1.0 : 0.0, 0) &&
           AtTarget(e.mBypassSmoother, bypass ? 1.0 : 0.0, 6);
  }

  // The same for the crossover steps.
  bool GlidesRest(const IEngineFrameParams& p) const
  {
    if (!info.proTools)
      for (int k = 0; k < kNumXOvers; ++k)
      {
        const ISnapSmoother& x = e.mXOverSmoother[k];
        if (!(x.mState == 1 && !x.mChanged && x.mValue == p.mXOverFreq[k] &&
              Bits(x.mValue) == Bits(p.mXOverFreq[k]) && !(0.0 > x.mThreshold)))
          return false;
      }
    return true;
  }

  static bool SameParams(const IEngineFrameParams& a, const IEngineFrameParams& b)
  {
    uint64_t diff = 0;
    for (int k = 0; k < kNumBands; ++k)
      diff |= (Bits(a.mBandGain[k]) ^ Bits(b.mBandGain[k])) |
              static_cast<uint64_t>(static_cast<uint32_t>(a.mCHRoute[k] ^ b.mCHRoute[k]));
    for (int k = 0; k < kNumXOvers; ++k)
      diff |= Bits(a.mXOverFreq[k]) ^ Bits(b.mXOverFreq[k]);
    diff |= Bits(a.mOutputVolume) ^ Bits(b.mOutputVolume);
    const int ints = (a.mMonitorSideChain ^ b.mMonitorSideChain) | (a.mFilterSlope ^ b.mFilterSlope) |
                     (a.mByPass ^ b.mByPass) | (a.mProcessingMode ^ b.mProcessingMode) |
                     (a.mMonitorMode ^ b.mMonitorMode) | (a.mMonitorPlacement ^ b.mMonitorPlacement) |
                     (a.mSwapLeftRight ^ b.mSwapLeftRight) | (a.mEnableSideChain ^ b.mEnableSideChain) |
                     (a.mHostBypassed != b.mHostBypassed ? 1 : 0);
    return diff == 0 && ints == 0;
  }

  // Frame i's values into last: every copy (after the change count, so that a count seen again
  // later vouches for these values) and the host's bypass, or the test's script. While the count
  // stays, the copies hold what they held.
  void ReadFrame(int i)
  {
    IEngineFrameParams& p = last;
    if (e.mScript)
    {
      p = e.mScript[i];
    }
    else
    {
      const uint64_t changes = e.mCopyChanges.load(std::memory_order_acquire);
      if (!haveCopies || changes != seenChanges)
      {
        seenChanges = changes;
        haveCopies = true;
        p.mMonitorSideChain = Relaxed(e.mMonitorSideChain);
        for (int b = 0; b < kNumBands; ++b)
          p.mBandGain[b] = Relaxed(e.mBandGain[b]);
        p.mFilterSlope = Relaxed(e.mFilterSlope);
        for (int k = 0; k < kNumXOvers; ++k)
          p.mXOverFreq[k] = Relaxed(e.mXOverFreq[k]);
        p.mByPass = Relaxed(e.mByPass);
        p.mProcessingMode = Relaxed(e.mProcessingMode);
        p.mMonitorMode = Relaxed(e.mMonitorMode);
        p.mMonitorPlacement = Relaxed(e.mMonitorPlacement);
        p.mSwapLeftRight = Relaxed(e.mSwapLeftRight);
        p.mOutputVolume = Relaxed(e.mOutputVolume);
        for (int b = 0; b < kNumBands; ++b)
          p.mCHRoute[b] = Relaxed(e.mCHRoute[b]);
      }
      p.mHostBypassed = e.IsHostBypassed();
    }
    p.mEnableSideChain = sideChainOn ? 1 : 0;
    if (e.mLog)
      e.mLog[i] = p;
  }

  // Whether frame k has the last full frame's values: the change count the same as when the copies
  // were read for it and the host's bypass too (or the script's values); logged as it is checked.
  bool Unchanged(int k)
  {
    bool same;
    if (e.mScript)
    {
      IEngineFrameParams p = e.mScript[k];
      p.mEnableSideChain = sideChainOn ? 1 : 0;
      same = SameParams(p, last);
    }
    else
    {
      same = e.mCopyChanges.load(std::memory_order_acquire) == seenChanges &&
             e.IsHostBypassed() == last.mHostBypassed;
    }
    if (same && e.mLog)
      e.mLog[k] = last;
    return same;
  }

  // How many frames from i on have the last full frame's values (Unchanged, frame by frame).
  int LightFrames(int i, int nFrames)
  {
    int k = i;
    if (e.mScript || e.mLog)
    {
      while (k < nFrames && Unchanged(k))
        ++k;
      return k - i;
    }
    const bool hostBypassed = last.mHostBypassed;
    while (k < nFrames && e.mCopyChanges.load(std::memory_order_acquire) == seenChanges &&
           e.IsHostBypassed() == hostBypassed)
      ++k;
    return k - i;
  }

  // Starts the next sub-block at frame i, with the choices of the last run.
  void FlushFull(int i)
  {
    Flush();
    start = i;
    count = 0;
    w.runs[0].c = w.runs[nRuns - 1].c;
    w.runs[0].begin = 0;
    nRuns = 1;
  }

  // Frames from i on with the last full frame's values while the crossovers glide and the
  // side-chain and bypass factors rest: light frames that also step the glides and, where these
  // change, design. Returns how many; stops where the glides come to rest (the frames after are
  // light).
  int GlideFrames(int i, int nFrames)
  {
    const uint32_t slope = static_cast<uint32_t>(last.mFilterSlope);
    int k = i;
    while (k < nFrames && Unchanged(k))
    {
      bool changed = false;
      for (int x = 0; x < kNumXOvers; ++x)
      {
        Glide(e.mXOverSmoother[x], last.mXOverFreq[x]);
        changed = changed || e.mXOverSmoother[x].mChanged;
      }
      // A design needs a gliding sub-block; a full one ends here.
      if ((changed && banksRun && !glide && count > 0) ||
          count == (banksRun && glide ? kKernelGlideBlock : kKernelSubBlock))
        FlushFull(k);
      if (count == 0)
        glide = banksRun && changed;
      if (!lightPending)
      {
        lightBegin = count;
        lightPending = true;
      }
      w.redesign[count] = changed;
      if (changed)
      {
        for (int x = 0; x < kNumXOvers; ++x)
          w.designFreq[count][x] = e.mXOverSmoother[x].mValue;
        w.designSlope[count] = slope;
        if (banksRun)
          DesignFrame(count, slope, sections);
      }
      ++count;
      ++k;
      if (!changed && GlidesRest(last))
      {
        settled = true;
        break;
      }
    }
    return k - i;
  }

  // The frame in slot begin, whose choices are in choices, joins the last run or opens one.
  void AddRun(int begin)
  {
    if (nRuns > 0 && SameChoices(w.runs[nRuns - 1].c, choices))
      return;
    w.runs[nRuns].begin = begin;
    w.runs[nRuns].c = choices;
    ++nRuns;
  }

  // Frames i..i + n − 1, all light, join the sub-block (flushing it whenever it is full).
  void AddLight(int i, int n)
  {
    while (n > 0)
    {
      if (count == (glide ? kKernelGlideBlock : kKernelSubBlock))
      {
        // A full sub-block ends here; the run goes on in the next one, which designs nothing.
        FlushFull(i);
        glide = false;
      }
      if (!lightPending)
      {
        lightBegin = count;
        lightPending = true;
      }
      const int take = std::min(n, (glide ? kKernelGlideBlock : kKernelSubBlock) - count);
      std::memset(w.redesign + count, 0, static_cast<size_t>(take));
      count += take;
      i += take;
      n -= take;
    }
  }

  // The run of light frames filled in: inputs read as the control pass reads them (the side-chain
  // factor rests, so the switch picks the pair), band gains, all-bands-open factor and dim stepped
  // as it steps them (once they rest, their values repeat); the choices are the last full frame's,
  // and so are the designs, but for those of gliding frames.
  void ResolveLight()
  {
    if (!lightPending)
      return;
    lightPending = false;
    const int a = lightBegin, n = count - lightBegin;
    const IChoices& c = w.runs[nRuns - 1].c;
    ILightJob job;
    job.nFrames = n;
    job.mainL = inMainL + start + a;
    job.mainR = inMainR + start + a;
    job.sideL = inSideL + start + a;
    job.sideR = inSideR + start + a;
    job.twoChannel = twoChannel;
    job.sideChain = last.mMonitorSideChain > 0;
    job.midSide = c.kind == kFrameModes && (c.mode == kProcessingMidSum || c.mode == kProcessingSideDiff);
    job.xL = w.xL + a;
    job.xR = w.xR + a;
    job.bankIn = w.bankIn + a;

    const bool modes = c.kind == kFrameModes, ramps = c.kind != kFrameSilent;
    bool resting = !ramps || (e.mDimRamp.mCounter == e.mDimRamp.mLength &&
                              Bits(e.mDimRamp.mValue) == Bits(e.mDimRamp.mEnd));
    resting = resting && (!modes || AtTarget(e.mAllBandsOpenSmoother, std::fabs(lastAllOpen), 7));
    for (int b = 0; b < kNumBands; ++b)
      resting = resting && AtTarget(e.mBandGainSmoother[b], std::fabs(last.mBandGain[b]), 1 + b);
    if (resting)
    {
      auto repeat = [&job, a](double* values, double v)
      {
        job.repeat[job.nRepeats] = values + a;
        job.repeatValue[job.nRepeats] = v;
        ++job.nRepeats;
      };
      for (int b = 0; b < kNumBands; ++b)
        repeat(w.g[b], e.mBandGainSmoother[b].mState);
      if (modes)
        repeat(w.su, e.mAllBandsOpenSmoother.mState);
      if (ramps)
        repeat(w.dim, e.mDimRamp.mValue);
      kern.light(job);
      return;
    }
    kern.light(job);
    for (int t = 0; t < n; ++t)
    {
      const int j = a + t;
      for (int b = 0; b < kNumBands; ++b)
        w.g[b][j] = Smooth(e.mBandGainSmoother[b], std::fabs(last.mBandGain[b]), 1 + b);
      if (modes)
        w.su[j] = Smooth(e.mAllBandsOpenSmoother, std::fabs(lastAllOpen), 7);
      if (ramps)
        w.dim[j] = Ramp(e.mDimRamp);
    }
  }

  bool Fits(const IFrameFacts& f) const
  {
    if (f.banksRun != banksRun)
      return false;
    if (!banksRun)
      return count < kKernelSubBlock;
    if (f.sections != sections || (f.redesign && !glide))
      return false;
    return count < (glide ? kKernelGlideBlock : kKernelSubBlock);
  }

  void Open(const IFrameFacts& f)
  {
    banksRun = f.banksRun;
    glide = f.banksRun && f.redesign;
    sections = f.sections;
  }

  void MoveSlot(int from, int to)
  {
    w.xL[to] = w.xL[from];
    w.xR[to] = w.xR[from];
    for (int b = 0; b < kNumBands; ++b)
      w.g[b][to] = w.g[b][from];
    w.su[to] = w.su[from];
    w.sb[to] = w.sb[from];
    w.dim[to] = w.dim[from];
    std::memcpy(w.designFreq[to], w.designFreq[from], sizeof w.designFreq[to]);
    w.designSlope[to] = w.designSlope[from];
    w.design[to] = w.design[from];
    std::memcpy(w.bankIn[to], w.bankIn[from], sizeof w.bankIn[to]);
    w.redesign[to] = w.redesign[from];
  }

  // The design the banks should hold after the last redesign among slots 0..count − 1.
  void NoteLastDesign()
  {
    for (int j = count - 1; j >= 0; --j)
      if (w.redesign[j])
      {
        lanes.NoteDesign(w.designSlope[j], w.designFreq[j], fs);
        return;
      }
  }

  void Flush()
  {
    ResolveLight();
    if (count == 0)
      return;
    if (!banksRun)
    {
      for (int k = 0; k < nWritten; ++k)
        std::fill(outputs[k] + start, outputs[k] + start + count, 0.0);
      for (int j = 0; j < count; ++j)
        if (w.redesign[j])
        {
          // The design moved on without the kernel: the banks get it before it is needed.
          NoteLastDesign();
          lanes.DesignChanged();
          break;
        }
      return;
    }

    IKernelJob job;
    job.nFrames = count;
    job.nSections = sections;
    job.state = &lanes.state;
    job.in = w.bankIn;
    job.out = w.bands;
    if (glide)
    {
      for (int j = 0; j < count; ++j)
        if (w.redesign[j])
          kern.design(w.design[j], lanes.slots, j, sections);
        else
          RepeatGlideDesign(lanes.slots, j, sections);
      job.slots = lanes.slots;
      kern.run(job);
      lanes.mCoeffsValid = 0;
      lanes.mSlotCoeffs = count - 1;
      lanes.mSlotSections = sections;
      NoteLastDesign();
    }
    else
    {
      if (lanes.mCoeffsValid < sections)
      {
        if (lanes.mSlotCoeffs >= 0 && lanes.mSlotSections >= sections)
        {
          GlideSlotsToCoeffs(lanes.slots, lanes.mSlotCoeffs, lanes.mSlotSections, lanes.coeffs);
          lanes.mCoeffsValid = lanes.mSlotSections;
        }
        else
        {
          lanes.ApplyPendingDesign(e.mBankL, e.mBankR);
          LoadKernelCoeffs(e.mBankL, e.mBankR, lanes.coeffs);
          lanes.mCoeffsValid = kKernelMaxSections;
        }
        lanes.mSlotCoeffs = -1;
      }
      job.coeffs = &lanes.coeffs;
      kern.run(job);
    }
    for (int r = 0; r < nRuns; ++r)
    {
      const int begin = w.runs[r].begin;
      const int end = r + 1 < nRuns ? w.runs[r + 1].begin : count;
      Mix(begin, end - begin, w.runs[r].c);
    }

    const double* v = w.bands[count - 1];
    const double bandL[kNumBands] = {v[0], v[1], v[8] + v[9], v[2], v[3]};
    const double bandR[kNumBands] = {v[4], v[5], v[10] + v[11], v[6], v[7]};
    std::memcpy(lanes.mLastBandL, bandL, sizeof bandL);
    std::memcpy(lanes.mLastBandR, bandR, sizeof bandR);
    lanes.mLastSlope = w.runs[nRuns - 1].c.slope;
    lanes.mPendingBands = true;
  }

  // The rest of the reference's frame (the bands weighted and summed, the mode's outputs, the
  // monitor, dim and volume) for frames j..j + n − 1 of the sub-block, whose banks ran and whose
  // choices are c.
  void Mix(int j, int n, const IChoices& c)
  {
    const int i = start + j;
    if (c.kind == kFrameMultiChannel)
    {
      IMultiMixJob job;
      job.nFrames = n;
      std::memcpy(job.route, c.route, sizeof job.route);
      job.monitorMode = c.monitorMode;
      job.placement = c.placement;
      job.transit = c.transit != 0;
      job.gain = c.gain;
      job.bands = w.bands + j;
      for (int b = 0; b < kNumBands; ++b)
        job.g[b] = w.g[b] + j;
      job.sb = w.sb + j;
      job.dim = w.dim + j;
      job.xL = w.xL + j;
      job.xR = w.xR + j;
      for (int k = 0; k < nWritten; ++k)
        job.out[k] = outputs[k] + i;
      kern.mixMulti(job);
      return;
    }
    IMixJob job;
    job.nFrames = n;
    job.bypassed = c.kind == kFrameBypassed;
    job.mode = c.mode;
    job.monitorMode = c.monitorMode;
    job.placement = c.placement;
    job.transit = c.transit != 0;
    job.swap = c.swap != 0;
    job.gain = c.gain;
    job.bands = w.bands + j;
    for (int b = 0; b < kNumBands; ++b)
      job.g[b] = w.g[b] + j;
    job.su = w.su + j;
    job.sb = w.sb + j;
    job.dim = w.dim + j;
    job.xL = w.xL + j;
    job.xR = w.xR + j;
    job.outL = outputs[0] + i;
    job.outR = nWritten > 1 ? outputs[1] + i : nullptr;
    kern.mix(job);
    for (int k = 2; k < nWritten; ++k)
      std::fill(outputs[k] + i, outputs[k] + i + n, 0.0);
  }

  // Runs frames from 0 on; returns the frame the reference takes over from (nFrames when none).
  int Run(int nFrames)
  {
    int i = 0;
    while (i < nFrames)
    {
      if (settled)
      {
        const int n = LightFrames(i, nFrames);
        if (n > 0)
        {
          AddLight(i, n);
          i += n;
          continue;
        }
      }
      else if (onlyGliding)
      {
        const int n = GlideFrames(i, nFrames);
        i += n;
        if (n > 0)
          continue;
      }
      ResolveLight();
      ReadFrame(i);
      const IEngineFrameParams& p = last;
      if (KernelSectionsForSlope(p.mFilterSlope) > kKernelMaxSections)
      {
        Flush();
        return i;
      }
      const IFrameFacts f = ControlPass(i, count, p);
      lastAllOpen = p.mBandGain[0] + p.mBandGain[1] + p.mBandGain[2] + p.mBandGain[3] + p.mBandGain[4] > 4.5
                        ? 1.0
                        : 0.0;
      const bool factorsRest = FactorsRest(p);
      settled = factorsRest && GlidesRest(p);
      onlyGliding = factorsRest && !settled;
      if (count > 0 && !Fits(f))
      {
        const int j = count;
        Flush();
        MoveSlot(j, 0);
        start = i;
        count = 0;
      }
      if (count == 0)
      {
        Open(f);
        nRuns = 0;
      }
      AddRun(count);
      ++count;
      ++i;
    }
    Flush();
    return nFrames;
  }
};

bool IEngine::RunBlockPath(double** inputs, double** outputs, int nFrames,
                           const IEngineBlockInfo& info) noexcept
{
  const bool sideChain = BlockSideChainOn();
  const IBlockKernels* kernels = EngineKernels(mIsa);
  if (kernels == nullptr || !Lanes().Take(mBankL, mBankR))
  {
    RunReference(inputs, outputs, 0, nFrames, sideChain, info);
    return false;
  }
  IBlockPath path(*this, *kernels, inputs, outputs, sideChain, info);
  const int reached = path.Run(nFrames);
  mBlockPathFrames += static_cast<uint64_t>(reached);
  if (reached == nFrames)
    return true;
  RunReference(inputs, outputs, reached, nFrames, sideChain, info);
  return false;
}
