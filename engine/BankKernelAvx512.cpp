// The block kernels for AVX-512 (compiled with -mavx512f; reached only through Avx512Kernels() on
// a machine that runs it). Everything but that entry has internal linkage, and nothing here
// includes a header with inline functions that other files use, so no AVX-512 copy of a shared
// function can end up in the program.
//
// Two lane groups per vector: AE (A in the low half, E in the high half), B (BL, BR), C, D. Every
// value is computed with IBiquad::Process's operations in its order, operands in their places (the
// build never fuses a multiply and an add).

#include "engine/BankKernel.h"

// GCC 12's AVX-512 header starts some intrinsics from a deliberately undefined vector, which its
// own uninitialised-use warnings then report at every call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#include <utility>

namespace
{

// The four vectors of the kernel and their depth (E, the high half of AE, lies at depth 3).
enum EVector
{
  kVecAE = 0,
  kVecB,
  kVecC,
  kVecD,
  kNumVectors
};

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

TALVO_KERNEL_INLINE __m512d Broadcast4(const double* p)
{
  return _mm512_broadcast_f64x4(_mm256_load_pd(p));
}

// Coefficient i of one vector and section at step n: the steady design of the section's pair, or
// the skewed slot of a gliding one.
template <bool kGlide, int kVec, int kSec> TALVO_KERNEL_INLINE __m512d Coeff(const IRun& job, int n, int i)
{
  constexpr int p = kSec >> 1;
  if constexpr (!kGlide)
  {
    return _mm512_load_pd(&job.coeffs->v[p][i][8 * kVec]);
  }
  else
  {
    const IGlideSlot& s = job.glide[n - kSec];
    if constexpr (kVec == kVecAE)
      return _mm512_load_pd(s.ae[p][i]);
    else if constexpr (kVec == kVecB)
      return Broadcast4(s.b[p][i]);
    else if constexpr (kVec == kVecC)
      return Broadcast4(s.c[p][i]);
    else
      return Broadcast4(s.d[p][i]);
  }
}

inline bool InRange(int frame, int n)
{
  return frame >= 0 && frame < n;
}

// Section kSec of vector kVec at step n: IBiquad::Process on eight lanes, x = in + offset;
// y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2 + offset, left to right. The frame lies c = depth·S +
// kSec behind the step (E, the high half of AE, lies 3S further back, which is the same slot).
// kFull: every section of every vector has a frame (the middle of the run); otherwise a section
// runs only where its frame lies in the run, AE by halves.
template <int S, bool kGlide, bool kFull, int kVec, int kSec>
TALVO_KERNEL_INLINE void SectionAt(const IRun& job, const IRing& ring, int n, const __m512d* in)
{
  constexpr int c = kVec * S + kSec;
  __mmask8 mask = 0xFF;
  if constexpr (!kFull)
  {
    if constexpr (kVec == kVecAE)
    {
      mask = static_cast<__mmask8>((InRange(n - kSec, job.nFrames) ? 0x0F : 0) |
                                   (InRange(n - 3 * S - kSec, job.nFrames) ? 0xF0 : 0));
      if (mask == 0)
        return;
    }
    else if (!InRange(n - c, job.nFrames))
    {
      return;
    }
  }
  constexpr int lane = 8 * kVec;
  IKernelSlotState* const cur = ring.p[c % 3];
  const IKernelSlotState* const back1 = ring.p[(c + 1) % 3];
  const IKernelSlotState* const back2 = ring.p[(c + 2) % 3];
  const __m512d off = _mm512_set1_pd(kKernelOffset);
  // Section k takes what section k − 1 gave for the same frame, one step before.
  const __m512d input = kSec == 0 ? in[kVec] : _mm512_load_pd(&cur->y[kSec - 1][lane]);
  const __m512d x = _mm512_add_pd(input, off);
  __m512d y = _mm512_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB0), x);
  y = _mm512_add_pd(
      y, _mm512_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB1), _mm512_load_pd(&back1->x[kSec][lane])));
  y = _mm512_add_pd(
      y, _mm512_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoB2), _mm512_load_pd(&back2->x[kSec][lane])));
  y = _mm512_sub_pd(
      y, _mm512_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoA1), _mm512_load_pd(&back1->y[kSec][lane])));
  y = _mm512_sub_pd(
      y, _mm512_mul_pd(Coeff<kGlide, kVec, kSec>(job, n, kCoA2), _mm512_load_pd(&back2->y[kSec][lane])));
  y = _mm512_add_pd(y, off);
  if (kFull || mask == 0xFF)
  {
    _mm512_store_pd(&cur->x[kSec][lane], x);
    _mm512_store_pd(&cur->y[kSec][lane], y);
  }
  else
  {
    _mm512_mask_store_pd(&cur->x[kSec][lane], mask, x);
    _mm512_mask_store_pd(&cur->y[kSec][lane], mask, y);
  }
}

