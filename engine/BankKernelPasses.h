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
// [audio-thread] No allocation, no system calls, engine lock held.

#include "engine/BankKernel.h"

#include <utility>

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
    return G::Glide(job.slots[frame], k / 2, GlideCoeff(i));
  else
    return r.co[k / 2][i];
}

// Where a section past the first takes its last input from (x1). Its input is section k − 1's
// output plus the offset, so once section k − 1 has run a step ahead of it in the run, its last
// input is section k − 1's output before last (y2[k − 1]) plus the offset: the same operation on the
// same value, so the same bits, and a register fewer per section in the steady steps.
enum EX1
{
  kX1Kept = 0,    // x1 as kept (the run's first steps: the state may come from anywhere)
  kX1Derived,     // derived from y2[k − 1], and not kept (the steady steps)
  kX1DerivedKept, // derived, and kept again for the state the run leaves (its last steps)
};

// Section k at step t, on frame t − k: its input is what section k − 1 gave for that frame one
// step before (still in y1[k − 1], which section k − 1 replaces after this).
template <class G, int S, bool kGlide, int kX1, int k>
TALVO_KERNEL_INLINE void Section(IPassState<G, S>& r, const IKernelJob& job, int t, typename G::IVec::V in0)
{
  using IVec = typename G::IVec;
  using V = typename IVec::V;
  constexpr bool kDerived = k > 0 && kX1 != kX1Kept;
  constexpr int kBefore = k > 0 ? k - 1 : 0;
  const int frame = t - k;
  const V off = IVec::Set1(kKernelOffset);
  const V x = IVec::Add(k == 0 ? in0 : r.y1[kBefore], off);
  const V x1 = kDerived ? IVec::Add(r.y2[kBefore], off) : r.x1[k];
  V y = IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB0), x);
  y = IVec::Add(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB1), x1));
  y = IVec::Add(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoB2), r.x2[k]));
  y = IVec::Sub(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoA1), r.y1[k]));
  y = IVec::Sub(y, IVec::Mul(Coeff<G, S, kGlide, k>(r, job, frame, kCoA2), r.y2[k]));
  y = IVec::Add(y, off);
  r.x2[k] = x1;
  if (!(kDerived && kX1 == kX1Derived))
    r.x1[k] = x;
  r.y2[k] = r.y1[k];
  r.y1[k] = y;
}

// One step: sections S − 1 down to 0, so that each reads its input before it is replaced. Only
// the sections in kActive run (bit k: section k's frame lies in the run), or, with kActive 0, those
// whose frame lies in the run as found at run time.
template <class G, int S, bool kGlide, unsigned kActive, int kX1, int... kDown>
TALVO_KERNEL_INLINE void Step(IPassState<G, S>& r, const IKernelJob& job, IKernelState& st, int t,
                              std::integer_sequence<int, kDown...>)
{
  using V = typename G::IVec::V;
  const int n = job.nFrames;
  auto runs = [t, n](int k) { return kActive != 0 ? ((kActive >> k) & 1) != 0 : t - k >= 0 && t - k < n; };
  const V in0 = runs(0) ? G::In(job, st, t) : G::IVec::Zero();
  ((runs(S - 1 - kDown) ? Section<G, S, kGlide, kX1, S - 1 - kDown>(r, job, t, in0) : void()), ...);
  if (runs(S - 1))
    G::Out(job, st, t - (S - 1), r.y1[S - 1]);
}

// The registers of a pass are only ever indexed by constants: every loop over sections is unrolled.
template <class G, int S, int... kK>
TALVO_KERNEL_INLINE void LoadState(IPassState<G, S>& r, const IKernelState& st,
                                   std::integer_sequence<int, kK...>)
{
  using IVec = typename G::IVec;
  ((r.x1[kK] = IVec::LoadAligned(&st.x1[kK][G::kLane]), r.x2[kK] = IVec::LoadAligned(&st.x2[kK][G::kLane]),
    r.y1[kK] = IVec::LoadAligned(&st.y1[kK][G::kLane]), r.y2[kK] = IVec::LoadAligned(&st.y2[kK][G::kLane])),
   ...);
}

template <class G, int S, int... kK>
TALVO_KERNEL_INLINE void StoreState(const IPassState<G, S>& r, IKernelState& st,
                                    std::integer_sequence<int, kK...>)
{
  using IVec = typename G::IVec;
  (IVec::StoreAligned(&st.x1[kK][G::kLane], r.x1[kK]), ...);
  (IVec::StoreAligned(&st.x2[kK][G::kLane], r.x2[kK]), ...);
  (IVec::StoreAligned(&st.y1[kK][G::kLane], r.y1[kK]), ...);
  (IVec::StoreAligned(&st.y2[kK][G::kLane], r.y2[kK]), ...);
}

// kPi = p · kNumKernelCoeffs + i.
template <class G, int S, int... kPi>
TALVO_KERNEL_INLINE void LoadCoeffs(IPassState<G, S>& r, const IKernelCoeffs& co,
                                    std::integer_sequence<int, kPi...>)
{
  ((r.co[kPi / kNumKernelCoeffs][kPi % kNumKernelCoeffs] =
        G::IVec::LoadAligned(&co.v[kPi / kNumKernelCoeffs][kPi % kNumKernelCoeffs][G::kLane])),
   ...);
}

// Steps 0..S − 1: sections 0..t start one after the other, each with its x1 as kept (the run has at
// least S frames).
template <class G, int S, bool kGlide, int... kT>
TALVO_KERNEL_INLINE void Starting(IPassState<G, S>& r, const IKernelJob& job, IKernelState& st,
                                  std::integer_sequence<int, kT...>)
{
  (Step<G, S, kGlide, (2u << kT) - 1, kX1Kept>(r, job, st, kT, std::make_integer_sequence<int, S>()), ...);
}

// Steps n..n + S − 2: sections e + 1..S − 1 finish the run.
template <class G, int S, bool kGlide, int... kE>
TALVO_KERNEL_INLINE void Finishing(IPassState<G, S>& r, const IKernelJob& job, IKernelState& st,
                                   std::integer_sequence<int, kE...>)
{
  constexpr unsigned kAll = (1u << S) - 1;
  (Step<G, S, kGlide, kAll & ~((2u << kE) - 1), kX1DerivedKept>(r, job, st, job.nFrames + kE,
                                                                std::make_integer_sequence<int, S>()),
   ...);
}

template <class G, int S, bool kGlide> void Pass(const IKernelJob& job, IKernelState& st)
{
  IPassState<G, S> r;
  const auto sections = std::make_integer_sequence<int, S>();
  LoadState(r, st, sections);
  if constexpr (!kGlide)
    LoadCoeffs(r, *job.coeffs, std::make_integer_sequence<int, S / 2 * kNumKernelCoeffs>());
  const int n = job.nFrames;
  if (n >= S)
  {
    Starting<G, S, kGlide>(r, job, st, sections);
    for (int t = S; t < n; ++t)
      Step<G, S, kGlide, (1u << S) - 1, kX1Derived>(r, job, st, t, sections);
    Finishing<G, S, kGlide>(r, job, st, std::make_integer_sequence<int, S - 1>());
  }
  else
  {
    for (int t = 0; t < n + S - 1; ++t)
      Step<G, S, kGlide, 0, kX1Kept>(r, job, st, t, sections);
  }
  StoreState(r, st, sections);
}

// The passes of one run, in the order of their depth.
template <int S, bool kGlide, class... IGroups> void Passes(const IKernelJob& job)
{
  (Pass<IGroups, S, kGlide>(job, *job.state), ...);
}

} // namespace passes
} // namespace
