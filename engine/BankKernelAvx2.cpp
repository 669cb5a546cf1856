// The block kernels for AVX2 (compiled with -mavx2; reached only through Avx2Kernels() on a
// machine that runs it). Everything but that entry has internal linkage, and nothing here includes
// a header with inline functions that other files use, so no AVX2 copy of a shared function can
// end up in the program.
//
// One lane group per vector: A, E, BL, BR, CL, CR, DL, DR. Every value is computed with
// IBiquad::Process's operations in its order, operands in their places (the build never fuses a
// multiply and an add).

#include "engine/BankKernel.h"

#include <immintrin.h>
#include <utility>

#include "engine/BankKernelMix.h"

namespace
{

enum EVector
{
  kVecA = 0,
  kVecE,
  kVecBL,
  kVecBR,
  kVecCL,
  kVecCR,
  kVecDL,
  kVecDR,
  kNumVectors
};

constexpr int kVectorDepth[kNumVectors] = {0, 3, 1, 1, 2, 2, 3, 3};

#define TALVO_KERNEL_INLINE inline __attribute__((always_inline))

// The job's pointers as values of their own: a vector store may alias anything, so fields read
// through the job would be read again after every store.
struct IRun
{
  IKernelSlotState* slots;
  const IKernelCoeffs* coeffs;
  const IGlideSlot* glide;
  const double (*in)[4];
  double (*out)[kKernelBandValues];
  int nFrames;
};

// The ring slots of frames n, n − 1 and n − 2 of the step being run. A section whose frame lies c
// frames behind the step finds its frame in p[c % 3] and the two before in the next two.
struct IRing
{
  IKernelSlotState* p[3];
  TALVO_KERNEL_INLINE void Advance()
  {
    IKernelSlotState* const oldest = p[2];
    p[2] = p[1];
    p[1] = p[0];
    p[0] = oldest;
  }
};

// Coefficient i of one vector and section at step n: the steady design of the section's pair, or
// the skewed slot of a gliding one.
template <bool kGlide, int kVec, int kSec> TALVO_KERNEL_INLINE __m256d Coeff(const IRun& job, int n, int i)
{
  constexpr int p = kSec >> 1;
  if constexpr (!kGlide)
  {
    return _mm256_load_pd(&job.coeffs->v[p][i][4 * kVec]);
  }
  else
  {
    const IGlideSlot& s = job.glide[n - kSec];
    if constexpr (kVec == kVecA)
      return _mm256_load_pd(s.ae[p][i]);
    else if constexpr (kVec == kVecE)
      return _mm256_load_pd(s.ae[p][i] + 4);
    else if constexpr (kVec == kVecBL || kVec == kVecBR)
      return _mm256_load_pd(s.b[p][i]);
    else if constexpr (kVec == kVecCL || kVec == kVecCR)
      return _mm256_load_pd(s.c[p][i]);
    else
      return _mm256_load_pd(s.d[p][i]);
  }
}

inline bool InRange(int frame, int n)
{
  return frame >= 0 && frame < n;
}

// Section kSec of vector kVec at step n: IBiquad::Process on four lanes, x = in + offset;
// y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2 + offset, left to right. The frame lies c = depth·S +
// kSec behind the step. kFull: every section of every vector has a frame (the middle of the run).
template <int S, bool kGlide, bool kFull, int kVec, int kSec>
TALVO_KERNEL_INLINE void SectionAt(const IRun& job, const IRing& ring, int n, const __m256d* in)
{
  constexpr int c = kVectorDepth[kVec] * S + kSec;
  if (!kFull && !InRange(n - c, job.nFrames))
    return;
  constexpr int lane = 4 * kVec;
  IKernelSlotState* const cur = ring.p[c % 3];
  const IKernelSlotState* const back1 = ring.p[(c + 1) % 3];
  const IKernelSlotState* const back2 = ring.p[(c + 2) % 3];
  const __m256d off = _mm256_set1_pd(kKernelOffset);
  // Section k takes what section k − 1 gave for the same frame, one step before.
  const __m256d input = kSec == 0 ? in[kVec] : _mm256_load_pd(&cur->y[kSec - 1][lane]);
  const __m256d x = _mm256_add_pd(input, off);
  __m256d y = _mm256_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB0), x);
  y = _mm256_add_pd(
      y, _mm256_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB1), _mm256_load_pd(&back1->x[kSec][lane])));
  y = _mm256_add_pd(
      y, _mm256_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB2), _mm256_load_pd(&back2->x[kSec][lane])));
  y = _mm256_sub_pd(
      y, _mm256_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoA1), _mm256_load_pd(&back1->y[kSec][lane])));
  y = _mm256_sub_pd(
      y, _mm256_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoA2), _mm256_load_pd(&back2->y[kSec][lane])));
  y = _mm256_add_pd(y, off);
  _mm256_store_pd(&cur->x[kSec][lane], x);
  _mm256_store_pd(&cur->y[kSec][lane], y);
}

