// The block kernels for AVX-512 (compiled with -mavx512f -mavx512vl; reached only through
// Avx512Kernels() on a machine that runs both). Everything but that entry has internal linkage, and
// nothing here includes a header with inline functions that other files use, so no AVX-512 copy of
// a shared function can end up in the program.
//
// The bank passes: A (four lanes, two sections to a vector), B, C, D (eight lanes each: a depth of
// both banks) with E (four lanes, two sections to a vector) inside D's loop, in that order. Every value is
// computed with IBiquad::Process's operations in its order, operands in their places (the build never fuses a
// multiply and an add).

#include "engine/BankKernel.h"

// GCC 12's AVX-512 header starts some intrinsics from a deliberately undefined vector, which its
// own uninitialised-use warnings then report at every call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "engine/BankKernelMix.h"
#include "engine/BankKernelPasses.h"

namespace
{

TALVO_KERNEL_INLINE __m512d Negate(__m512d v)
{
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MIN)));
}

TALVO_KERNEL_INLINE __m256d Negate(__m256d v)
{
  return _mm256_xor_pd(v, _mm256_set1_pd(-0.0));
}

// Four lanes (the groups of one bank depth that do not fill eight).
struct IVec256
{
  using V = __m256d;
  using Mask = __m256i;
  static constexpr int kWidth = 4;

  static TALVO_KERNEL_INLINE V Zero() { return _mm256_setzero_pd(); }
  static TALVO_KERNEL_INLINE V Set1(double v) { return _mm256_set1_pd(v); }
  static TALVO_KERNEL_INLINE V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static TALVO_KERNEL_INLINE V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static TALVO_KERNEL_INLINE V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static TALVO_KERNEL_INLINE V LoadAligned(const double* p) { return _mm256_load_pd(p); }
  static TALVO_KERNEL_INLINE void StoreAligned(double* p, V v) { _mm256_store_pd(p, v); }
};

struct IVec512
{
  using V = __m512d;
  using Mask = __mmask8;
  static constexpr int kWidth = 8;

  static TALVO_KERNEL_INLINE V Zero() { return _mm512_setzero_pd(); }
  static TALVO_KERNEL_INLINE V Set1(double v) { return _mm512_set1_pd(v); }
  static TALVO_KERNEL_INLINE V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static TALVO_KERNEL_INLINE V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static TALVO_KERNEL_INLINE V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static TALVO_KERNEL_INLINE V Negate(V v) { return ::Negate(v); }
  // Lanes 0..n − 1 (all for n >= 8).
  static TALVO_KERNEL_INLINE Mask FirstLanes(int n)
  {
    return static_cast<Mask>(n >= 8 ? 0xFF : (1u << n) - 1);
  }
  static TALVO_KERNEL_INLINE V LoadAligned(const double* p) { return _mm512_load_pd(p); }
  static TALVO_KERNEL_INLINE void StoreAligned(double* p, V v) { _mm512_store_pd(p, v); }
  static TALVO_KERNEL_INLINE V Load(const double* p) { return _mm512_loadu_pd(p); }
  static TALVO_KERNEL_INLINE V Load(const double* p, Mask m) { return _mm512_maskz_loadu_pd(m, p); }
  static TALVO_KERNEL_INLINE void Store(double* p, V v, Mask m) { _mm512_mask_storeu_pd(p, m, v); }
  static TALVO_KERNEL_INLINE void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  // v where it is finite, +0.0 where it is infinite or not a number (-0.0 stays).
  static TALVO_KERNEL_INLINE V FiniteOrZero(V v)
  {
    return _mm512_maskz_mov_pd(
        _mm512_cmp_pd_mask(_mm512_abs_pd(v), _mm512_set1_pd(__builtin_inf()), _CMP_LT_OQ), v);
  }

