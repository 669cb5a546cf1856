#pragma once

// The per-frame vector work around the bank kernel, written once for both instruction sets: the
// mix of a run of frames with the same choices (kProcessingStereo to kProcessingSideDiff,
// settled bypass, kProcessingMultiChannel)
// and the inputs of a run of frames. Included only by the kernel files, after <immintrin.h>, each
// compiled for its own instruction set; everything here is a template on that file's vector type
// (IVec: W lanes of double, a lane mask, loads, stores and lane moves) inside an unnamed namespace,
// so no copy of it is shared with code that runs on every machine.
//
// Every value is the reference's expression with its operands in their places (the build never
// fuses a multiply and an add), one frame per lane.
// [audio-thread] No allocation, no system calls, engine lock held.

#include "engine/BankKernel.h"
#include "engine/ParamValues.h"

namespace
{
namespace mix
{

template <class IVec> struct IMonitored
{
  typename IVec::V left, right;
};

// ApplyMonitor on W frames of one mode and placement.
template <class IVec>
TALVO_KERNEL_INLINE IMonitored<IVec> Monitor(int monitorMode, int placement, typename IVec::V l,
                                             typename IVec::V r)
{
  using V = typename IVec::V;
  const V zero = IVec::Zero();
  const V half = IVec::Set1(0.5);
  switch (monitorMode)
  {
  case kMonitorLeft:
    if (placement == kPlacementCenter)
      return {l, l};
    if (placement == kPlacementRight)
      return {zero, l};
    return {l, zero};
  case kMonitorRight:
    if (placement == kPlacementCenter)
      return {r, r};
    if (placement == kPlacementLeft)
      return {r, zero};
    return {zero, r};
  case kMonitorMidSum:
  {
    const V v = IVec::Mul(IVec::Add(r, l), half);
    if (placement == kPlacementLeft)
      return {v, zero};
    if (placement == kPlacementRight)
      return {zero, v};
    return {v, v};
  }
  case kMonitorSideDiff:
  {
    const V v = IVec::Mul(IVec::Sub(l, r), half);
    if (placement == kPlacementCenter)
      return {v, v};
    if (placement == kPlacementLeft)
      return {v, zero};
    if (placement == kPlacementRight)
      return {zero, v};
    return {v, IVec::Negate(v)};
  }
  default:
    return {l, r};
  }
}

// A store of W frames into a host buffer, of which only the first n (W or fewer) belong to the run:
// a whole vector where it fits, the masked store (slow on some processors) only at the run's end.
template <class IVec>
TALVO_KERNEL_INLINE void StoreRun(double* p, typename IVec::V v, int n, typename IVec::Mask mask)
{
  if (n >= IVec::kWidth)
    IVec::Store(p, v);
  else
    IVec::Store(p, v, mask);
}

template <class IVec>
TALVO_KERNEL_INLINE typename IVec::V Weighted(const typename IVec::V* g, const typename IVec::V* b)
{
  typename IVec::V v = IVec::Mul(g[0], b[0]);
  for (int i = 1; i < 5; ++i)
    v = IVec::Add(v, IVec::Mul(g[i], b[i]));
  return v;
}

template <class IVec> TALVO_KERNEL_INLINE typename IVec::V Unweighted(const typename IVec::V* b)
{
  typename IVec::V v = b[0];
  for (int i = 1; i < 5; ++i)
    v = IVec::Add(v, b[i]);
  return v;
}

// W frames' bands: bank L LF LMF MF HMF HF = DL0 DL1 (E0 + E1) DL2 DL3, bank R DR0 DR1 (E2 + E3) DR2
// DR3 (rows past the run are read and their lanes dropped).
template <class IVec>
TALVO_KERNEL_INLINE void Bands(const double (*rows)[kKernelBandValues], typename IVec::V* bandL,
                               typename IVec::V* bandR)
{
  typename IVec::V v[kKernelBandValues];
  IVec::Transpose(rows, v);
  bandL[0] = v[0];
  bandL[1] = v[1];
  bandL[2] = IVec::Add(v[8], v[9]);
  bandL[3] = v[2];
  bandL[4] = v[3];
  bandR[0] = v[4];
  bandR[1] = v[5];
  bandR[2] = IVec::Add(v[10], v[11]);
  bandR[3] = v[6];
  bandR[4] = v[7];
}

// kProcessingStereo to kProcessingSideDiff, or settled bypass. The per-frame arrays are read W frames at a
// time, past the run's end too (the engine's arrays have room); the outputs are written for the run only.
template <class IVec> void Mix(const IMixJob& job)
{
  using V = typename IVec::V;
  constexpr int W = IVec::kWidth;
  const V one = IVec::Set1(1.0);
  const V gain = IVec::Set1(job.gain);
  for (int f = 0; f < job.nFrames; f += W)
  {
    const auto mask = IVec::FirstLanes(job.nFrames - f);
    const V xL = IVec::Load(job.xL + f);
    const V xR = IVec::Load(job.xR + f);
    V yL, yR;
    if (job.bypassed)
    {
      yL = xL;
      yR = xR;
    }
    else
    {
      V bandL[5], bandR[5], g[5];
      Bands<IVec>(job.bands + f, bandL, bandR);
      for (int b = 0; b < 5; ++b)
        g[b] = IVec::Load(job.g[b] + f);
      switch (job.mode)
      {
      case kProcessingLeft:
        yL = Weighted<IVec>(g, bandL);
        yR = Unweighted<IVec>(bandR);
        break;
      case kProcessingRight:
        yL = Unweighted<IVec>(bandL);
        yR = Weighted<IVec>(g, bandR);
        break;
      case kProcessingMidSum:
      {
        const V mid = Weighted<IVec>(g, bandL);
        const V side = Unweighted<IVec>(bandR);
        yL = IVec::Add(mid, side);
        yR = IVec::Sub(mid, side);
        break;
      }
      case kProcessingSideDiff:
      {
        const V mid = Unweighted<IVec>(bandL);
        const V side = Weighted<IVec>(g, bandR);
        yL = IVec::Add(mid, side);
        yR = IVec::Sub(mid, side);
        break;
      }
      default:
        yL = Weighted<IVec>(g, bandL);
        yR = Weighted<IVec>(g, bandR);
        break;
      }
      const V su = IVec::Load(job.su + f);
      const V notSu = IVec::Sub(one, su);
      yL = IVec::Add(IVec::Mul(notSu, yL), IVec::Mul(su, xL));
      yR = IVec::Add(IVec::Mul(notSu, yR), IVec::Mul(su, xR));
      if (job.transit)
      {
        const V sb = IVec::Load(job.sb + f);
        const V notSb = IVec::Sub(one, sb);
        yL = IVec::Add(IVec::Mul(notSb, yL), IVec::Mul(sb, xL));
        yR = IVec::Add(IVec::Mul(notSb, yR), IVec::Mul(sb, xR));
      }
    }
    IMonitored<IVec> m = Monitor<IVec>(job.monitorMode, job.placement, yL, yR);
    if (job.swap)
    {
      const V left = m.left;
      m.left = m.right;
      m.right = left;
    }
    const V dim = IVec::Load(job.dim + f);
    const int n = job.nFrames - f;
    StoreRun<IVec>(job.outL + f, IVec::Mul(IVec::Mul(m.left, dim), gain), n, mask);
    if (job.outR)
      StoreRun<IVec>(job.outR + f, IVec::Mul(IVec::Mul(m.right, dim), gain), n, mask);
  }
}

// kProcessingMultiChannel: each band onto its pair (a route outside kOutputPair12 to kOutputPair910
// drops the band), in band order
// from 0.0, as the reference sums them.
template <class IVec> void MixMulti(const IMultiMixJob& job)
{
  using V = typename IVec::V;
  constexpr int W = IVec::kWidth;
  constexpr int kPairs = kNumCHRoutes;
  const V one = IVec::Set1(1.0);
  const V gain = IVec::Set1(job.gain);
  for (int f = 0; f < job.nFrames; f += W)
  {
    const auto mask = IVec::FirstLanes(job.nFrames - f);
    V bandL[5], bandR[5];
    Bands<IVec>(job.bands + f, bandL, bandR);
    V pairL[kPairs], pairR[kPairs];
    for (int q = 0; q < kPairs; ++q)
      pairL[q] = pairR[q] = IVec::Zero();
    for (int b = 0; b < 5; ++b)
    {
      const int route = job.route[b];
      if (route >= 0 && route < kPairs)
      {
        const V g = IVec::Load(job.g[b] + f);
        pairL[route] = IVec::Add(pairL[route], IVec::Mul(g, bandL[b]));
        pairR[route] = IVec::Add(pairR[route], IVec::Mul(g, bandR[b]));
      }
    }
    if (job.transit)
    {
      const V sb = IVec::Load(job.sb + f);
      const V notSb = IVec::Sub(one, sb);
      pairL[0] = IVec::Add(IVec::Mul(pairL[0], notSb), IVec::Mul(sb, IVec::Load(job.xL + f)));
      pairR[0] = IVec::Add(IVec::Mul(pairR[0], notSb), IVec::Mul(sb, IVec::Load(job.xR + f)));
      for (int q = 1; q < kPairs; ++q)
      {
        pairL[q] = IVec::Mul(pairL[q], notSb);
        pairR[q] = IVec::Mul(pairR[q], notSb);
      }
    }
    const V dim = IVec::Load(job.dim + f);
    for (int q = 0; q < kPairs; ++q)
    {
      const IMonitored<IVec> m = Monitor<IVec>(job.monitorMode, job.placement, pairL[q], pairR[q]);
      if (job.out[2 * q])
        StoreRun<IVec>(job.out[2 * q] + f, IVec::Mul(IVec::Mul(m.left, dim), gain), job.nFrames - f, mask);
      if (job.out[2 * q + 1])
        StoreRun<IVec>(job.out[2 * q + 1] + f, IVec::Mul(IVec::Mul(m.right, dim), gain), job.nFrames - f,
                       mask);
    }
  }
}

// A run of light frames; the host's buffers are read for the run's frames only. The engine's
// arrays have room past the run, and nothing there yet: they take whole vectors.
template <class IVec> void Light(const ILightJob& job)
{
  using V = typename IVec::V;
  constexpr int W = IVec::kWidth;
  const V half = IVec::Set1(0.5);
  for (int f = 0; f < job.nFrames; f += W)
  {
    const int n = job.nFrames - f;
    const auto mask = IVec::FirstLanes(n);
    auto load = [n, mask](const double* p) { return n >= W ? IVec::Load(p) : IVec::Load(p, mask); };
    V xL, xR;
    if (job.sideChain)
    {
      xL = IVec::FiniteOrZero(load(job.sideL + f));
      xR = IVec::FiniteOrZero(load(job.sideR + f));
    }
    else
    {
      xL = IVec::FiniteOrZero(load(job.mainL + f));
      xR = IVec::FiniteOrZero(load(job.mainR + f));
    }
    if (!job.twoChannel)
      xL = xR = IVec::Mul(IVec::Add(xL, xR), half);
    IVec::Store(job.xL + f, xL);
    IVec::Store(job.xR + f, xR);
    if (job.midSide)
      IVec::StoreBankInputs(job.bankIn + f, IVec::Mul(IVec::Add(xR, xL), half),
                            IVec::Mul(IVec::Sub(xL, xR), half), n);
    else
      IVec::StoreBankInputs(job.bankIn + f, xL, xR, n);
    for (int r = 0; r < job.nRepeats; ++r)
      IVec::Store(job.repeat[r] + f, IVec::Set1(job.repeatValue[r]));
  }
}

} // namespace mix
} // namespace
