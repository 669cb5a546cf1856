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
// The mix of processing modes 0..4, four frames per vector.

struct IMonitored
{
  __m256d left, right;
};

inline IMonitored Monitor(int monitorMode, int placement, __m256d l, __m256d r)
{
  const __m256d zero = _mm256_setzero_pd();
  const __m256d half = _mm256_set1_pd(0.5);
  switch (monitorMode)
  {
  case 1: // left
    if (placement == 1)
      return {l, l};
    if (placement == 3)
      return {zero, l};
    return {l, zero};
  case 2: // right
    if (placement == 1)
      return {r, r};
    if (placement == 2)
      return {r, zero};
    return {zero, r};
  case 3: // mid
  {
    const __m256d v = _mm256_mul_pd(_mm256_add_pd(r, l), half);
    if (placement == 2)
      return {v, zero};
    if (placement == 3)
      return {zero, v};
    return {v, v};
  }
  case 4: // side
  {
    const __m256d v = _mm256_mul_pd(_mm256_sub_pd(l, r), half);
    if (placement == 1)
      return {v, v};
    if (placement == 2)
      return {v, zero};
    if (placement == 3)
      return {zero, v};
    return {v, Negate(v)};
  }
  default:
    return {l, r};
  }
}

inline __m256d Weighted(const __m256d* g, const __m256d* b)
{
  __m256d v = _mm256_mul_pd(g[0], b[0]);
  for (int i = 1; i < 5; ++i)
    v = _mm256_add_pd(v, _mm256_mul_pd(g[i], b[i]));
  return v;
}

inline __m256d Unweighted(const __m256d* b)
{
  __m256d v = b[0];
  for (int i = 1; i < 5; ++i)
    v = _mm256_add_pd(v, b[i]);
  return v;
}

// All ones in the lanes whose flag is set.
inline __m256d Flags(const uint8_t* f)
{
  return _mm256_castsi256_pd(_mm256_set_epi64x(f[3] ? -1 : 0, f[2] ? -1 : 0, f[1] ? -1 : 0, f[0] ? -1 : 0));
}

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

void Mix(const IMixJob& job)
{
  for (int f = 0; f + 4 <= job.nFrames; f += 4)
  {
    const double(*rows)[kKernelBandValues] = job.bands + f;
    __m256d v[kKernelBandValues];
    for (int part = 0; part < 3; ++part)
      Transpose4(rows[0] + 4 * part, rows[1] + 4 * part, rows[2] + 4 * part, rows[3] + 4 * part,
                 v + 4 * part);
    // Bank L: LF LMF MF HMF HF = DL0 DL1 (E0 + E1) DL2 DL3; bank R: DR0 DR1 (E2 + E3) DR2 DR3.
    const __m256d bandL[5] = {v[0], v[1], _mm256_add_pd(v[8], v[9]), v[2], v[3]};
    const __m256d bandR[5] = {v[4], v[5], _mm256_add_pd(v[10], v[11]), v[6], v[7]};
    __m256d g[5];
    for (int b = 0; b < 5; ++b)
      g[b] = _mm256_loadu_pd(job.g[b] + f);
    const __m256d xL = _mm256_loadu_pd(job.xL + f);
    const __m256d xR = _mm256_loadu_pd(job.xR + f);

    __m256d yL, yR;
    switch (job.mode)
    {
    case 1:
      yL = Weighted(g, bandL);
      yR = Unweighted(bandR);
      break;
    case 2:
      yL = Unweighted(bandL);
      yR = Weighted(g, bandR);
      break;
    case 3:
    {
      const __m256d mid = Weighted(g, bandL);
      const __m256d side = Unweighted(bandR);
      yL = _mm256_add_pd(mid, side);
      yR = _mm256_sub_pd(mid, side);
      break;
    }
    case 4:
    {
      const __m256d mid = Unweighted(bandL);
      const __m256d side = Weighted(g, bandR);
      yL = _mm256_add_pd(mid, side);
      yR = _mm256_sub_pd(mid, side);
      break;
    }
    default:
      yL = Weighted(g, bandL);
      yR = Weighted(g, bandR);
      break;
    }

    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d su = _mm256_loadu_pd(job.su + f);
    const __m256d notSu = _mm256_sub_pd(one, su);
    yL = _mm256_add_pd(_mm256_mul_pd(notSu, yL), _mm256_mul_pd(su, xL));
    yR = _mm256_add_pd(_mm256_mul_pd(notSu, yR), _mm256_mul_pd(su, xR));
    const __m256d transit = Flags(job.transit + f);
    if (_mm256_movemask_pd(transit))
    {
      const __m256d sb = _mm256_loadu_pd(job.sb + f);
      const __m256d notSb = _mm256_sub_pd(one, sb);
      yL = _mm256_blendv_pd(yL, _mm256_add_pd(_mm256_mul_pd(notSb, yL), _mm256_mul_pd(sb, xL)), transit);
      yR = _mm256_blendv_pd(yR, _mm256_add_pd(_mm256_mul_pd(notSb, yR), _mm256_mul_pd(sb, xR)), transit);
    }

    IMonitored m = Monitor(job.monitorMode, job.placement, yL, yR);
    const __m256d swap = Flags(job.swap + f);
    if (_mm256_movemask_pd(swap))
    {
      const __m256d left = _mm256_blendv_pd(m.left, m.right, swap);
      m.right = _mm256_blendv_pd(m.right, m.left, swap);
      m.left = left;
    }
    const __m256d dim = _mm256_loadu_pd(job.dim + f);
    const __m256d gain = _mm256_loadu_pd(job.gain + f);
    _mm256_storeu_pd(job.outL + f, _mm256_mul_pd(_mm256_mul_pd(m.left, dim), gain));
    if (job.outR)
      _mm256_storeu_pd(job.outR + f, _mm256_mul_pd(_mm256_mul_pd(m.right, dim), gain));
  }
}

const IBlockKernels kKernels = {Run, Design, Mix, 4};

} // namespace

const IBlockKernels* Avx2Kernels()
{
  return &kKernels;
}