  // Eight frames' band outputs, from rows of 12 values to one vector per value.
  static TALVO_KERNEL_INLINE void Transpose(const double (*rows)[kKernelBandValues], V* cols)
  {
    V r[8];
    for (int i = 0; i < 8; ++i)
      r[i] = _mm512_loadu_pd(rows[i]);
    // 8 × 8 transpose of values 0..7.
    V t[8];
    for (int i = 0; i < 8; i += 2)
    {
      t[i] = _mm512_unpacklo_pd(r[i], r[i + 1]);
      t[i + 1] = _mm512_unpackhi_pd(r[i], r[i + 1]);
    }
    V u[8];
    for (int i = 0; i < 8; i += 4)
    {
      u[i] = _mm512_shuffle_f64x2(t[i], t[i + 2], 0x88);
      u[i + 1] = _mm512_shuffle_f64x2(t[i + 1], t[i + 3], 0x88);
      u[i + 2] = _mm512_shuffle_f64x2(t[i], t[i + 2], 0xDD);
      u[i + 3] = _mm512_shuffle_f64x2(t[i + 1], t[i + 3], 0xDD);
    }
    for (int i = 0; i < 4; ++i)
    {
      cols[i] = _mm512_shuffle_f64x2(u[i], u[i + 4], 0x88);
      cols[i + 4] = _mm512_shuffle_f64x2(u[i], u[i + 4], 0xDD);
    }
    // Values 8..11 (four per frame).
    V e[4];
    for (int i = 0; i < 4; ++i)
      e[i] = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(rows[i] + 8)),
                                _mm256_loadu_pd(rows[i + 4] + 8), 1);
    const V el0 = _mm512_unpacklo_pd(e[0], e[1]); // f0v8 f1v8 f0v10 f1v10 | f4.. f5..
    const V eh0 = _mm512_unpackhi_pd(e[0], e[1]);
    const V el1 = _mm512_unpacklo_pd(e[2], e[3]);
    const V eh1 = _mm512_unpackhi_pd(e[2], e[3]);
    // Frames in order 0 1 2 3 4 5 6 7 for value 8: (el0 lanes 0,1), (el1 lanes 0,1), (el0 4,5), (el1 4,5).
    const __m512i lo = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i hi = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    cols[8] = _mm512_permutex2var_pd(el0, lo, el1);
    cols[9] = _mm512_permutex2var_pd(eh0, lo, eh1);
    cols[10] = _mm512_permutex2var_pd(el0, hi, el1);
    cols[11] = _mm512_permutex2var_pd(eh0, hi, eh1);
  }

  // Rows [l, l, r, r] of frames 0..n − 1 (at most 8).
  static TALVO_KERNEL_INLINE void StoreBankInputs(double (*dst)[4], V l, V r, int n)
  {
    const V rows[4] = {_mm512_permutex2var_pd(l, _mm512_set_epi64(9, 9, 1, 1, 8, 8, 0, 0), r),
                       _mm512_permutex2var_pd(l, _mm512_set_epi64(11, 11, 3, 3, 10, 10, 2, 2), r),
                       _mm512_permutex2var_pd(l, _mm512_set_epi64(13, 13, 5, 5, 12, 12, 4, 4), r),
                       _mm512_permutex2var_pd(l, _mm512_set_epi64(15, 15, 7, 7, 14, 14, 6, 6), r)};
    if (n >= 8)
    {
      for (int k = 0; k < 4; ++k)
        _mm512_storeu_pd(dst[2 * k], rows[k]);
      return;
    }
    // Frames 2k and 2k + 1 are the halves of row k.
    const unsigned halves = (1u << n) - 1;
    for (int k = 0; k < 4; ++k)
    {
      const unsigned m = (halves >> (2 * k)) & 3;
      _mm512_mask_storeu_pd(dst[2 * k], static_cast<Mask>((m & 1 ? 0x0F : 0) | (m & 2 ? 0xF0 : 0)), rows[k]);
    }
  }
};

// ---------------------------------------------------------------------------------------------------
// The bank passes (BankKernelPasses.h): what each group takes and gives.

// S1 of both banks, fed by the bank inputs.
struct IGroupA
{
  using IVec = IVec256;
  static constexpr int kLane = kGroupA;
  static TALVO_KERNEL_INLINE __m256d In(const IKernelJob& job, const IKernelState&, int f)
  {
    return _mm256_loadu_pd(job.in[f]);
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob&, IKernelState& st, int f, __m256d y)
  {
    _mm256_store_pd(st.passA[f], y);
  }
  static TALVO_KERNEL_INLINE __m256d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm256_load_pd(s.ae[p][i]);
  }
};