template <int S, bool kGlide, bool kFull, int... kItems>
TALVO_KERNEL_INLINE void AllSections(const IRun& job, const IRing& ring, int n, const __m512d* in,
                                     std::integer_sequence<int, kItems...>)
{
  (SectionAt<S, kGlide, kFull, kItems / S, kItems % S>(job, ring, n, in), ...);
}

// One step of the wavefront.
template <int S, bool kGlide, bool kFull>
TALVO_KERNEL_INLINE void Step(const IRun& job, const IRing& ring, int n)
{
  // The inputs of every section 0: the last sections' outputs one step before (A: frame n − S,
  // B: n − 2S, C: n − 3S) and the bank inputs.
  const __m512d aeOut = _mm512_load_pd(&ring.p[S % 3]->y[S - 1][8 * kVecAE]);
  const __m512d bOut = _mm512_load_pd(&ring.p[(2 * S) % 3]->y[S - 1][8 * kVecB]);
  const __m512d cOut = _mm512_load_pd(&ring.p[0]->y[S - 1][8 * kVecC]);

  __m512d in[kNumVectors];
  // AE: the bank inputs below, S2.LP (lanes 2 and 6 of C) for A4 above.
  const int inFrame = n < job.nFrames ? n : job.nFrames - 1;
  in[kVecAE] = _mm512_insertf64x4(_mm512_permutexvar_pd(_mm512_set_epi64(6, 6, 2, 2, 0, 0, 0, 0), cOut),
                                  _mm256_loadu_pd(job.in[inFrame]), 0);
  // B: A1 takes S1.LP, A2 takes S1.HP.
  in[kVecB] = _mm512_permutexvar_pd(_mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0), aeOut);
  // C: the all-pass sums LP + HP of A1 and A2.
  in[kVecC] = _mm512_add_pd(_mm512_movedup_pd(bOut), _mm512_permute_pd(bOut, 0xFF));
  // D: S0 takes the all-pass sum of A3, S3 takes S2.HP.
  const __m512d cHigh = _mm512_permute_pd(cOut, 0xFF);
  in[kVecD] = _mm512_mask_blend_pd(0xCC, _mm512_add_pd(_mm512_movedup_pd(cOut), cHigh), cHigh);

  AllSections<S, kGlide, kFull>(job, ring, n, in, std::make_integer_sequence<int, kNumVectors * S>());

  // D and E have finished frame n − 4S + 1.
  const int done = n - 4 * S + 1;
  if (kFull || InRange(done, job.nFrames))
  {
    const IKernelSlotState* const slot = ring.p[(4 * S - 1) % 3];
    double* out = job.out[done];
    _mm512_storeu_pd(out, _mm512_load_pd(&slot->y[S - 1][8 * kVecD]));
    _mm256_storeu_pd(out + 8, _mm256_load_pd(&slot->y[S - 1][4]));
  }
}

template <int S, bool kGlide> void RunSections(const IKernelJob& kernelJob)
{
  IKernelState& state = *kernelJob.state;
  const IRun job = {state.slot,   kernelJob.coeffs, kernelJob.slots,
                    kernelJob.in, kernelJob.out,    kernelJob.nFrames};
  const int phase = state.phase[0];
  IRing ring = {{&state.slot[phase], &state.slot[(phase + 2) % 3], &state.slot[(phase + 1) % 3]}};
  const int fill = 4 * S - 1; // steps until every section has a frame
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
// Gliding designs: BiquadPassPair for the four frequencies and up to two Qs at once (lane 4p + j:
// pair p, frequency j), then the coefficients moved into the groups' lanes.

inline __m512d Negate(__m512d v)
{
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MIN)));
}