template <int S, bool kGlide, bool kFull, int... kItems>
TALVO_KERNEL_INLINE void AllSections(const IRun& job, const IRing& ring, int n, const __m256d* in,
                                     std::integer_sequence<int, kItems...>)
{
  (SectionAt<S, kGlide, kFull, kItems / S, kItems % S>(job, ring, n, in), ...);
}

// [v1, v1, v3, v3]
TALVO_KERNEL_INLINE __m256d Odd(__m256d v)
{
  return _mm256_permute_pd(v, 0xF);
}

template <int S, bool kGlide, bool kFull>
TALVO_KERNEL_INLINE void Step(const IRun& job, const IRing& ring, int n)
{
  // The inputs of every section 0: the last sections' outputs one step before (A: frame n − S,
  // B: n − 2S, C: n − 3S) and the bank inputs.
  const IKernelSlotState* const aSlot = ring.p[S % 3];
  const IKernelSlotState* const bSlot = ring.p[(2 * S) % 3];
  const IKernelSlotState* const cSlot = ring.p[0];
  const __m256d aOut = _mm256_load_pd(&aSlot->y[S - 1][kGroupA]);
  const __m256d blOut = _mm256_load_pd(&bSlot->y[S - 1][kGroupBL]);
  const __m256d brOut = _mm256_load_pd(&bSlot->y[S - 1][kGroupBR]);
  const __m256d clOut = _mm256_load_pd(&cSlot->y[S - 1][kGroupCL]);
  const __m256d crOut = _mm256_load_pd(&cSlot->y[S - 1][kGroupCR]);

  __m256d in[kNumVectors];
  in[kVecA] = _mm256_loadu_pd(job.in[n < job.nFrames ? n : job.nFrames - 1]);
  // A1 takes S1.LP, A2 takes S1.HP.
  in[kVecBL] = _mm256_permute4x64_pd(aOut, 0x50);
  in[kVecBR] = _mm256_permute4x64_pd(aOut, 0xFA);
  // A3 and S2 take the all-pass sums LP + HP of A1 and A2.
  in[kVecCL] = _mm256_add_pd(_mm256_movedup_pd(blOut), Odd(blOut));
  in[kVecCR] = _mm256_add_pd(_mm256_movedup_pd(brOut), Odd(brOut));
  // S0 takes the all-pass sum of A3, S3 takes S2.HP.
  const __m256d clHigh = Odd(clOut), crHigh = Odd(crOut);
  in[kVecDL] = _mm256_blend_pd(_mm256_add_pd(_mm256_movedup_pd(clOut), clHigh), clHigh, 0xC);
  in[kVecDR] = _mm256_blend_pd(_mm256_add_pd(_mm256_movedup_pd(crOut), crHigh), crHigh, 0xC);
  // A4 takes S2.LP of each bank.
  in[kVecE] = _mm256_movedup_pd(_mm256_permute2f128_pd(clOut, crOut, 0x31));

  AllSections<S, kGlide, kFull>(job, ring, n, in, std::make_integer_sequence<int, kNumVectors * S>());

  // D and E have finished frame n − 4S + 1.
  const int done = n - 4 * S + 1;
  if (kFull || InRange(done, job.nFrames))
  {
    const IKernelSlotState* const slot = ring.p[(4 * S - 1) % 3];
    double* out = job.out[done];
    _mm256_storeu_pd(out, _mm256_load_pd(&slot->y[S - 1][kGroupDL]));
    _mm256_storeu_pd(out + 4, _mm256_load_pd(&slot->y[S - 1][kGroupDR]));
    _mm256_storeu_pd(out + 8, _mm256_load_pd(&slot->y[S - 1][kGroupE]));
  }
}