// A1 and A2 of both banks: A1 takes S1.LP, A2 takes S1.HP.
struct IGroupB
{
  using IVec = IVec512;
  static constexpr int kLane = kGroupBL;
  static TALVO_KERNEL_INLINE __m512d In(const IKernelJob&, const IKernelState& st, int f)
  {
    return _mm512_permutexvar_pd(_mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0),
                                 _mm512_castpd256_pd512(_mm256_load_pd(st.passA[f])));
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob&, IKernelState& st, int f, __m512d y)
  {
    _mm512_store_pd(st.passB[f], y);
  }
  static TALVO_KERNEL_INLINE __m512d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm512_broadcast_f64x4(_mm256_load_pd(s.bc[p][i]));
  }
};

// A3 and S2 of both banks take the all-pass sums LP + HP of A1 and A2.
struct IGroupC
{
  using IVec = IVec512;
  static constexpr int kLane = kGroupCL;
  static TALVO_KERNEL_INLINE __m512d In(const IKernelJob&, const IKernelState& st, int f)
  {
    const __m512d b = _mm512_load_pd(st.passB[f]);
    return _mm512_add_pd(_mm512_movedup_pd(b), _mm512_permute_pd(b, 0xFF));
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob&, IKernelState& st, int f, __m512d y)
  {
    _mm512_store_pd(st.passC[f], y);
  }
  static TALVO_KERNEL_INLINE __m512d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm512_broadcast_f64x4(_mm256_load_pd(s.bc[p][i] + 4));
  }
};

// S0 and S3 of both banks: S0 takes the all-pass sum of A3, S3 takes S2.HP; their outputs are
// four of each bank's bands.
struct IGroupD
{
  using IVec = IVec512;
  static constexpr int kLane = kGroupDL;
  static TALVO_KERNEL_INLINE __m512d In(const IKernelJob&, const IKernelState& st, int f)
  {
    const __m512d c = _mm512_load_pd(st.passC[f]);
    const __m512d cHigh = _mm512_permute_pd(c, 0xFF);
    return _mm512_mask_blend_pd(0xCC, _mm512_add_pd(_mm512_movedup_pd(c), cHigh), cHigh);
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob& job, IKernelState&, int f, __m512d y)
  {
    _mm512_storeu_pd(job.out[f], y);
  }
  static TALVO_KERNEL_INLINE __m512d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm512_broadcast_f64x4(_mm256_load_pd(s.d[p][i]));
  }
};

// A4 of both banks takes S2.LP; its LP and HP are each bank's MF before their sum.
struct IGroupE
{
  using IVec = IVec256;
  static constexpr int kLane = kGroupE;
  static TALVO_KERNEL_INLINE __m256d In(const IKernelJob&, const IKernelState& st, int f)
  {
    const __m256d l = _mm256_load_pd(st.passC[f]), r = _mm256_load_pd(st.passC[f] + 4);
    return _mm256_movedup_pd(_mm256_permute2f128_pd(l, r, 0x31));
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob& job, IKernelState&, int f, __m256d y)
  {
    _mm256_storeu_pd(job.out[f] + 8, y);
  }
  static TALVO_KERNEL_INLINE __m256d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm256_load_pd(s.ae[p][i] + 4);
  }
};

// ---------------------------------------------------------------------------------------------------
// Packed passes: the four-lane groups A and E, two sections to a 512-bit vector.
//
// Vector j of a packed pass holds section j in its low half and section j + P in its high half
// (P = S / 2). The low halves are skewed as in every pass (at step t section k works on frame
// t − k); the high halves lag kPackLag frames more (section k on frame t − k − kPackLag). Vector
// j > 0 takes vector j − 1's last output whole: its low half is section j − 1's output and its high
// half section j + P − 1's, each for the frame the half works on. Vector 0 takes the group's input in
// its low half and, in its high half, section P − 1's output of kPackLag steps before, kept in
// passMid: without the lag, vector 0 would wait at each step for what it gives itself through all
// P vectors. Each half runs IBiquad::Process on its own section's frames only: in the steps where a
// half has no frame, what it computes is dropped and its state does not move.
constexpr int kPackLag = 3;