void Design(const IKernelDesign& d, IGlideSlot* slots, int frame, int nSections)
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
  const __m512d lpB0Raw = _mm512_div_pd(lpB1Raw, two);
  const __m512d hpSum = _mm512_add_pd(one, c);
  const __m512d hpB0Raw = _mm512_div_pd(hpSum, two);
  const __m512d hpB1Raw = Negate(hpSum);

  // An a0 of 0 or NaN leaves a0 = 1 and every other coefficient 0.
  const __mmask8 valid = static_cast<__mmask8>(_mm512_cmp_pd_mask(a0, _mm512_setzero_pd(), _CMP_NEQ_UQ) &
                                               _mm512_cmp_pd_mask(a0, a0, _CMP_EQ_OQ));
  const __m512d a1 = _mm512_maskz_div_pd(valid, a1Raw, a0);
  const __m512d a2 = _mm512_maskz_div_pd(valid, a2Raw, a0);
  const __m512d lpB0 = _mm512_maskz_div_pd(valid, lpB0Raw, a0);
  const __m512d lpB1 = _mm512_maskz_div_pd(valid, lpB1Raw, a0);
  const __m512d hpB0 = _mm512_maskz_div_pd(valid, hpB0Raw, a0);
  const __m512d hpB1 = _mm512_maskz_div_pd(valid, hpB1Raw, a0);

  const int S = nSections;
  IGlideSlot& slotA = slots[frame];
  IGlideSlot& slotB = slots[frame + S];
  IGlideSlot& slotC = slots[frame + 2 * S];
  IGlideSlot& slotDE = slots[frame + 3 * S];
  for (int p = 0; p < d.nPairs; ++p)
  {
    const long long o = 4 * p;
    // Lane l of a group takes its filter's frequency j: LP lanes from the LP vectors (index o + j),
    // HP lanes from the HP vectors (8 + o + j). A: S1 at f2; E: A4 at f4; B: A1 at f3, A2 at f1;
    // C: A3 at f4, S2 at f3; D: S0 at f1, S3 at f4.
    const __m512i idxAE =
        _mm512_set_epi64(8 + o + 3, o + 3, 8 + o + 3, o + 3, 8 + o + 1, o + 1, 8 + o + 1, o + 1);
    const __m512i idxBC =
        _mm512_set_epi64(8 + o + 2, o + 2, 8 + o + 3, o + 3, 8 + o + 0, o + 0, 8 + o + 2, o + 2);
    const __m512i idxD =
        _mm512_set_epi64(8 + o + 3, o + 3, 8 + o + 0, o + 0, 8 + o + 3, o + 3, 8 + o + 0, o + 0);
    const __m512i idx[3] = {idxAE, idxBC, idxD};
    for (int g = 0; g < 3; ++g)
    {
      __m512d v[kNumKernelCoeffs];
      v[kCoB0] = _mm512_permutex2var_pd(lpB0, idx[g], hpB0);
      v[kCoB1] = _mm512_permutex2var_pd(lpB1, idx[g], hpB1);
      v[kCoB2] = v[kCoB0];
      v[kCoA1] = _mm512_permutexvar_pd(idx[g], a1); // index bit 3 is not read: LP and HP share a1, a2
      v[kCoA2] = _mm512_permutexvar_pd(idx[g], a2);
      for (int i = 0; i < kNumKernelCoeffs; ++i)
      {
        const __m256d lo = _mm512_castpd512_pd256(v[i]);
        const __m256d hi = _mm512_extractf64x4_pd(v[i], 1);
        if (g == 0)
        {
          _mm256_store_pd(slotA.ae[p][i], lo);
          _mm256_store_pd(slotDE.ae[p][i] + 4, hi);
        }
        else if (g == 1)
        {
          _mm256_store_pd(slotB.b[p][i], lo);
          _mm256_store_pd(slotC.c[p][i], hi);
        }
        else
        {
          _mm256_store_pd(slotDE.d[p][i], lo);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// The mix of processing modes 0..4, eight frames per vector.

struct IMonitored
{
  __m512d left, right;
};

// ApplyMonitor on eight frames of one mode and placement.
inline IMonitored Monitor(int monitorMode, int placement, __m512d l, __m512d r)
{
  const __m512d zero = _mm512_setzero_pd();
  const __m512d half = _mm512_set1_pd(0.5);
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
    const __m512d v = _mm512_mul_pd(_mm512_add_pd(r, l), half);
    if (placement == 2)
      return {v, zero};
    if (placement == 3)
      return {zero, v};
    return {v, v};
  }
  case 4: // side
  {
    const __m512d v = _mm512_mul_pd(_mm512_sub_pd(l, r), half);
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

inline __m512d Weighted(const __m512d* g, const __m512d* b)
{
  __m512d v = _mm512_mul_pd(g[0], b[0]);
  for (int i = 1; i < 5; ++i)
    v = _mm512_add_pd(v, _mm512_mul_pd(g[i], b[i]));
  return v;
}

inline __m512d Unweighted(const __m512d* b)
{
  __m512d v = b[0];
  for (int i = 1; i < 5; ++i)
    v = _mm512_add_pd(v, b[i]);
  return v;
}

inline __mmask8 Flags(const uint8_t* f)
{
  unsigned m = 0;
  for (int i = 0; i < 8; ++i)
    m |= (f[i] != 0 ? 1u : 0u) << i;
  return static_cast<__mmask8>(m);
}

// Eight frames' band outputs, from rows of 12 values to one vector per value.
void Transpose(const double (*rows)[kKernelBandValues], __m512d* cols)
{
  __m512d r[8];
  for (int i = 0; i < 8; ++i)
    r[i] = _mm512_loadu_pd(rows[i]);
  // 8 × 8 transpose of values 0..7.
  __m512d t[8];
  for (int i = 0; i < 8; i += 2)
  {
    t[i] = _mm512_unpacklo_pd(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_pd(r[i], r[i + 1]);
  }
  __m512d u[8];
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
  __m512d e[4];
  for (int i = 0; i < 4; ++i)
    e[i] = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(rows[i] + 8)),
                              _mm256_loadu_pd(rows[i + 4] + 8), 1);
  const __m512d el0 = _mm512_unpacklo_pd(e[0], e[1]); // f0v8 f1v8 f0v10 f1v10 | f4.. f5..
  const __m512d eh0 = _mm512_unpackhi_pd(e[0], e[1]);
  const __m512d el1 = _mm512_unpacklo_pd(e[2], e[3]);
  const __m512d eh1 = _mm512_unpackhi_pd(e[2], e[3]);
  // Frames in order 0 1 2 3 4 5 6 7 for value 8: (el0 lanes 0,1), (el1 lanes 0,1), (el0 4,5), (el1 4,5).
  const __m512i lo = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i hi = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
  cols[8] = _mm512_permutex2var_pd(el0, lo, el1);
  cols[9] = _mm512_permutex2var_pd(eh0, lo, eh1);
  cols[10] = _mm512_permutex2var_pd(el0, hi, el1);
  cols[11] = _mm512_permutex2var_pd(eh0, hi, eh1);
}

void Mix(const IMixJob& job)
{
  for (int f = 0; f + 8 <= job.nFrames; f += 8)
  {
    __m512d v[kKernelBandValues];
    Transpose(job.bands + f, v);
    // Bank L: LF LMF MF HMF HF = DL0 DL1 (E0 + E1) DL2 DL3; bank R: DR0 DR1 (E2 + E3) DR2 DR3.
    const __m512d bandL[5] = {v[0], v[1], _mm512_add_pd(v[8], v[9]), v[2], v[3]};
    const __m512d bandR[5] = {v[4], v[5], _mm512_add_pd(v[10], v[11]), v[6], v[7]};
    __m512d g[5];
    for (int b = 0; b < 5; ++b)
      g[b] = _mm512_loadu_pd(job.g[b] + f);
    const __m512d xL = _mm512_loadu_pd(job.xL + f);
    const __m512d xR = _mm512_loadu_pd(job.xR + f);

    __m512d yL, yR;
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
      const __m512d mid = Weighted(g, bandL);
      const __m512d side = Unweighted(bandR);
      yL = _mm512_add_pd(mid, side);
      yR = _mm512_sub_pd(mid, side);
      break;
    }
    case 4:
    {
      const __m512d mid = Unweighted(bandL);
      const __m512d side = Weighted(g, bandR);
      yL = _mm512_add_pd(mid, side);
      yR = _mm512_sub_pd(mid, side);
      break;
    }
    default:
      yL = Weighted(g, bandL);
      yR = Weighted(g, bandR);
      break;
    }

    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d su = _mm512_loadu_pd(job.su + f);
    const __m512d notSu = _mm512_sub_pd(one, su);
    yL = _mm512_add_pd(_mm512_mul_pd(notSu, yL), _mm512_mul_pd(su, xL));
    yR = _mm512_add_pd(_mm512_mul_pd(notSu, yR), _mm512_mul_pd(su, xR));
    const __mmask8 transit = Flags(job.transit + f);
    if (transit)
    {
      const __m512d sb = _mm512_loadu_pd(job.sb + f);
      const __m512d notSb = _mm512_sub_pd(one, sb);
      yL = _mm512_mask_blend_pd(transit, yL, _mm512_add_pd(_mm512_mul_pd(notSb, yL), _mm512_mul_pd(sb, xL)));
      yR = _mm512_mask_blend_pd(transit, yR, _mm512_add_pd(_mm512_mul_pd(notSb, yR), _mm512_mul_pd(sb, xR)));
    }

    IMonitored m = Monitor(job.monitorMode, job.placement, yL, yR);
    const __mmask8 swap = Flags(job.swap + f);
    if (swap)
    {
      const __m512d left = _mm512_mask_blend_pd(swap, m.left, m.right);
      m.right = _mm512_mask_blend_pd(swap, m.right, m.left);
      m.left = left;
    }
    const __m512d dim = _mm512_loadu_pd(job.dim + f);
    const __m512d gain = _mm512_loadu_pd(job.gain + f);
    _mm512_storeu_pd(job.outL + f, _mm512_mul_pd(_mm512_mul_pd(m.left, dim), gain));
    if (job.outR)
      _mm512_storeu_pd(job.outR + f, _mm512_mul_pd(_mm512_mul_pd(m.right, dim), gain));
  }
}

const IBlockKernels kKernels = {Run, Design, Mix, 8};

} // namespace

const IBlockKernels* Avx512Kernels()
{
  return &kKernels;
}