template <int S, bool kGlide> void RunSections(const IKernelJob& kernelJob)
{
  IKernelState& state = *kernelJob.state;
  const IRun job = {state.slot,   kernelJob.coeffs, kernelJob.slots,
                    kernelJob.in, kernelJob.out,    kernelJob.nFrames};
  const int phase = state.phase[0];
  IRing ring = {{&state.slot[phase], &state.slot[(phase + 2) % 3], &state.slot[(phase + 1) % 3]}};
  const int fill = 4 * S - 1;
  const int steps = job.nFrames + fill;
  int n = 0;
  for (; n < steps && n < fill; ++n, ring.Advance())
    Step<S, kGlide, false>(job, ring, n);
  for (; n < job.nFrames; ++n, ring.Advance())
    Step<S, kGlide, true>(job, ring, n);
  for (; n < steps; ++n, ring.Advance())
    Step<S, kGlide, false>(job, ring, n);
  for (int k = 0; k < S; ++k)
    state.phase[k] = (phase + job.nFrames) % 3;
}

void Run(const IKernelJob& job)
{
  const bool glide = job.slots != nullptr;
  if (job.nSections == 4)
    glide ? RunSections<4, true>(job) : RunSections<4, false>(job);
  else
    glide ? RunSections<2, true>(job) : RunSections<2, false>(job);
}

// ---------------------------------------------------------------------------------------------------
// Gliding designs: BiquadPassPair for the four frequencies (lane j) of one Q at a time, then the
// coefficients moved into the groups' lanes.

inline __m256d Negate(__m256d v)
{
  return _mm256_xor_pd(v, _mm256_set1_pd(-0.0));
}

struct IPairDesign
{
  __m256d lpB0, lpB1, hpB0, hpB1, a1, a2;
};

// Lanes [LP(jA), HP(jA), LP(jB), HP(jB)] of a group whose two filters run at frequencies jA, jB.
template <int jA, int jB> void Group(const IPairDesign& v, double (*dst)[4])
{
  constexpr int imm = jA | (jA << 2) | (jB << 4) | (jB << 6);
  const __m256d b0 =
      _mm256_blend_pd(_mm256_permute4x64_pd(v.lpB0, imm), _mm256_permute4x64_pd(v.hpB0, imm), 0xA);
  const __m256d b1 =
      _mm256_blend_pd(_mm256_permute4x64_pd(v.lpB1, imm), _mm256_permute4x64_pd(v.hpB1, imm), 0xA);
  _mm256_store_pd(dst[kCoB0], b0);
  _mm256_store_pd(dst[kCoB1], b1);
  _mm256_store_pd(dst[kCoB2], b0);
  _mm256_store_pd(dst[kCoA1], _mm256_permute4x64_pd(v.a1, imm));
  _mm256_store_pd(dst[kCoA2], _mm256_permute4x64_pd(v.a2, imm));
}

void Design(const IKernelDesign& d, IGlideSlot* slots, int frame, int nSections)
{
  const __m256d s = _mm256_loadu_pd(d.s);
  const __m256d c = _mm256_loadu_pd(d.c);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const int S = nSections;
  for (int p = 0; p < d.nPairs; ++p)
  {
    const __m256d q = _mm256_set1_pd(d.q[p]);
    const __m256d alpha = _mm256_div_pd(s, _mm256_mul_pd(two, q));
    const __m256d a0 = _mm256_add_pd(one, alpha);
    const __m256d a1Raw = _mm256_mul_pd(_mm256_set1_pd(-2.0), c);
    const __m256d a2Raw = _mm256_sub_pd(one, alpha);
    const __m256d lpB1Raw = _mm256_sub_pd(one, c);
    const __m256d lpB0Raw = _mm256_div_pd(lpB1Raw, two);
    const __m256d hpSum = _mm256_add_pd(one, c);
    const __m256d hpB0Raw = _mm256_div_pd(hpSum, two);
    const __m256d hpB1Raw = Negate(hpSum);
    // An a0 of 0 or NaN leaves a0 = 1 and every other coefficient 0.
    const __m256d valid =
        _mm256_and_pd(_mm256_cmp_pd(a0, _mm256_setzero_pd(), _CMP_NEQ_UQ), _mm256_cmp_pd(a0, a0, _CMP_EQ_OQ));
    IPairDesign v;
    v.a1 = _mm256_and_pd(valid, _mm256_div_pd(a1Raw, a0));
    v.a2 = _mm256_and_pd(valid, _mm256_div_pd(a2Raw, a0));
    v.lpB0 = _mm256_and_pd(valid, _mm256_div_pd(lpB0Raw, a0));
    v.lpB1 = _mm256_and_pd(valid, _mm256_div_pd(lpB1Raw, a0));
    v.hpB0 = _mm256_and_pd(valid, _mm256_div_pd(hpB0Raw, a0));
    v.hpB1 = _mm256_and_pd(valid, _mm256_div_pd(hpB1Raw, a0));

    // A: S1 at f2 into slot frame; E: A4 at f4 and D: S0 at f1, S3 at f4 into frame + 3S; B: A1 at
    // f3, A2 at f1 into frame + S; C: A3 at f4, S2 at f3 into frame + 2S.
    double aPart[kNumKernelCoeffs][4], ePart[kNumKernelCoeffs][4];
    Group<1, 1>(v, aPart);
    Group<3, 3>(v, ePart);
    for (int i = 0; i < kNumKernelCoeffs; ++i)
    {
      _mm256_store_pd(slots[frame].ae[p][i], _mm256_load_pd(aPart[i]));
      _mm256_store_pd(slots[frame + 3 * S].ae[p][i] + 4, _mm256_load_pd(ePart[i]));
    }
    Group<2, 0>(v, slots[frame + S].b[p]);
    Group<3, 2>(v, slots[frame + 2 * S].c[p]);
    Group<0, 3>(v, slots[frame + 3 * S].d[p]);
  }
}