template <class G, int S, bool kGlide> struct IPackedPass
{
  static constexpr int P = S / 2;
  // The coefficient pair of the high halves' sections (the low halves' is pair 0).
  static constexpr int kHighPair = P / 2;
  const IKernelJob& job;
  IKernelState& st;
  const int n;
  __m512d x1[P], x2[P], y1[P], y2[P];
  __m512d co[kNumKernelCoeffs]; // a steady design, for every vector

  static TALVO_KERNEL_INLINE __m512d Join(__m256d low, __m256d high)
  {
    return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
  }
  static TALVO_KERNEL_INLINE __m256d Low(__m512d v) { return _mm512_castpd512_pd256(v); }
  static TALVO_KERNEL_INLINE __m256d High(__m512d v) { return _mm512_extractf64x4_pd(v, 1); }

  // The registers are only ever indexed by constants: every loop over vectors and coefficients is
  // unrolled (kK: vectors, kI: coefficients).
  template <int... kK, int... kI>
  TALVO_KERNEL_INLINE void Load(std::integer_sequence<int, kK...>, std::integer_sequence<int, kI...>)
  {
    constexpr int L = G::kLane;
    ((x1[kK] = Join(_mm256_load_pd(&st.x1[kK][L]), _mm256_load_pd(&st.x1[kK + P][L])),
      x2[kK] = Join(_mm256_load_pd(&st.x2[kK][L]), _mm256_load_pd(&st.x2[kK + P][L])),
      y1[kK] = Join(_mm256_load_pd(&st.y1[kK][L]), _mm256_load_pd(&st.y1[kK + P][L])),
      y2[kK] = Join(_mm256_load_pd(&st.y2[kK][L]), _mm256_load_pd(&st.y2[kK + P][L]))),
     ...);
    if constexpr (!kGlide)
      ((co[kI] =
            Join(_mm256_load_pd(&job.coeffs->v[0][kI][L]), _mm256_load_pd(&job.coeffs->v[kHighPair][kI][L]))),
       ...);
  }

  TALVO_KERNEL_INLINE IPackedPass(const IKernelJob& j, IKernelState& s) : job(j), st(s), n(j.nFrames)
  {
    Load(std::make_integer_sequence<int, P>(), std::make_integer_sequence<int, kNumKernelCoeffs>());
  }

  template <int... kK> TALVO_KERNEL_INLINE void Store(std::integer_sequence<int, kK...>)
  {
    constexpr int L = G::kLane;
    ((_mm256_store_pd(&st.x1[kK][L], Low(x1[kK])), _mm256_store_pd(&st.x1[kK + P][L], High(x1[kK])),
      _mm256_store_pd(&st.x2[kK][L], Low(x2[kK])), _mm256_store_pd(&st.x2[kK + P][L], High(x2[kK])),
      _mm256_store_pd(&st.y1[kK][L], Low(y1[kK])), _mm256_store_pd(&st.y1[kK + P][L], High(y1[kK])),
      _mm256_store_pd(&st.y2[kK][L], Low(y2[kK])), _mm256_store_pd(&st.y2[kK + P][L], High(y2[kK]))),
     ...);
  }
  TALVO_KERNEL_INLINE void Store() { Store(std::make_integer_sequence<int, P>()); }

  // Coefficient i of vector k, whose halves work on frames low and high.
  TALVO_KERNEL_INLINE __m512d Coeff(int i, int low, int high) const
  {
    if constexpr (kGlide)
      return Join(G::Glide(job.slots[low], 0, GlideCoeff(i)),
                  G::Glide(job.slots[high], kHighPair, GlideCoeff(i)));
    else
      return co[i];
  }

  // Vector k at step t. kAll: both halves have a frame (the steady steps); otherwise each half's
  // frame is checked, and the vector moves only the halves that have one.
  template <bool kAll, int k> TALVO_KERNEL_INLINE void Vector(int t)
  {
    const __m512d off = _mm512_set1_pd(kKernelOffset);
    int low = t - k, high = t - k - P - kPackLag;
    const bool lowRuns = kAll || (low >= 0 && low < n);
    const bool highRuns = kAll || (high >= 0 && high < n);
    if (!kAll)
    {
      if (!lowRuns && !highRuns)
        return;
      // A half without a frame computes on frame 0's values, and drops the result.
      low = lowRuns ? low : 0;
      high = highRuns ? high : 0;
    }
    __m512d in;
    if constexpr (k > 0)
      in = y1[k - 1];
    else
      in = Join(lowRuns ? G::In(job, st, low) : _mm256_setzero_pd(),
                highRuns ? _mm256_load_pd(st.passMid[high]) : _mm256_setzero_pd());
    const __m512d x = _mm512_add_pd(in, off);
    __m512d y = _mm512_mul_pd(Coeff(kCoB0, low, high), x);
    y = _mm512_add_pd(y, _mm512_mul_pd(Coeff(kCoB1, low, high), x1[k]));
    y = _mm512_add_pd(y, _mm512_mul_pd(Coeff(kCoB2, low, high), x2[k]));
    y = _mm512_sub_pd(y, _mm512_mul_pd(Coeff(kCoA1, low, high), y1[k]));
    y = _mm512_sub_pd(y, _mm512_mul_pd(Coeff(kCoA2, low, high), y2[k]));
    y = _mm512_add_pd(y, off);
    if (kAll || (lowRuns && highRuns))
    {
      x2[k] = x1[k];
      x1[k] = x;
      y2[k] = y1[k];
      y1[k] = y;
    }
    else
    {
      const __mmask8 m = lowRuns ? 0x0F : 0xF0;
      x2[k] = _mm512_mask_mov_pd(x2[k], m, x1[k]);
      x1[k] = _mm512_mask_mov_pd(x1[k], m, x);
      y2[k] = _mm512_mask_mov_pd(y2[k], m, y1[k]);
      y1[k] = _mm512_mask_mov_pd(y1[k], m, y);
    }
    // Section P − 1's output, for vector 0's high half kPackLag steps on; section S − 1's, the
    // group's.
    if constexpr (k == P - 1)
    {
      if (lowRuns)
        _mm256_store_pd(st.passMid[low], Low(y1[k]));
      if (highRuns)
        G::Out(job, st, high, High(y1[k]));
    }
  }

  // One step: vectors P − 1 down to 0, so that each reads its input before it is replaced.
  template <bool kAll, int... kDown>
  TALVO_KERNEL_INLINE void Step(int t, std::integer_sequence<int, kDown...>)
  {
    (Vector<kAll, P - 1 - kDown>(t), ...);
  }
  template <bool kAll> TALVO_KERNEL_INLINE void Step(int t)
  {
    Step<kAll>(t, std::make_integer_sequence<int, P>());
  }

  // The steps of a run: all halves have a frame from step S − 1 + kPackLag to step n − 1; the
  // last half finishes at step n + S − 2 + kPackLag.
  static constexpr int kSteadyBegin = S - 1 + kPackLag;
  int End() const { return n + S - 1 + kPackLag; }
  TALVO_KERNEL_INLINE void Steady(int t) { Step<true>(t); }
};

