// The block path: the reference's arithmetic scheduled per sub-block instead of per frame.
//
// A host block is cut into sub-blocks of at most kKernelSubBlock frames (kKernelGlideBlock while
// the crossovers glide). For each sub-block:
//   1. the control pass reads every parameter copy for every frame and steps the same smoothers
//      and ramps as the reference, frame by frame, with the same calls, keeping every frame's dry
//      pair, gains, crossfade factors, dim and volume gain, bank inputs and choices. A smoother
//      whose state already equals its target bit for bit stays there, and is passed over. A frame
//      whose copies hold the values of the last frame passed in full, with the side-chain and
//      bypass factors and the glides at rest, is light: only its inputs, band gains,
//      all-bands-open factor and dim ramp can differ from that frame's, and a run of light frames
//      is filled in at once;
//   2. the kernel runs both banks over the sub-block in vector lanes (BankKernel.h), with the
//      design the banks hold or, while gliding, the design of each frame;
//   3. the mix turns each frame's bands into its outputs with the reference's expressions, in
//      vector lanes across frames for processing modes 0..4, one frame at a time otherwise.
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
  kFrameSilent = 0,   // a processing mode outside 0..5: no bank runs, the outputs are silent
  kFrameBypassed,     // settled bypass
  kFrameModes,        // processing modes 0..4
  kFrameMultiChannel, // processing mode 5
};

constexpr int kSlots = kKernelSubBlock + 1; // a sub-block and the frame that opens the next
// Below this many frames a block goes through the reference: the kernel's set-up per block costs
// about as much as a frame of the reference.
constexpr int kMinBlockPathFrames = 8;

inline uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
} // namespace

struct alignas(64) IBlockWork
{
  IKernelState state;
  IKernelCoeffs coeffs;
  IGlideSlot slots[kKernelGlideSlots];
  double bands[kKernelSubBlock][kKernelBandValues];
  double bankIn[kSlots][4];
  double xL[kSlots];
  double xR[kSlots];
  double g[kNumBands][kSlots];
  double su[kSlots];
  double sb[kSlots];
  double dim[kSlots];
  double gain[kSlots];
  double designFreq[kSlots][kNumXOvers]; // the smoothers' values a redesign used
  IKernelDesign design[kSlots];
  int mode[kSlots];
  int monitorMode[kSlots];
  int placement[kSlots];
  int route[kNumBands][kSlots];
  uint32_t slope[kSlots];
  uint8_t kind[kSlots];
  uint8_t transit[kSlots];
  uint8_t swap[kSlots];
  uint8_t redesign[kSlots];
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
  mIsa = BestEngineIsa();
}

IEngine::~IEngine() = default;

// The block path of one block; the engine's friend.
struct IBlockPath
{
  IEngine& e;
  IBlockWork& w;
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
  int mixWidth;

  // One-pole smoothers with a finite coefficient: a state at its target stays there.
  bool steadyWhenSettled[8];
  uint64_t volumeBits = 0;
  double volumeGain = 0.0;
  bool haveVolume = false;
  uint64_t w0Bits[kNumXOvers] = {};
  talvo_biquad::ISinCos w0SinCos[kNumXOvers] = {};
  bool haveW0[kNumXOvers] = {};

  // The sub-block being gathered.
  int start = 0;
  int count = 0;
  bool banksRun = false;
  bool glide = false;
  int sections = 0;

  // Sections (from 0) of w.coeffs that hold the design in force.
  int coeffsValid = kKernelMaxSections;
  // The last design the banks have not been given yet.
  bool pending = false;
  uint32_t pendingSlope = 0;
  double pendingFreq[kNumXOvers] = {};
  // The values of the last frame the control pass ran, and whether the side-chain and bypass
  // factors and the crossover glides rest after it: then a frame with the same values is light.
  // Its choices (pair, kind, bank inputs, volume) are that frame's; only the band gains, the
  // all-bands-open factor and the dim ramp can still move.
  IEngineFrameParams last;
  bool settled = false;
  double lastAllOpen = 0.0;
  // The band outputs of the last frame whose banks ran.
  bool anyBankFrame = false;
  uint32_t lastSlope = 0;
  double lastBandL[kNumBands] = {};
  double lastBandR[kNumBands] = {};

