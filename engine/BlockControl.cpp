/*
 * Turns each frame of a block into one slot of the block work: Frame reads and sanitises the
 * inputs, steps the engine's smoothers in a fixed order, picks the frame's kind and mix choices,
 * and redesigns the slot's kernel coefficients when a glide moved. FactorsRest and GlidesRest tell
 * the scheduler when the next frames can be light, and Light then fills a whole run of them at
 * once. Across frames, the output volume gain is cached under the bit pattern of its dB value.
 */
#include "engine/BlockControl.h"

#include "engine/BankLanes.h"
#include "engine/MonitorStage.h"

#include <cmath>
#include <cstring>

using namespace talvo_engine;

IControlPass::IControlPass(IEngine& engine, IBlockWork& work, const IBlockKernels& kernels,
                           const IBlockInputs& inputs, bool glides) noexcept
    : e(engine), w(work), kern(kernels), in(inputs), mGlides(glides), mDesigns(engine.mSampleRateCache)
{
}

double IControlPass::VolumeGain(double volumeDb) noexcept
{
  uint64_t bits;
  std::memcpy(&bits, &volumeDb, sizeof bits);
  // Comparing the bits rather than the doubles means a repeated NaN volume still hits the cache
  // instead of recomputing each frame, while 0.0 and -0.0 count as different values.
  if (!mHaveVolume || bits != mVolumeBits)
  {
    mVolumeBits = bits;
    mVolumeGain = OutputVolumeGain(volumeDb);
    mHaveVolume = true;
  }
  return mVolumeGain;
}

bool IControlPass::StepGlides(const double* freq) noexcept
{
  bool changed = false;
  for (int k = 0; k < kNumXOvers; ++k)
  {
    ISnapSmoother& x = e.mXOverSmoother[k];
    // Process comes before the read of mChanged, so all four smoothers are stepped even after one
    // has already reported a change.
    if (!x.RestsAt(freq[k]))
      x.Process(freq[k]);
    changed = changed || x.mChanged;
  }
  return changed;
}

IFrameFacts IControlPass::Frame(int i, int j, const IEngineFrameParams& p, IChoices& c) noexcept
{
  // A non-finite sample becomes 0 before any smoother or mix reads it.
  IFrameInput input = {FiniteOrZero(in.mainL[i]), FiniteOrZero(in.mainR[i]), FiniteOrZero(in.sideL[i]),
                       FiniteOrZero(in.sideR[i])};
  const bool monitorSideChain = MonitorsSideChain(p.mMonitorSideChain);
  if (!in.twoChannel)
    FoldToOneOutput(input, monitorSideChain);
  // The side-chain crossfade is stepped on every frame, folded or not, so the smoothers keep the
  // same call order as the reference.
  const double s = Smooth(e.mSideChainMonitorSmoother, monitorSideChain ? 1.0 : 0.0);
  const IStereoPair x = DryPair(input, s, monitorSideChain);
  w.xL[j] = x.l;
  w.xR[j] = x.r;

  for (int b = 0; b < kNumBands; ++b)
    w.g[b][j] = Smooth(e.mBandGainSmoother[b], std::fabs(p.mBandGain[b]));
  const double allOpen = AllBandsOpenTarget(p.mBandGain);

  const uint32_t slope = static_cast<uint32_t>(p.mFilterSlope);
  // Without glides the crossover smoothers are not stepped here, so this pass never asks for a
  // redesign.
  const bool redesign = mGlides && StepGlides(p.mXOverFreq);
  if (redesign)
  {
    // The smoothed frequencies and the slope are kept per slot; DesignSlot reads them now, and the
    // renderer reads them later to note the block's last design.
    for (int k = 0; k < kNumXOvers; ++k)
      w.designFreq[j][k] = e.mXOverSmoother[k].mValue;
    w.designSlope[j] = slope;
  }
  w.redesign[j] = redesign;

  const bool bypass = BypassOn(p.mByPass, p.mHostBypassed);
  const double sb = Smooth(e.mBypassSmoother, bypass ? 1.0 : 0.0);
  const bool transit = InTransit(sb);
  w.sb[j] = sb;

  const int mode = p.mProcessingMode;
  uint8_t kind;
  // A bypass counts as fully bypassed only once its crossfade rests; while it is still moving, the
  // frame mixes as its mode. A mode outside the known ranges gives a silent frame.
  if (bypass && !transit)
    kind = kFrameBypassed;
  else if (mode >= kProcessingStereo && mode <= kProcessingSideDiff)
    kind = kFrameModes;
  else if (mode == kProcessingMultiChannel)
    kind = kFrameMultiChannel;
  else
    kind = kFrameSilent;
  // Only the choices the frame's mix reads; the others stay 0, so that they split no run.
  std::memset(&c, 0, sizeof c);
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

  const bool midSide = kind == kFrameModes && SplitsMidSide(mode);
  const double inL = midSide ? MidOf(x.l, x.r) : x.l;
  const double inR = midSide ? SideOf(x.l, x.r) : x.r;
  // Lanes 0 and 1 take the left (or mid) input and lanes 2 and 3 the right (or side) input.
  w.bankIn[j][0] = inL;
  w.bankIn[j][1] = inL;
  w.bankIn[j][2] = inR;
  w.bankIn[j][3] = inR;

  if (kind == kFrameModes)
    w.su[j] = Smooth(e.mAllBandsOpenSmoother, std::fabs(allOpen));
  if (kind != kFrameSilent)
  {
    w.dim[j] = e.mDimRamp.Rests() ? e.mDimRamp.mValue : e.mDimRamp.Process();
    c.gain = VolumeGain(p.mOutputVolume);
  }

  const int nSections = KernelSectionsForSlope(static_cast<int32_t>(slope));
  // A silent frame needs no kernel design; its redesign flag alone is passed on.
  if (redesign && kind != kFrameSilent)
    DesignSlot(j, slope, nSections);
  return {kind != kFrameSilent, redesign, nSections};
}