// A packed pass alone (A).
template <class G, int S, bool kGlide> void PackedPass(const IKernelJob& job)
{
  using IPass = IPackedPass<G, S, kGlide>;
  IPass p(job, *job.state);
  int t = 0;
  for (; t < IPass::kSteadyBegin && t < p.End(); ++t)
    p.template Step<false>(t);
  for (; t + 1 < p.n; t += 2)
  {
    p.Steady(t);
    p.Steady(t + 1);
  }
  for (; t < p.n; ++t)
    p.Steady(t);
  for (; t < p.End(); ++t)
    p.template Step<false>(t);
  p.Store();
}

// D's pass with E's packed pass inside its loop: both take what C gave, and their steps are
// independent of each other.
template <int S, bool kGlide> void PassDWithE(const IKernelJob& job)
{
  using IPassE = IPackedPass<IGroupE, S, kGlide>;
  IKernelState& st = *job.state;
  const int n = job.nFrames;
  if (n < S + kPackLag)
  {
    passes::Pass<IGroupD, S, kGlide, 2>(job, st);
    IPassE e(job, st);
    for (int t = 0; t < e.End(); ++t)
      e.template Step<false>(t);
    e.Store();
    return;
  }
  using namespace passes;
  constexpr unsigned kAll = (1u << S) - 1;
  const auto sections = std::make_integer_sequence<int, S>();
  IPassState<IGroupD, S> d;
  LoadState(d, st, sections);
  if constexpr (!kGlide)
    LoadCoeffs(d, *job.coeffs, std::make_integer_sequence<int, S / 2 * kNumKernelCoeffs>());
  IPassE e(job, st);
  Starting<IGroupD, S, kGlide>(d, job, st, sections);
  int t = 0;
  for (; t < S; ++t)
    e.template Step<false>(t);
  for (; t < IPassE::kSteadyBegin; ++t)
  {
    Step<IGroupD, S, kGlide, kAll, kX1Derived>(d, job, st, t, sections);
    e.template Step<false>(t);
  }
  for (; t + 1 < n; t += 2)
  {
    Step<IGroupD, S, kGlide, kAll, kX1Derived>(d, job, st, t, sections);
    e.Steady(t);
    Step<IGroupD, S, kGlide, kAll, kX1Derived>(d, job, st, t + 1, sections);
    e.Steady(t + 1);
  }
  for (; t < n; ++t)
  {
    Step<IGroupD, S, kGlide, kAll, kX1Derived>(d, job, st, t, sections);
    e.Steady(t);
  }
  Finishing<IGroupD, S, kGlide>(d, job, st, std::make_integer_sequence<int, S - 1>());
  for (; t < e.End(); ++t)
    e.template Step<false>(t);
  StoreState(d, st, sections);
  e.Store();
}

