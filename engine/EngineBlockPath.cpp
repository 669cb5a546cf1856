// The block path: the reference's arithmetic scheduled per sub-block instead of per frame.
//
// A host block is cut into sub-blocks of at most kKernelSubBlock frames (kKernelGlideBlock while
// the crossovers glide). For each sub-block:
//   1. the control pass (BlockControl.h) runs each frame's control work and keeps its values;
//      frames that repeat the last full frame's values while the factors and glides rest are light,
//      and a run of them is filled in at once;
//   2. the kernel runs both banks over the sub-block in vector lanes (BankKernel.h), with the
//      design the lanes hold or, while gliding, the design of each frame;
//   3. the mix turns each run of frames with the same choices into its outputs with the
//      reference's expressions, in vector lanes across frames.
// A sub-block ends where the next frame cannot join it: the banks start or stop running, the slope
// changes the number of sections, a glide begins, or it is full. The frame that ends it has had
// its control pass already and opens the next one.
//
// The lanes (LaneState.h) hold the banks' state and design from block to block. A slope index the
// kernels do not run (above 1) hands the rest of the block to the reference.
// [audio-thread] No allocation, no system calls; the caller holds the engine lock.

#include "engine/BankLanes.h"
#include "engine/BlockControl.h"
#include "engine/BlockRender.h"
#include "engine/BlockWork.h"
#include "engine/Engine.h"
#include "engine/EngineReads.h"
#include "engine/EngineRules.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace talvo_engine;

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

