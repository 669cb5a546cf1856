// The block kernels for AVX-512 (compiled with -mavx512f -mavx512vl; reached only through
// Avx512Kernels() on a machine that runs both). Everything but that entry has internal linkage, and
// nothing here includes a header with inline functions that other files use, so no AVX-512 copy of
// a shared function can end up in the program.
//
// The bank passes: A (four lanes), B, C, D (eight lanes each: a depth of both banks), E (four
// lanes), in that order. Every value is computed with IBiquad::Process's operations in its order,
// operands in their places (the build never fuses a multiply and an add).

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

inline __m512d Negate(__m512d v)
{
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MIN)));
}

inline __m256d Negate(__m256d v)
{
  return _mm256_xor_pd(v, _mm256_set1_pd(-0.0));
}

// Four lanes (the groups of one bank depth that do not fill eight).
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
  static V LoadAligned(const double* p) { return _mm256_load_pd(p); }
  static void StoreAligned(double* p, V v) { _mm256_store_pd(p, v); }
};

struct IVec512
{
  using V = __m512d;
  using Mask = __mmask8;
  static constexpr int kWidth = 8;

  static V Zero() { return _mm512_setzero_pd(); }
  static V Set1(double v) { return _mm512_set1_pd(v); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V Negate(V v) { return ::Negate(v); }
  // Lanes 0..n − 1 (all for n >= 8).
  static Mask FirstLanes(int n) { return static_cast<Mask>(n >= 8 ? 0xFF : (1u << n) - 1); }
  static V LoadAligned(const double* p) { return _mm512_load_pd(p); }
  static void StoreAligned(double* p, V v) { _mm512_store_pd(p, v); }
  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static V Load(const double* p, Mask m) { return _mm512_maskz_loadu_pd(m, p); }
  static void Store(double* p, V v, Mask m) { _mm512_mask_storeu_pd(p, m, v); }
  static void Store(double* p, V v) { _mm512_storeu_pd(p, v); }
  // v where it is finite, +0.0 where it is infinite or not a number (-0.0 stays).
  static V FiniteOrZero(V v)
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

void Run(const IKernelJob& job)
{
  const bool glide = job.slots != nullptr;
  if (job.nSections == 4)
    glide ? passes::Passes<4, true, IGroupA, IGroupB, IGroupC, IGroupD, IGroupE>(job)
          : passes::Passes<4, false, IGroupA, IGroupB, IGroupC, IGroupD, IGroupE>(job);
  else
    glide ? passes::Passes<2, true, IGroupA, IGroupB, IGroupC, IGroupD, IGroupE>(job)
          : passes::Passes<2, false, IGroupA, IGroupB, IGroupC, IGroupD, IGroupE>(job);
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
