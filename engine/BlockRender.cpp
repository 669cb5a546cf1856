#include "engine/BlockRender.h"

#include "engine/BankLanes.h"

#include <algorithm>
#include <cstring>

using namespace talvo_engine;

IBlockRender::IBlockRender(IEngine& engine, IBlockWork& work, const IBlockKernels& kernels, double** out,
                           int nWritten) noexcept
    : e(engine), w(work), lanes(engine.Lanes()), kern(kernels), outputs(out), mWritten(nWritten)
{
  // The kernels run from here: the bank objects lag behind the lanes until they are synced.
  lanes.mBanksCurrent = false;
}

void IBlockRender::NoteLastDesign(int count) noexcept
{
  for (int j = count - 1; j >= 0; --j)
    if (w.redesign[j])
    {
      lanes.NoteDesign(w.designSlope[j], w.designFreq[j], e.mSampleRateCache);
      return;
    }
}

// The lanes' own coefficients, a glide's last slot, or the banks' design.
const IKernelCoeffs& IBlockRender::SteadyCoeffs(int nSections) noexcept
{
  if (lanes.mCoeffsValid < nSections)
  {
    if (lanes.mSlotCoeffs >= 0 && lanes.mSlotSections >= nSections)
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
  return lanes.coeffs;
}

void IBlockRender::Silence(int start, int count) noexcept
{
  for (int k = 0; k < mWritten; ++k)
    std::fill(outputs[k] + start, outputs[k] + start + count, 0.0);
  if (std::find(w.redesign, w.redesign + count, 1) != w.redesign + count)
  {
    // The design moved on without the kernel: the banks get it before it is needed.
    NoteLastDesign(count);
    lanes.DesignChanged();
  }
}

void IBlockRender::Render(int start, int count, int nRuns, bool glide, int nSections) noexcept
{
  IKernelJob job;
  job.nFrames = count;
  job.nSections = nSections;
  job.state = &lanes.state;
  job.in = w.bankIn;
  job.out = w.bands;
  if (glide)
  {
    for (int j = 0; j < count; ++j)
      if (w.redesign[j])
        kern.design(w.design[j], lanes.slots, j, nSections);
      else
        RepeatGlideDesign(lanes.slots, j, nSections);
    job.slots = lanes.slots;
    kern.run(job);
    lanes.mCoeffsValid = 0;
    lanes.mSlotCoeffs = count - 1;
    lanes.mSlotSections = nSections;
    NoteLastDesign(count);
  }
  else
  {
    job.coeffs = &SteadyCoeffs(nSections);
    kern.run(job);
  }
  for (int r = 0; r < nRuns; ++r)
  {
    const int begin = w.runs[r].begin;
    const int end = r + 1 < nRuns ? w.runs[r + 1].begin : count;
    Mix(start + begin, begin, end - begin, w.runs[r].c);
  }

  // The bank outputs as the reference leaves them: MF is A4's LP + HP.
  const double* v = w.bands[count - 1];
  const double bandL[kNumBands] = {v[0], v[1], v[8] + v[9], v[2], v[3]};
  const double bandR[kNumBands] = {v[4], v[5], v[10] + v[11], v[6], v[7]};
  std::memcpy(lanes.mLastBandL, bandL, sizeof bandL);
  std::memcpy(lanes.mLastBandR, bandR, sizeof bandR);
  lanes.mLastSlope = w.runs[nRuns - 1].c.slope;
  lanes.mPendingBands = true;
}

// The rest of the reference's frame (the bands weighted and summed, the mode's outputs, the
// monitor, dim and volume) for slots j..j + n − 1 (block frames i..), whose choices are c.
void IBlockRender::Mix(int i, int j, int n, const IChoices& c) noexcept
{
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
    for (int k = 0; k < mWritten; ++k)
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
  job.outR = mWritten > 1 ? outputs[1] + i : nullptr;
  kern.mix(job);
  for (int k = 2; k < mWritten; ++k)
    std::fill(outputs[k] + i, outputs[k] + i + n, 0.0);
}
