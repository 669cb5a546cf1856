#pragma once

// Where a frame's values come from: the parameter copies and the host's bypass, as the plug-in
// runs; or, for tests, a script of values per frame, or the copies with a log of what each frame
// read. The engine picks one once per block and runs the block through code compiled for it, so
// that the frames of a block in use test for no hook.
//
// Each offers both paths' ways of reading: the reference's, one value where its frame needs it
// (MonitorSideChain(i), BandGain(i, b), ...), and the block path's, a whole frame at a time (Frame)
// and a count of the frames after it that repeat its values (Repeats).
// [audio-thread] The caller holds the engine lock.

#include "engine/Engine.h"
#include "engine/EngineRules.h"

#include <cstdint>

namespace talvo_engine
{

// Every value of two frames the same bits.
inline bool SameFrameParams(const IEngineFrameParams& a, const IEngineFrameParams& b) noexcept
{
  bool same = SameBits(a.mOutputVolume, b.mOutputVolume);
  for (int k = 0; k < kNumBands; ++k)
    same = same && SameBits(a.mBandGain[k], b.mBandGain[k]) && a.mCHRoute[k] == b.mCHRoute[k];
  for (int k = 0; k < kNumXOvers; ++k)
    same = same && SameBits(a.mXOverFreq[k], b.mXOverFreq[k]);
  const int ints = (a.mMonitorSideChain ^ b.mMonitorSideChain) | (a.mFilterSlope ^ b.mFilterSlope) |
                   (a.mByPass ^ b.mByPass) | (a.mProcessingMode ^ b.mProcessingMode) |
                   (a.mMonitorMode ^ b.mMonitorMode) | (a.mMonitorPlacement ^ b.mMonitorPlacement) |
                   (a.mSwapLeftRight ^ b.mSwapLeftRight) | (a.mEnableSideChain ^ b.mEnableSideChain) |
                   (a.mHostBypassed != b.mHostBypassed ? 1 : 0);
  return same && ints == 0;
}

// The copies, read where the frame needs them; for the block path, all of them after the change
// count, so that a count seen again later vouches for the values read then.
struct ICopies
{
  const IEngine& e;
  bool mHave = false;
  uint64_t mSeen = 0;

  int MonitorSideChain(int) const { return Relaxed(e.mMonitorSideChain); }
  double BandGain(int, int band) const { return Relaxed(e.mBandGain[band]); }
  int FilterSlope(int) const { return Relaxed(e.mFilterSlope); }
  double XOverFreq(int, int k) const { return Relaxed(e.mXOverFreq[k]); }
  bool Bypass(int) const { return BypassOn(Relaxed(e.mByPass), e.IsHostBypassed()); }
  int MonitorMode(int) const { return Relaxed(e.mMonitorMode); }
  int MonitorPlacement(int) const { return Relaxed(e.mMonitorPlacement); }
  int ProcessingMode(int) const { return Relaxed(e.mProcessingMode); }
  int SwapLeftRight(int) const { return Relaxed(e.mSwapLeftRight); }
  double OutputVolume(int) const { return Relaxed(e.mOutputVolume); }
  int CHRoute(int, int band) const { return Relaxed(e.mCHRoute[band]); }