  IBlockPath(IEngine& engine, const IBlockKernels& kernels, double** in, double** out, bool sideChain,
             const IEngineBlockInfo& blockInfo)
      : e(engine), w(*engine.mWork), kern(kernels), info(blockInfo), outputs(out), sideChainOn(sideChain)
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
    mixWidth = kern.mixWidth;
    const IOnePoleSmoother* smoothers[8] = {&e.mSideChainMonitorSmoother, &e.mBandGainSmoother[0],
                                            &e.mBandGainSmoother[1],      &e.mBandGainSmoother[2],
                                            &e.mBandGainSmoother[3],      &e.mBandGainSmoother[4],
                                            &e.mBypassSmoother,           &e.mAllBandsOpenSmoother};
    for (int k = 0; k < 8; ++k)
      steadyWhenSettled[k] = std::isfinite(smoothers[k]->mCoef);
    LoadKernelState(e.mBankL, e.mBankR, w.state);
    LoadKernelCoeffs(e.mBankL, e.mBankR, w.coeffs);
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

  // Steps 1 to 6 of the frame and the state steps of the rest (all-bands-open factor, dim ramp),
  // in the reference's order; the frame's values go to slot j.
  IFrameFacts ControlPass(int i, int j, const IEngineFrameParams& p)
  {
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
    w.slope[j] = slope;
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
      }
    }
    w.redesign[j] = redesign;

    const bool bypass = p.mByPass == 1 || p.mHostBypassed;
    const double sb = Smooth(e.mBypassSmoother, bypass ? 1.0 : 0.0, 6);
    const bool transit = InTransit(sb);
    w.sb[j] = sb;
    w.transit[j] = transit;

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
    w.kind[j] = kind;
    w.mode[j] = mode;
    w.monitorMode[j] = p.mMonitorMode;
    w.placement[j] = p.mMonitorPlacement;
    w.swap[j] = mode == kProcessingStereo && p.mSwapLeftRight == 1;
    for (int b = 0; b < kNumBands; ++b)
      w.route[b][j] = p.mCHRoute[b];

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
      w.gain[j] = VolumeGain(p.mOutputVolume);
    }

    const int nSections = KernelSectionsForSlope(static_cast<int32_t>(slope));
    if (redesign && kind != kFrameSilent)
    {
      IKernelDesign& d = w.design[j];
      for (int k = 0; k < kNumXOvers; ++k)
      {
        const talvo_biquad::ISinCos sc = SinCos(k, w.designFreq[j][k]);
        d.s[k] = sc.s;
        d.c[k] = sc.c;
      }
      d.nPairs = nSections / 2;
      for (int q = 0; q < d.nPairs; ++q)
        d.q[q] = KernelPairQ(slope, q);
    }
    return {kind != kFrameSilent, redesign, nSections};
  }

  // Whether a smoother's Process would give its state back unchanged (as Smooth passes it over).
  bool AtTarget(const IOnePoleSmoother& s, double target, int which) const
  {
    return steadyWhenSettled[which] && s.mState == target && Bits(s.mState) == Bits(target);
  }

  // After the control pass of a frame with values p: whether the next frame's side-chain, bypass
  // and crossover steps, with the same values, would all leave their state as it is.
  bool Settled(const IEngineFrameParams& p) const
  {
    if (!AtTarget(e.mSideChainMonitorSmoother, p.mMonitorSideChain > 0 ? 1.0 : 0.0, 0))
      return false;
    const bool bypass = p.mByPass == 1 || p.mHostBypassed;
    if (!AtTarget(e.mBypassSmoother, bypass ? 1.0 : 0.0, 6))
      return false;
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

  // The values a run of light frames repeats: those of the frame before the run.
  struct ILeader
  {
    double sb, gain;
    int mode, monitorMode, placement, route[kNumBands];
    uint32_t slope;
    uint8_t kind, transit, swap;
  };
  ILeader lead{};
  int lightBegin = 0; // the run of light frames not yet filled in: slots lightBegin..count − 1
  bool lightPending = false;

  void BeginLight(int from)
  {
    lead.sb = w.sb[from];
    lead.gain = w.gain[from];
    lead.mode = w.mode[from];
    lead.monitorMode = w.monitorMode[from];
    lead.placement = w.placement[from];
    for (int b = 0; b < kNumBands; ++b)
      lead.route[b] = w.route[b][from];
    lead.slope = w.slope[from];
    lead.kind = w.kind[from];
    lead.transit = w.transit[from];
    lead.swap = w.swap[from];
    lightBegin = count;
    lightPending = true;
  }

  // The run of light frames filled in: inputs read as the control pass reads them, band gains,
  // all-bands-open factor and dim stepped as it steps them (once they rest, their values repeat),
  // every other value the leader's.
  void ResolveLight()
  {
    if (!lightPending)
      return;
    lightPending = false;
    const int a = lightBegin, n = count - lightBegin;
    const int monitorSideChain = last.mMonitorSideChain;
    const bool midSide =
        lead.kind == kFrameModes && (lead.mode == kProcessingMidSum || lead.mode == kProcessingSideDiff);
    for (int t = 0; t < n; ++t)
    {
      const int i = start + a + t, j = a + t;
      double mL = FiniteOrZero(inMainL[i]);
      double mR = FiniteOrZero(inMainR[i]);
      double sL = FiniteOrZero(inSideL[i]);
      double sR = FiniteOrZero(inSideR[i]);
      if (!twoChannel)
      {
        if (monitorSideChain > 0)
          sL = sR = (sL + sR) * 0.5;
        else
          mL = mR = (mL + mR) * 0.5;
      }
      // The side-chain factor rests at 0 or 1, out of transit: the switch picks the pair.
      const double xL = monitorSideChain > 0 ? sL : mL;
      const double xR = monitorSideChain > 0 ? sR : mR;
      w.xL[j] = xL;
      w.xR[j] = xR;
      const double inL = midSide ? (xR + xL) * 0.5 : xL;
      const double inR = midSide ? (xL - xR) * 0.5 : xR;
      w.bankIn[j][0] = inL;
      w.bankIn[j][1] = inL;
      w.bankIn[j][2] = inR;
      w.bankIn[j][3] = inR;
    }
    for (int b = 0; b < kNumBands; ++b)
      std::fill(w.route[b] + a, w.route[b] + a + n, lead.route[b]);
    std::fill(w.sb + a, w.sb + a + n, lead.sb);
    std::fill(w.gain + a, w.gain + a + n, lead.gain);
    std::fill(w.mode + a, w.mode + a + n, lead.mode);
    std::fill(w.monitorMode + a, w.monitorMode + a + n, lead.monitorMode);
    std::fill(w.placement + a, w.placement + a + n, lead.placement);
    std::fill(w.slope + a, w.slope + a + n, lead.slope);
    std::fill(w.kind + a, w.kind + a + n, lead.kind);
    std::fill(w.transit + a, w.transit + a + n, lead.transit);
    std::fill(w.swap + a, w.swap + a + n, lead.swap);
    std::fill(w.redesign + a, w.redesign + a + n, uint8_t(0));

    const bool modes = lead.kind == kFrameModes, ramps = lead.kind != kFrameSilent;
    bool resting = !ramps || (e.mDimRamp.mCounter == e.mDimRamp.mLength &&
                              Bits(e.mDimRamp.mValue) == Bits(e.mDimRamp.mEnd));
    resting = resting && (!modes || AtTarget(e.mAllBandsOpenSmoother, std::fabs(lastAllOpen), 7));
    for (int b = 0; b < kNumBands; ++b)
      resting = resting && AtTarget(e.mBandGainSmoother[b], std::fabs(last.mBandGain[b]), 1 + b);
    if (resting)
    {
      for (int b = 0; b < kNumBands; ++b)
        std::fill(w.g[b] + a, w.g[b] + a + n, e.mBandGainSmoother[b].mState);
      if (modes)
        std::fill(w.su + a, w.su + a + n, e.mAllBandsOpenSmoother.mState);
      if (ramps)
        std::fill(w.dim + a, w.dim + a + n, e.mDimRamp.mValue);
      return;
    }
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

  // Whether the copies hold the values of the last full frame, read one by one.
  bool CopiesUnchanged() const
  {
    uint64_t diff = 0;
    for (int b = 0; b < kNumBands; ++b)
      diff |= Bits(Relaxed(e.mBandGain[b])) ^ Bits(last.mBandGain[b]);
    for (int k = 0; k < kNumXOvers; ++k)
      diff |= Bits(Relaxed(e.mXOverFreq[k])) ^ Bits(last.mXOverFreq[k]);
    diff |= Bits(Relaxed(e.mOutputVolume)) ^ Bits(last.mOutputVolume);
    int ints = (Relaxed(e.mMonitorSideChain) ^ last.mMonitorSideChain) |
               (Relaxed(e.mFilterSlope) ^ last.mFilterSlope) | (Relaxed(e.mByPass) ^ last.mByPass) |
               (Relaxed(e.mProcessingMode) ^ last.mProcessingMode) |
               (Relaxed(e.mMonitorMode) ^ last.mMonitorMode) |
               (Relaxed(e.mMonitorPlacement) ^ last.mMonitorPlacement) |
               (Relaxed(e.mSwapLeftRight) ^ last.mSwapLeftRight);
    for (int b = 0; b < kNumBands; ++b)
      ints |= Relaxed(e.mCHRoute[b]) ^ last.mCHRoute[b];
    return diff == 0 && ints == 0 && e.IsHostBypassed() == last.mHostBypassed;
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
    {
      w.g[b][to] = w.g[b][from];
      w.route[b][to] = w.route[b][from];
    }
    w.su[to] = w.su[from];
    w.sb[to] = w.sb[from];
    w.dim[to] = w.dim[from];
    w.gain[to] = w.gain[from];
    std::memcpy(w.designFreq[to], w.designFreq[from], sizeof w.designFreq[to]);
    w.design[to] = w.design[from];
    std::memcpy(w.bankIn[to], w.bankIn[from], sizeof w.bankIn[to]);
    w.mode[to] = w.mode[from];
    w.monitorMode[to] = w.monitorMode[from];
    w.placement[to] = w.placement[from];
    w.slope[to] = w.slope[from];
    w.kind[to] = w.kind[from];
    w.transit[to] = w.transit[from];
    w.swap[to] = w.swap[from];
    w.redesign[to] = w.redesign[from];
  }

  // The design the banks should hold after the last redesign among slots 0..count − 1.
  void NoteLastDesign()
  {
    for (int j = count - 1; j >= 0; --j)
      if (w.redesign[j])
      {
        pending = true;
        pendingSlope = w.slope[j];
        std::memcpy(pendingFreq, w.designFreq[j], sizeof pendingFreq);
        return;
      }
  }

  // The banks take the pending design as the reference gives it: bank L designed, bank R copying.
  void ApplyPendingDesign()
  {
    if (!pending)
      return;
    e.mBankL.SetCrossoverFrequencies(pendingSlope, pendingFreq[0], pendingFreq[1], pendingFreq[2],
                                     pendingFreq[3], fs);
    e.mBankR.CopyDesign(e.mBankL);
    pending = false;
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
          coeffsValid = 0;
          break;
        }
      return;
    }

    AlignKernelPhases(w.state, sections);
    IKernelJob job;
    job.nFrames = count;
    job.nSections = sections;
    job.state = &w.state;
    job.in = w.bankIn;
    job.out = w.bands;
    if (glide)
    {
      for (int j = 0; j < count; ++j)
        if (w.redesign[j])
          kern.design(w.design[j], w.slots, j, sections);
        else
          RepeatGlideDesign(w.slots, j, sections);
      job.slots = w.slots;
      kern.run(job);
      GlideSlotsToCoeffs(w.slots, count - 1, sections, w.coeffs);
      coeffsValid = sections;
      NoteLastDesign();
    }
    else
    {
      if (coeffsValid < sections)
      {
        ApplyPendingDesign();
        LoadKernelCoeffs(e.mBankL, e.mBankR, w.coeffs);
        coeffsValid = kKernelMaxSections;
      }
      job.coeffs = &w.coeffs;
      kern.run(job);
    }
    Mix();

    const double* v = w.bands[count - 1];
    const double bandL[kNumBands] = {v[0], v[1], v[8] + v[9], v[2], v[3]};
    const double bandR[kNumBands] = {v[4], v[5], v[10] + v[11], v[6], v[7]};
    std::memcpy(lastBandL, bandL, sizeof lastBandL);
    std::memcpy(lastBandR, bandR, sizeof lastBandR);
    lastSlope = w.slope[count - 1];
    anyBankFrame = true;
  }

  bool SameMix(int a, int b) const
  {
    return w.kind[b] == kFrameModes && w.mode[b] == w.mode[a] && w.monitorMode[b] == w.monitorMode[a] &&
           w.placement[b] == w.placement[a];
  }

  void Mix()
  {
    int j = 0;
    while (j < count)
    {
      if (mixWidth > 0 && w.kind[j] == kFrameModes)
      {
        int end = j + 1;
        while (end < count && SameMix(j, end))
          ++end;
        const int n = (end - j) / mixWidth * mixWidth;
        if (n > 0)
        {
          MixVectors(j, n);
          j += n;
          continue;
        }
      }
      MixFrame(j);
      ++j;
    }
  }

  void MixVectors(int j, int n)
  {
    IMixJob job;
    job.nFrames = n;
    job.mode = w.mode[j];
    job.monitorMode = w.monitorMode[j];
    job.placement = w.placement[j];
    job.bands = w.bands + j;
    for (int b = 0; b < kNumBands; ++b)
      job.g[b] = w.g[b] + j;
    job.su = w.su + j;
    job.sb = w.sb + j;
    job.dim = w.dim + j;
    job.gain = w.gain + j;
    job.xL = w.xL + j;
    job.xR = w.xR + j;
    job.transit = w.transit + j;
    job.swap = w.swap + j;
    const int i = start + j;
    job.outL = outputs[0] + i;
    job.outR = nWritten > 1 ? outputs[1] + i : nullptr;
    kern.mix(job);
    for (int k = 2; k < nWritten; ++k)
      std::fill(outputs[k] + i, outputs[k] + i + n, 0.0);
  }

  // Steps 7 to 12 of the reference for one frame whose banks ran.
  void MixFrame(int j)
  {
    double frame[kMaxEngineOutputs] = {};
    const double* v = w.bands[j];
    const double bandL[kNumBands] = {v[0], v[1], v[8] + v[9], v[2], v[3]};
    const double bandR[kNumBands] = {v[4], v[5], v[10] + v[11], v[6], v[7]};
    double g[kNumBands];
    for (int b = 0; b < kNumBands; ++b)
      g[b] = w.g[b][j];
    const double xL = w.xL[j], xR = w.xR[j];
    const double sb = w.sb[j];
    const bool bypassInTransit = w.transit[j] != 0;
    const int monitorMode = w.monitorMode[j];
    const int placement = w.placement[j];
    const double dim = w.dim[j];
    const double gain = w.gain[j];

    if (w.kind[j] == kFrameBypassed)
    {
      const IMonitorPair m = ApplyMonitor(monitorMode, placement, xL, xR);
      frame[0] = (m.left * dim) * gain;
      frame[1] = (m.right * dim) * gain;
    }
    else if (w.kind[j] == kFrameModes)
    {
      double yL, yR;
      switch (w.mode[j])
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
      const double su = w.su[j];
      yL = (1.0 - su) * yL + su * xL;
      yR = (1.0 - su) * yR + su * xR;
      if (bypassInTransit)
      {
        yL = (1.0 - sb) * yL + sb * xL;
        yR = (1.0 - sb) * yR + sb * xR;
      }
      IMonitorPair m = ApplyMonitor(monitorMode, placement, yL, yR);
      if (w.swap[j])
        std::swap(m.left, m.right);
      frame[0] = (m.left * dim) * gain;
      frame[1] = (m.right * dim) * gain;
    }
    else
    {
      double pairL[kNumOutputPairs] = {};
      double pairR[kNumOutputPairs] = {};
      for (int b = 0; b < kNumBands; ++b)
      {
        const int route = w.route[b][j];
        if (route >= 0 && route < kNumOutputPairs)
        {
          pairL[route] = pairL[route] + g[b] * bandL[b];
          pairR[route] = pairR[route] + g[b] * bandR[b];
        }
      }
      if (bypassInTransit)
      {
        pairL[0] = pairL[0] * (1.0 - sb) + sb * xL;
        pairR[0] = pairR[0] * (1.0 - sb) + sb * xR;
        for (int q = 1; q < kNumOutputPairs; ++q)
        {
          pairL[q] = pairL[q] * (1.0 - sb);
          pairR[q] = pairR[q] * (1.0 - sb);
        }
      }
      for (int q = 0; q < kNumOutputPairs; ++q)
      {
        const IMonitorPair m = ApplyMonitor(monitorMode, placement, pairL[q], pairR[q]);
        frame[2 * q] = (m.left * dim) * gain;
        frame[2 * q + 1] = (m.right * dim) * gain;
      }
    }

    const int i = start + j;
    for (int k = 0; k < nWritten; ++k)
      outputs[k][i] = frame[k];
  }

  // The bank objects as the reference leaves them at this frame.
  void Finish()
  {
    StoreKernelState(w.state, e.mBankL, e.mBankR);
    ApplyPendingDesign();
    if (anyBankFrame)
    {
      e.mBankL.mSlope = lastSlope;
      e.mBankR.mSlope = lastSlope;
      std::memcpy(e.mBankL.mBandOut, lastBandL, sizeof lastBandL);
      std::memcpy(e.mBankR.mBandOut, lastBandR, sizeof lastBandR);
    }
  }

  // Runs frames from 0 on; returns the frame the reference takes over from (nFrames when none).
  int Run(int nFrames)
  {
    IEngineFrameParams p;
    for (int i = 0; i < nFrames; ++i)
    {
      // Every copy is read for every frame. A frame whose values are those of the last full
      // frame, with the side-chain, bypass and glides at rest, is light.
      bool light;
      if (e.mScript)
      {
        p = e.mScript[i];
        p.mEnableSideChain = sideChainOn ? 1 : 0;
        light = settled && SameParams(p, last);
      }
      else
      {
        light = settled && CopiesUnchanged();
        if (light)
        {
          p = last;
        }
        else
        {
          p.mMonitorSideChain = Relaxed(e.mMonitorSideChain);
          for (int b = 0; b < kNumBands; ++b)
            p.mBandGain[b] = Relaxed(e.mBandGain[b]);
          p.mFilterSlope = Relaxed(e.mFilterSlope);
          for (int k = 0; k < kNumXOvers; ++k)
            p.mXOverFreq[k] = Relaxed(e.mXOverFreq[k]);
          p.mByPass = Relaxed(e.mByPass);
          p.mHostBypassed = e.IsHostBypassed();
          p.mProcessingMode = Relaxed(e.mProcessingMode);
          p.mMonitorMode = Relaxed(e.mMonitorMode);
          p.mMonitorPlacement = Relaxed(e.mMonitorPlacement);
          p.mSwapLeftRight = Relaxed(e.mSwapLeftRight);
          p.mOutputVolume = Relaxed(e.mOutputVolume);
          for (int b = 0; b < kNumBands; ++b)
            p.mCHRoute[b] = Relaxed(e.mCHRoute[b]);
          p.mEnableSideChain = sideChainOn ? 1 : 0;
        }
      }
      if (e.mLog)
        e.mLog[i] = p;

      if (light)
      {
        // A full sub-block ends here; the run goes on in the next one.
        if (count == (glide ? kKernelGlideBlock : kKernelSubBlock))
        {
          const int from = count - 1;
          ResolveLight();
          Flush();
          start = i;
          count = 0;
          glide = false; // a light frame designs nothing
          BeginLight(from);
        }
        else if (!lightPending)
        {
          BeginLight(count - 1);
        }
        ++count;
        continue;
      }
      ResolveLight();
      if (KernelSectionsForSlope(p.mFilterSlope) > kKernelMaxSections)
      {
        Flush();
        Finish();
        return i;
      }
      const IFrameFacts f = ControlPass(i, count, p);
      last = p;
      lastAllOpen = p.mBandGain[0] + p.mBandGain[1] + p.mBandGain[2] + p.mBandGain[3] + p.mBandGain[4] > 4.5
                        ? 1.0
                        : 0.0;
      settled = Settled(p);
      if (count > 0 && !Fits(f))
      {
        const int j = count;
        Flush();
        MoveSlot(j, 0);
        start = i;
        count = 0;
      }
      if (count == 0)
        Open(f);
      ++count;
    }
    Flush();
    Finish();
    return nFrames;
  }
};

void IEngine::RunBlockPath(double** inputs, double** outputs, int nFrames,
                           const IEngineBlockInfo& info) noexcept
{
  const bool sideChain = BlockSideChainOn();
  const IBlockKernels* kernels = EngineKernels(mIsa);
  if (kernels == nullptr || nFrames < kMinBlockPathFrames || !KernelCanRun(mBankL, mBankR))
  {
    RunReference(inputs, outputs, 0, nFrames, sideChain, info);
    return;
  }
  IBlockPath path(*this, *kernels, inputs, outputs, sideChain, info);
  const int reached = path.Run(nFrames);
  mBlockPathFrames += static_cast<uint64_t>(reached);
  if (reached < nFrames)
    RunReference(inputs, outputs, reached, nFrames, sideChain, info);
}