// ---------------------------------------------------------------------------------------------------
// The mixes and the inputs, four frames per vector (BankKernelMix.h).

inline void Transpose4(const double* r0, const double* r1, const double* r2, const double* r3, __m256d* cols)
{
  const __m256d a = _mm256_loadu_pd(r0), b = _mm256_loadu_pd(r1);
  const __m256d c = _mm256_loadu_pd(r2), d = _mm256_loadu_pd(r3);
  const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
  const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
  cols[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  cols[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  cols[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  cols[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

struct IVec256
{
  using V = __m256d;
  using Mask = __m256i;
  static constexpr int kWidth = 4;

  static V Zero() { return _mm256_setzero_pd(); }
  static V Set1(double v) { return _mm256_set1_pd(v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V Negate(V v) { return ::Negate(v); }
  // Lanes 0..n − 1 (all for n >= 4).
  static Mask FirstLanes(int n)
  {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3));
  }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static V Load(const double* p, Mask m) { return _mm256_maskload_pd(p, m); }
  static void Store(double* p, V v, Mask m) { _mm256_maskstore_pd(p, m, v); }
  // v where it is finite, +0.0 where it is infinite or not a number (-0.0 stays).
  static V FiniteOrZero(V v)
  {
    const V magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    return _mm256_and_pd(v, _mm256_cmp_pd(magnitude, _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ));
  }

  // Four frames' band outputs, from rows of 12 values to one vector per value.
  static TALVO_KERNEL_INLINE void Transpose(const double (*rows)[kKernelBandValues], V* cols)
  {
    for (int part = 0; part < 3; ++part)
      Transpose4(rows[0] + 4 * part, rows[1] + 4 * part, rows[2] + 4 * part, rows[3] + 4 * part,
                 cols + 4 * part);
  }

  // Rows [l, l, r, r] of frames 0..n − 1 (at most 4).
  static TALVO_KERNEL_INLINE void StoreBankInputs(double (*dst)[4], V l, V r, int n)
  {
    const V ll = _mm256_unpacklo_pd(l, l), rl = _mm256_unpacklo_pd(r, r); // frames 0 and 2
    const V lh = _mm256_unpackhi_pd(l, l), rh = _mm256_unpackhi_pd(r, r); // frames 1 and 3
    const V rows[4] = {_mm256_permute2f128_pd(ll, rl, 0x20), _mm256_permute2f128_pd(lh, rh, 0x20),
                       _mm256_permute2f128_pd(ll, rl, 0x31), _mm256_permute2f128_pd(lh, rh, 0x31)};
    for (int k = 0; k < 4 && k < n; ++k)
      _mm256_storeu_pd(dst[k], rows[k]);
  }
};

void Mix(const IMixJob& job)
{
  mix::Mix<IVec256>(job);
}

void MixMulti(const IMultiMixJob& job)
{
  mix::MixMulti<IVec256>(job);
}

void Light(const ILightJob& job)
{
  mix::Light<IVec256>(job);
}

const IBlockKernels kKernels = {Run, Design, Mix, MixMulti, Light};

} // namespace

const IBlockKernels* Avx2Kernels()
{
  return &kKernels;
}
