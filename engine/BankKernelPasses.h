#pragma once

// One pass of the bank kernel, written once for both instruction sets: the S sections of one lane
// group (or of the groups of a depth that fill a vector together) over a run of frames, their state
// in registers from the first frame to the last. Included only by the kernel files, after
// <immintrin.h>, each compiled for its own instruction set; everything here is a template inside an
// unnamed namespace, so no copy of it is shared with code that runs on every machine.
//
// A group G describes its pass: its vector type (G::IVec: W lanes of double), its first lane, where
// its input comes from (G::In: the bank inputs or the pass before), where its output goes (G::Out)
// and its lanes of a gliding frame's design (G::Glide). Every section is IBiquad::Process on W lanes:
// x = in + offset; y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2 + offset, left to right.

#include "engine/BankKernel.h"

#include <utility>

#define TALVO_KERNEL_INLINE inline __attribute__((always_inline))

namespace
{
namespace passes
{

template <class G, int S> struct IPassState
{
  using V = typename G::IVec::V;
  V x1[S], x2[S], y1[S], y2[S];
  // A steady design's coefficients, held for the pass (unused while gliding).
  V co[S / 2][kNumKernelCoeffs];
};

template <class G, int S, bool kGlide, int k>
TALVO_KERNEL_INLINE typename G::IVec::V Coeff(const IPassState<G, S>& r, const IKernelJob& job, int frame,
                                              int i)
{
  if constexpr (kGlide)
    return G::Glide(job.slots[frame], k / 2, i);
  else
    return r.co[k / 2][i];
}

// Section k at step t, on frame t − k: its input is what section k − 1 gave for that frame one
// step before (still in y1[k − 1], which section k − 1 replaces after this).
template <class G, int S, bool kGlide, int k>
TALVO_KERNEL_INLINE void Section(IPassState<G, S>& r, const IKernelJob& job, int t, typename G::IVec::V in0)
{
  using IVec = typename G::IVec;
  using V = typename IVec::V;
  const int frame = t - k;
  const V off = IVec::Set1(kKernelOffset);
  const V x = IVec::Add(k == 0 ? in0 : r.y1[k > 0 ? k - 1 : 0], off);
  V y = IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB0), x);
  y = IVec::Add(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB1), r.x1[k]));
  y = IVec::Add(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB2), r.x2[k]));
  y = IVec::Sub(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoA1), r.y1[k]));
  y = IVec::Sub(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoA2), r.y2[k]));
  y = IVec::Add(y, off);
  r.x2[k] = r.x1[k];
  r.x1[k] = x;
  r.y2[k] = r.y1[k];
  r.y1[k] = y;
}

// One step: sections S − 1 down to 0, so that each reads its input before it is replaced. kEdge:
// the first or last S − 1 steps, where a section runs only if its frame lies in the run.
template <class G, int S, bool kGlide, bool kEdge, int... kDown>
TALVO_KERNEL_INLINE void Step(IPassState<G, S>& r, const IKernelJob& job, IKernelState& st, int t,
                              std::integer_sequence<int, kDown...>)
{
  using V = typename G::IVec::V;
  const int n = job.nFrames;
  const V in0 = !kEdge || t < n ? G::In(job, st, t) : G::IVec::Zero();
  ((!kEdge || (t - (S - 1 - kDown) >= 0 && t - (S - 1 - kDown) < n)
        ? Section<G, S, kGlide, S - 1 - kDown>(r, job, t, in0)
        : void()),
   ...);
  const int done = t - (S - 1);
  if (!kEdge || (done >= 0 && done < n))
    G::Out(job, st, done, r.y1[S - 1]);
}

// f(std::integral_constant<int, i>) for i = 0..n − 1, unrolled, so that the registers of the pass
// are only ever indexed by constants.
template <int... kI, class F> TALVO_KERNEL_INLINE void Unrolled(std::integer_sequence<int, kI...>, F&& f)
{
  (f(std::integral_constant<int, kI>()), ...);
}

template <class G, int S, bool kGlide> void Pass(const IKernelJob& job, IKernelState& st)
{
  using IVec = typename G::IVec;
  constexpr int lane = G::kLane;
  IPassState<G, S> r;
  Unrolled(std::make_integer_sequence<int, S>(),
           [&](auto k)
           {
             r.x1[k] = IVec::LoadAligned(&st.x1[k][lane]);
             r.x2[k] = IVec::LoadAligned(&st.x2[k][lane]);
             r.y1[k] = IVec::LoadAligned(&st.y1[k][lane]);
             r.y2[k] = IVec::LoadAligned(&st.y2[k][lane]);
           });
  if constexpr (!kGlide)
    Unrolled(std::make_integer_sequence<int, S / 2 * kNumKernelCoeffs>(),
             [&](auto pi)
             {
               constexpr int p = pi / kNumKernelCoeffs, i = pi % kNumKernelCoeffs;
               r.co[p][i] = IVec::LoadAligned(&job.coeffs->v[p][i][lane]);
             });

  const int n = job.nFrames;
  const int steps = n + S - 1;
  const auto down = std::make_integer_sequence<int, S>();
  int t = 0;
  for (; t < steps && t < S - 1; ++t)
    Step<G, S, kGlide, true>(r, job, st, t, down);
  for (; t < n; ++t)
    Step<G, S, kGlide, false>(r, job, st, t, down);
  for (; t < steps; ++t)
    Step<G, S, kGlide, true>(r, job, st, t, down);

  Unrolled(std::make_integer_sequence<int, S>(),
           [&](auto k)
           {
             IVec::StoreAligned(&st.x1[k][lane], r.x1[k]);
             IVec::StoreAligned(&st.x2[k][lane], r.x2[k]);
             IVec::StoreAligned(&st.y1[k][lane], r.y1[k]);
             IVec::StoreAligned(&st.y2[k][lane], r.y2[k]);
           });
}

// The passes of one run, in the order of their depth.
template <int S, bool kGlide, class... IGroups> void Passes(const IKernelJob& job)
{
  (Pass<IGroups, S, kGlide>(job, *job.state), ...);
}

} // namespace passes
} // namespace