// The sub-blocks of one block, with the frames' values read through Read (EngineReads.h).
template <class Read> class IBlockScheduler
{
public:
  IBlockScheduler(IEngine& engine, const IBlockKernels& kernels, Read read, const IBlockInputs& in,
                  double** out, bool sideChainOn, int nWritten, bool glides) noexcept
      : e(engine), w(*engine.mWork), mRead(read), control(engine, w, kernels, in, glides),
        render(engine, w, kernels, out, nWritten)
  {
    last.mEnableSideChain = sideChainOn ? 1 : 0;
  }

  // Runs frames from 0 on; returns the frame the reference takes over from (nFrames when none).
  int Run(int nFrames) noexcept
  {
    int i = 0;
    while (i < nFrames)
    {
      if (settled)
      {
        const int n = mRead.Repeats(i, nFrames, last);
        if (n > 0)
        {
          AddLight(n);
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
      mRead.Frame(i, last);
      const IEngineFrameParams& p = last;
      if (KernelSectionsForSlope(p.mFilterSlope) > kKernelMaxSections)
      {
        Flush();
        return i;
      }
      IChoices c;
      const IFrameFacts f = control.Frame(i, count, p, c);
      const bool factorsRest = control.FactorsRest(p);
      settled = factorsRest && control.GlidesRest(p);
      onlyGliding = factorsRest && !settled;
      if (count > 0 && !Fits(f))
      {
        const int j = count;
        Flush();
        w.MoveSlot(j, 0);
        start = i;
        count = 0;
      }
      if (count == 0)
      {
        Open(f);
        nRuns = 0;
      }
      AddRun(count, c);
      ++count;
      ++i;
    }
    Flush();
    return nFrames;
  }

private:
  int Capacity() const { return banksRun && glide ? kKernelGlideBlock : kKernelSubBlock; }

  bool Fits(const IFrameFacts& f) const
  {
    if (f.banksRun != banksRun)
      return false;
    if (banksRun && (f.sections != sections || (f.redesign && !glide)))
      return false;
    return count < Capacity();
  }

  void Open(const IFrameFacts& f)
  {
    banksRun = f.banksRun;
    glide = f.banksRun && f.redesign;
    sections = f.sections;
  }

  // The frame in slot begin, with choices c, joins the last run or opens one.
  void AddRun(int begin, const IChoices& c)
  {
    if (nRuns > 0 && SameChoices(w.runs[nRuns - 1].c, c))
      return;
    w.runs[nRuns].begin = begin;
    w.runs[nRuns].c = c;
    ++nRuns;
  }

  // Starts the next sub-block at block frame i, with the choices of the last run.
  void FlushFull(int i)
  {
    Flush();
    start = i;
    count = 0;
    w.runs[0].c = w.runs[nRuns - 1].c;
    w.runs[0].begin = 0;
    nRuns = 1;
  }

  void MarkLight()
  {
    if (!lightPending)
    {
      lightBegin = count;
      lightPending = true;
    }
  }

  // n light frames join the sub-block (flushing it whenever it is full); the next one designs
  // nothing.
  void AddLight(int n)
  {
    while (n > 0)
    {
      if (count == Capacity())
      {
        FlushFull(start + count);
        glide = false;
      }
      MarkLight();
      const int take = std::min(n, Capacity() - count);
      std::memset(w.redesign + count, 0, static_cast<size_t>(take));
      count += take;
      n -= take;
    }
  }

  // Frames from i on with the last full frame's values while the crossovers glide and the
  // side-chain and bypass factors rest: light frames that also step the glides and, where these
  // change, design. Returns how many; stops where the glides come to rest (the frames after are
  // light).
  int GlideFrames(int i, int nFrames)
  {
    const uint32_t slope = static_cast<uint32_t>(last.mFilterSlope);
    int k = i;
    while (k < nFrames && mRead.Repeats(k, k + 1, last) == 1)
    {
      const bool changed = control.StepGlides(last.mXOverFreq);
      // A design needs a gliding sub-block; a full one ends here.
      if ((changed && banksRun && !glide && count > 0) || count == Capacity())
        FlushFull(k);
      if (count == 0)
        glide = banksRun && changed;
      MarkLight();
      w.redesign[count] = changed;
      if (changed)
      {
        for (int x = 0; x < kNumXOvers; ++x)
          w.designFreq[count][x] = e.mXOverSmoother[x].mValue;
        w.designSlope[count] = slope;
        if (banksRun)
          control.DesignSlot(count, slope, sections);
      }
      ++count;
      ++k;
      if (!changed && control.GlidesRest(last))
      {
        settled = true;
        break;
      }
    }
    return k - i;
  }

  // The run of light frames not yet filled in, with the last run's choices.
  void ResolveLight()
  {
    if (!lightPending)
      return;
    lightPending = false;
    control.Light(start + lightBegin, lightBegin, count - lightBegin, last, w.runs[nRuns - 1].c);
  }

  void Flush()
  {
    ResolveLight();
    if (count == 0)
      return;
    if (banksRun)
      render.Render(start, count, nRuns, glide, sections);
    else
      render.Silence(start, count);
  }

  IEngine& e;
  IBlockWork& w;
  Read mRead;
  IControlPass control;
  IBlockRender render;

  // The sub-block being gathered (block frames start.., slots 0..count − 1) and its runs.
  int start = 0;
  int count = 0;
  int nRuns = 0;
  bool banksRun = false;
  bool glide = false;
  int sections = 0;
  // The values of the last frame the control pass ran (its choices are the last run's) and what
  // rests after it: everything (settled) or all but the glides (onlyGliding).
  IEngineFrameParams last;
  bool settled = false;
  bool onlyGliding = false;
  // The run of light frames not yet filled in: slots lightBegin..count − 1.
  int lightBegin = 0;
  bool lightPending = false;
};

namespace
{
template <class Read>
int RunScheduler(IEngine& e, const IBlockKernels& kernels, Read read, double** inputs, double** outputs,
                 int nFrames, bool sideChain, const IEngineBlockInfo& info) noexcept
{
  const IChannelLayout layout =
      ChooseLayout(sideChain, info.nInputsConnected, info.nOutputsConnected, info.sideChainOffset);
  const IBlockInputs in = {inputs[0], inputs[layout.mMainRight], inputs[layout.mSideChainLeft],
                           inputs[layout.mSideChainRight], layout.mTwoChannel};
  const int nWritten = std::min(info.nOutputsConnected, kMaxEngineOutputs);
  IBlockScheduler<Read> path(e, kernels, read, in, outputs, sideChain, nWritten, !info.crossoversJump);
  return path.Run(nFrames);
}
} // namespace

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
  int reached;
  if (mScript)
    reached = RunScheduler(*this, *kernels, IScript{mScript}, inputs, outputs, nFrames, sideChain, info);
  else if (mLog)
    reached =
        RunScheduler(*this, *kernels, ILoggedCopies{*this, mLog}, inputs, outputs, nFrames, sideChain, info);
  else
    reached = RunScheduler(*this, *kernels, ICopies{*this}, inputs, outputs, nFrames, sideChain, info);
  mBlockPathFrames += static_cast<uint64_t>(reached);
  if (reached == nFrames)
    return true;
  RunReference(inputs, outputs, reached, nFrames, sideChain, info);
  return false;
}