template <int S, bool kGlide> void RunPasses(const IKernelJob& job)
{
  PackedPass<IGroupA, S, kGlide>(job);
  passes::Passes<S, kGlide, 2, IGroupB, IGroupC>(job);
  PassDWithE<S, kGlide>(job);
}

void Run(const IKernelJob& job)
{
  const bool glide = job.slots != nullptr;
  if (job.nSections == 4)
    glide ? RunPasses<4, true>(job) : RunPasses<4, false>(job);
  else
    glide ? RunPasses<2, true>(job) : RunPasses<2, false>(job);
}

// ---------------------------------------------------------------------------------------------------
// Gliding designs: BiquadPassPair for the four frequencies and up to two Qs at once (lane 4p + j:
// pair p, frequency j), then the coefficients moved into the groups' lanes.
//
// Of the six divisions by a0 four are made: b0 = (raw b1 / 2) / a0 is b1 / 2 exactly for the low
// pass, and −b1 / 2 for the high pass, because halving is exact and commutes with rounding for the
// values a design meets (1 ± c is 0 or at least 2^-53, a0 lies in (0, 2]: no quotient overflows or
// reaches the denormal range).

void Design(const IKernelDesign& d, IGlideSlot* slots, int frame, int)
{
  const double q1 = d.nPairs > 1 ? d.q[1] : d.q[0];
  const __m512d s = _mm512_set_pd(d.s[3], d.s[2], d.s[1], d.s[0], d.s[3], d.s[2], d.s[1], d.s[0]);
  const __m512d c = _mm512_set_pd(d.c[3], d.c[2], d.c[1], d.c[0], d.c[3], d.c[2], d.c[1], d.c[0]);
  const __m512d q = _mm512_set_pd(q1, q1, q1, q1, d.q[0], d.q[0], d.q[0], d.q[0]);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d two = _mm512_set1_pd(2.0);

  // alpha = sin / (2q); the raw denominator 1 + alpha, −2c, 1 − alpha; the numerators.
  const __m512d alpha = _mm512_div_pd(s, _mm512_mul_pd(two, q));
  const __m512d a0 = _mm512_add_pd(one, alpha);
  const __m512d a1Raw = _mm512_mul_pd(_mm512_set1_pd(-2.0), c);
  const __m512d a2Raw = _mm512_sub_pd(one, alpha);
  const __m512d lpB1Raw = _mm512_sub_pd(one, c);
  const __m512d hpB1Raw = Negate(_mm512_add_pd(one, c));

  // An a0 of 0 or NaN leaves a0 = 1 and every other coefficient 0.
  const __mmask8 valid = static_cast<__mmask8>(_mm512_cmp_pd_mask(a0, _mm512_setzero_pd(), _CMP_NEQ_UQ) &
                                               _mm512_cmp_pd_mask(a0, a0, _CMP_EQ_OQ));
  const __m512d a1 = _mm512_maskz_div_pd(valid, a1Raw, a0);
  const __m512d a2 = _mm512_maskz_div_pd(valid, a2Raw, a0);
  const __m512d lpB1 = _mm512_maskz_div_pd(valid, lpB1Raw, a0);
  const __m512d hpB1 = _mm512_maskz_div_pd(valid, hpB1Raw, a0);
  const __m512d lpB0 = _mm512_maskz_mul_pd(valid, lpB1, _mm512_set1_pd(0.5));
  const __m512d hpB0 = _mm512_maskz_mul_pd(valid, hpB1, _mm512_set1_pd(-0.5));

  IGlideSlot& slot = slots[frame];
  for (int p = 0; p < d.nPairs; ++p)
  {
    const long long o = 4 * p;
    // Lane l of a group takes its filter's frequency j: LP lanes from the LP vectors (index o + j),
    // HP lanes from the HP vectors (8 + o + j). A: S1 at f2; E: A4 at f4; B: A1 at f3, A2 at f1;
    // C: A3 at f4, S2 at f3; D: S0 at f1, S3 at f4. a1 and a2 are the same for LP and HP (their
    // index bit 3 is not read).
    const __m512i idxAE =
        _mm512_set_epi64(8 + o + 3, o + 3, 8 + o + 3, o + 3, 8 + o + 1, o + 1, 8 + o + 1, o + 1);
    const __m512i idxBC =
        _mm512_set_epi64(8 + o + 2, o + 2, 8 + o + 3, o + 3, 8 + o + 0, o + 0, 8 + o + 2, o + 2);
    const __m512i idxD =
        _mm512_set_epi64(8 + o + 3, o + 3, 8 + o + 0, o + 0, 8 + o + 3, o + 3, 8 + o + 0, o + 0);
    _mm512_store_pd(slot.ae[p][GlideCoeff(kCoB0)], _mm512_permutex2var_pd(lpB0, idxAE, hpB0));
    _mm512_store_pd(slot.ae[p][GlideCoeff(kCoB1)], _mm512_permutex2var_pd(lpB1, idxAE, hpB1));
    _mm512_store_pd(slot.ae[p][GlideCoeff(kCoA1)], _mm512_permutexvar_pd(idxAE, a1));
    _mm512_store_pd(slot.ae[p][GlideCoeff(kCoA2)], _mm512_permutexvar_pd(idxAE, a2));
    _mm512_store_pd(slot.bc[p][GlideCoeff(kCoB0)], _mm512_permutex2var_pd(lpB0, idxBC, hpB0));
    _mm512_store_pd(slot.bc[p][GlideCoeff(kCoB1)], _mm512_permutex2var_pd(lpB1, idxBC, hpB1));
    _mm512_store_pd(slot.bc[p][GlideCoeff(kCoA1)], _mm512_permutexvar_pd(idxBC, a1));
    _mm512_store_pd(slot.bc[p][GlideCoeff(kCoA2)], _mm512_permutexvar_pd(idxBC, a2));
    _mm256_store_pd(slot.d[p][GlideCoeff(kCoB0)],
                    _mm512_castpd512_pd256(_mm512_permutex2var_pd(lpB0, idxD, hpB0)));
    _mm256_store_pd(slot.d[p][GlideCoeff(kCoB1)],
                    _mm512_castpd512_pd256(_mm512_permutex2var_pd(lpB1, idxD, hpB1)));
    _mm256_store_pd(slot.d[p][GlideCoeff(kCoA1)], _mm512_castpd512_pd256(_mm512_permutexvar_pd(idxD, a1)));
    _mm256_store_pd(slot.d[p][GlideCoeff(kCoA2)], _mm512_castpd512_pd256(_mm512_permutexvar_pd(idxD, a2)));
  }
}

// ---------------------------------------------------------------------------------------------------
// The mixes and the inputs, eight frames per vector (BankKernelMix.h).

void Mix(const IMixJob& job)
{
  mix::Mix<IVec512>(job);
}

void MixMulti(const IMultiMixJob& job)
{
  mix::MixMulti<IVec512>(job);
}

void Light(const ILightJob& job)
{
  mix::Light<IVec512>(job);
}

const IBlockKernels kKernels = {Run, Design, Mix, MixMulti, Light};

} // namespace

const IBlockKernels* Avx512Kernels()
{
  return &kKernels;
}