void IControlPass::DesignSlot(int j, uint32_t slope, int nSections) noexcept
{
  mDesigns.Design(w.design[j], w.designFreq[j], slope, nSections);
}

bool IControlPass::FactorsRest(const IEngineFrameParams& p) const noexcept
{
  // Light frames need both crossfades at rest; otherwise their factors would differ from the last
  // full frame's.
  return e.mSideChainMonitorSmoother.RestsAt(MonitorsSideChain(p.mMonitorSideChain) ? 1.0 : 0.0) &&
         e.mBypassSmoother.RestsAt(BypassOn(p.mByPass, p.mHostBypassed) ? 1.0 : 0.0);
}

bool IControlPass::GlidesRest(const IEngineFrameParams& p) const noexcept
{
  if (mGlides)
    for (int k = 0; k < kNumXOvers; ++k)
      if (!e.mXOverSmoother[k].RestsAt(p.mXOverFreq[k]))
        return false;
  return true;
}

void IControlPass::Light(int first, int a, int n, const IEngineFrameParams& p, const IChoices& c) noexcept
{
  ILightJob job;
  job.nFrames = n;
  job.mainL = in.mainL + first;
  job.mainR = in.mainR + first;
  job.sideL = in.sideL + first;
  job.sideR = in.sideR + first;
  job.twoChannel = in.twoChannel;
  job.sideChain = MonitorsSideChain(p.mMonitorSideChain);
  job.midSide = c.kind == kFrameModes && SplitsMidSide(c.mode);
  job.xL = w.xL + a;
  job.xR = w.xR + a;
  job.bankIn = w.bankIn + a;

  const bool modes = c.kind == kFrameModes, ramps = c.kind != kFrameSilent;
  const double allOpen = std::fabs(AllBandsOpenTarget(p.mBandGain));
  // Once every smoother this kind of frame reads rests at its target, each of their values is
  // constant for the whole run.
  bool resting = (!ramps || e.mDimRamp.Rests()) && (!modes || e.mAllBandsOpenSmoother.RestsAt(allOpen));
  for (int b = 0; b < kNumBands; ++b)
    resting = resting && e.mBandGainSmoother[b].RestsAt(std::fabs(p.mBandGain[b]));
  if (resting)
  {
    // Each entry points at slot a of a work array and gives the value the light kernel fills into
    // its n slots.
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
  // The light kernel fills in the inputs first; the smoothers are then stepped one slot at a time,
  // in Frame's order.
  kern.light(job);
  for (int t = 0; t < n; ++t)
  {
    const int j = a + t;
    for (int b = 0; b < kNumBands; ++b)
      w.g[b][j] = Smooth(e.mBandGainSmoother[b], std::fabs(p.mBandGain[b]));
    if (modes)
      w.su[j] = Smooth(e.mAllBandsOpenSmoother, allOpen);
    if (ramps)
      w.dim[j] = e.mDimRamp.Rests() ? e.mDimRamp.mValue : e.mDimRamp.Process();
  }
}