  // Frame i's values into p (which holds the last frame's): the copies, unless the change count is
  // the one seen when p got them, and the host's bypass.
  void Frame(int, IEngineFrameParams& p)
  {
    const uint64_t changes = e.mCopyChanges.load(std::memory_order_acquire);
    if (!mHave || changes != mSeen)
    {
      mSeen = changes;
      mHave = true;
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

  // How many frames from i (up to end) have last's values: the change count still the one seen and
  // the host's bypass the same.
  int Repeats(int i, int end, const IEngineFrameParams& last)
  {
    int k = i;
    while (k < end && e.mCopyChanges.load(std::memory_order_acquire) == mSeen &&
           e.IsHostBypassed() == last.mHostBypassed)
      ++k;
    return k - i;
  }
};

// The copies, each value also written to the frame's entry of a test's log.
struct ILoggedCopies
{
  const IEngine& e;
  IEngineFrameParams* log;
  ICopies copies{e};

  template <typename T> T Note(T& field, T value) const { return field = value; }
  int MonitorSideChain(int i) const { return Note(log[i].mMonitorSideChain, Relaxed(e.mMonitorSideChain)); }
  double BandGain(int i, int band) const { return Note(log[i].mBandGain[band], Relaxed(e.mBandGain[band])); }
  int FilterSlope(int i) const { return Note(log[i].mFilterSlope, Relaxed(e.mFilterSlope)); }
  double XOverFreq(int i, int k) const { return Note(log[i].mXOverFreq[k], Relaxed(e.mXOverFreq[k])); }
  bool Bypass(int i) const
  {
    return BypassOn(Note(log[i].mByPass, Relaxed(e.mByPass)), Note(log[i].mHostBypassed, e.IsHostBypassed()));
  }
  int MonitorMode(int i) const { return Note(log[i].mMonitorMode, Relaxed(e.mMonitorMode)); }
  int MonitorPlacement(int i) const { return Note(log[i].mMonitorPlacement, Relaxed(e.mMonitorPlacement)); }
  int ProcessingMode(int i) const { return Note(log[i].mProcessingMode, Relaxed(e.mProcessingMode)); }
  int SwapLeftRight(int i) const { return Note(log[i].mSwapLeftRight, Relaxed(e.mSwapLeftRight)); }
  double OutputVolume(int i) const { return Note(log[i].mOutputVolume, Relaxed(e.mOutputVolume)); }
  int CHRoute(int i, int band) const { return Note(log[i].mCHRoute[band], Relaxed(e.mCHRoute[band])); }

  void Frame(int i, IEngineFrameParams& p)
  {
    copies.Frame(i, p);
    log[i] = p;
  }

  // Checked frame by frame, each frame logged as it is found.
  int Repeats(int i, int end, const IEngineFrameParams& last)
  {
    int k = i;
    while (k < end && copies.Repeats(k, k + 1, last) == 1)
      log[k++] = last;
    return k - i;
  }
};

// A test's values per frame instead of the copies.
struct IScript
{
  const IEngineFrameParams* p;

  int MonitorSideChain(int i) const { return p[i].mMonitorSideChain; }
  double BandGain(int i, int band) const { return p[i].mBandGain[band]; }
  int FilterSlope(int i) const { return p[i].mFilterSlope; }
  double XOverFreq(int i, int k) const { return p[i].mXOverFreq[k]; }
  bool Bypass(int i) const { return BypassOn(p[i].mByPass, p[i].mHostBypassed); }
  int MonitorMode(int i) const { return p[i].mMonitorMode; }
  int MonitorPlacement(int i) const { return p[i].mMonitorPlacement; }
  int ProcessingMode(int i) const { return p[i].mProcessingMode; }
  int SwapLeftRight(int i) const { return p[i].mSwapLeftRight; }
  double OutputVolume(int i) const { return p[i].mOutputVolume; }
  int CHRoute(int i, int band) const { return p[i].mCHRoute[band]; }

  // The block's side-chain switch stays as the frame's value has it (it is read once per block).
  void Frame(int i, IEngineFrameParams& out) const
  {
    const int sideChain = out.mEnableSideChain;
    out = p[i];
    out.mEnableSideChain = sideChain;
  }

  int Repeats(int i, int end, const IEngineFrameParams& last) const
  {
    int k = i;
    for (; k < end; ++k)
    {
      IEngineFrameParams q = p[k];
      q.mEnableSideChain = last.mEnableSideChain;
      if (!SameFrameParams(q, last))
        break;
    }
    return k - i;
  }
};

} // namespace talvo_engine
