// The block kernels for AVX2 (compiled with -mavx2; reached only through Avx2Kernels() on a
// machine that runs it). Everything but that entry has internal linkage, and nothing here includes
// a header with inline functions that other files use, so no AVX2 copy of a shared function can
// end up in the program.
//
// The bank passes, one lane group each: A, BL, BR, CL, CR, DL, DR, E. Every value is computed with
// IBiquad::Process's operations in its order, operands in their places (the build never fuses a
// multiply and an add).

#include "engine/BankKernel.h"

#include <immintrin.h>

#include "engine/BankKernelMix.h"
#include "engine/BankKernelPasses.h"

namespace
{

TALVO_KERNEL_INLINE __m256d Negate(__m256d v)
{
  return _mm256_xor_pd(v, _mm256_set1_pd(-0.0));
}

// [v1, v1, v3, v3]
TALVO_KERNEL_INLINE __m256d Odd(__m256d v)
{
  return _mm256_permute_pd(v, 0xF);
}

TALVO_KERNEL_INLINE void Transpose4(const double* r0, const double* r1, const double* r2, const double* r3,
                                    __m256d* cols)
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
  static V LoadAligned(const double* p) { return _mm256_load_pd(p); }
  static void StoreAligned(double* p, V v) { _mm256_store_pd(p, v); }
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static V Load(const double* p, Mask m) { return _mm256_maskload_pd(p, m); }
  static void Store(double* p, V v, Mask m) { _mm256_maskstore_pd(p, m, v); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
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

// A1 and A2 of one bank (kBank 0: L, 1: R): A1 takes S1.LP, A2 takes S1.HP.
template <int kBank> struct IGroupB
{
  using IVec = IVec256;
  static constexpr int kLane = kBank == 0 ? kGroupBL : kGroupBR;
  static TALVO_KERNEL_INLINE __m256d In(const IKernelJob&, const IKernelState& st, int f)
  {
    return _mm256_permute4x64_pd(_mm256_load_pd(st.passA[f]), kBank == 0 ? 0x50 : 0xFA);
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob&, IKernelState& st, int f, __m256d y)
  {
    _mm256_store_pd(st.passB[f] + 4 * kBank, y);
  }
  static TALVO_KERNEL_INLINE __m256d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm256_load_pd(s.bc[p][i]);
  }
};

// A3 and S2 of one bank take the all-pass sums LP + HP of A1 and A2.
template <int kBank> struct IGroupC
{
  using IVec = IVec256;
  static constexpr int kLane = kBank == 0 ? kGroupCL : kGroupCR;
  static TALVO_KERNEL_INLINE __m256d In(const IKernelJob&, const IKernelState& st, int f)
  {
    const __m256d b = _mm256_load_pd(st.passB[f] + 4 * kBank);
    return _mm256_add_pd(_mm256_movedup_pd(b), Odd(b));
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob&, IKernelState& st, int f, __m256d y)
  {
    _mm256_store_pd(st.passC[f] + 4 * kBank, y);
  }
  static TALVO_KERNEL_INLINE __m256d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm256_load_pd(s.bc[p][i] + 4);
  }
};

// S0 and S3 of one bank: S0 takes the all-pass sum of A3, S3 takes S2.HP; their outputs are four of
// the bank's bands.
template <int kBank> struct IGroupD
{
  using IVec = IVec256;
  static constexpr int kLane = kBank == 0 ? kGroupDL : kGroupDR;
  static TALVO_KERNEL_INLINE __m256d In(const IKernelJob&, const IKernelState& st, int f)
  {
    const __m256d c = _mm256_load_pd(st.passC[f] + 4 * kBank);
    const __m256d cHigh = Odd(c);
    return _mm256_blend_pd(_mm256_add_pd(_mm256_movedup_pd(c), cHigh), cHigh, 0xC);
  }
  static TALVO_KERNEL_INLINE void Out(const IKernelJob& job, IKernelState&, int f, __m256d y)
  {
    _mm256_storeu_pd(job.out[f] + 4 * kBank, y);
  }
  static TALVO_KERNEL_INLINE __m256d Glide(const IGlideSlot& s, int p, int i)
  {
    return _mm256_load_pd(s.d[p][i]);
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

template <int S, bool kGlide> void RunPasses(const IKernelJob& job)
{
  passes::Passes<S, kGlide, IGroupA, IGroupB<0>, IGroupB<1>, IGroupC<0>, IGroupC<1>, IGroupD<0>, IGroupD<1>,
                 IGroupE>(job);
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
// Gliding designs: BiquadPassPair for the four frequencies (lane j) of one Q at a time, then the
// coefficients moved into the groups' lanes.
//
// Of the six divisions by a0 four are made: b0 = (raw b1 / 2) / a0 is b1 / 2 exactly for the low
// pass, and −b1 / 2 for the high pass, because halving is exact and commutes with rounding for the
// values a design meets (1 ± c is 0 or at least 2^-53, a0 lies in (0, 2]: no quotient overflows or
// reaches the denormal range).

struct IPairDesign
{
  __m256d lpB0, lpB1, hpB0, hpB1, a1, a2;
};

// Lanes [LP(jA), HP(jA), LP(jB), HP(jB)] of a group whose two filters run at frequencies jA, jB;
// coefficient i goes to dst + GlideCoeff(i) · stride.
template <int jA, int jB> void Group(const IPairDesign& v, double* dst, int stride)
{
  constexpr int imm = jA | (jA << 2) | (jB << 4) | (jB << 6);
  const __m256d b0 =
      _mm256_blend_pd(_mm256_permute4x64_pd(v.lpB0, imm), _mm256_permute4x64_pd(v.hpB0, imm), 0xA);
  const __m256d b1 =
      _mm256_blend_pd(_mm256_permute4x64_pd(v.lpB1, imm), _mm256_permute4x64_pd(v.hpB1, imm), 0xA);
  _mm256_store_pd(dst + GlideCoeff(kCoB0) * stride, b0);
  _mm256_store_pd(dst + GlideCoeff(kCoB1) * stride, b1);
  _mm256_store_pd(dst + GlideCoeff(kCoA1) * stride, _mm256_permute4x64_pd(v.a1, imm));
  _mm256_store_pd(dst + GlideCoeff(kCoA2) * stride, _mm256_permute4x64_pd(v.a2, imm));
}

void Design(const IKernelDesign& d, IGlideSlot* slots, int frame, int)
{
  const __m256d s = _mm256_loadu_pd(d.s);
  const __m256d c = _mm256_loadu_pd(d.c);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  IGlideSlot& slot = slots[frame];
  for (int p = 0; p < d.nPairs; ++p)
  {
    const __m256d q = _mm256_set1_pd(d.q[p]);
    const __m256d alpha = _mm256_div_pd(s, _mm256_mul_pd(two, q));
    const __m256d a0 = _mm256_add_pd(one, alpha);
    const __m256d a1Raw = _mm256_mul_pd(_mm256_set1_pd(-2.0), c);
    const __m256d a2Raw = _mm256_sub_pd(one, alpha);
    const __m256d lpB1Raw = _mm256_sub_pd(one, c);
    const __m256d hpB1Raw = Negate(_mm256_add_pd(one, c));
    // An a0 of 0 or NaN leaves a0 = 1 and every other coefficient 0.
    const __m256d valid =
        _mm256_and_pd(_mm256_cmp_pd(a0, _mm256_setzero_pd(), _CMP_NEQ_UQ), _mm256_cmp_pd(a0, a0, _CMP_EQ_OQ));
    IPairDesign v;
    v.a1 = _mm256_and_pd(valid, _mm256_div_pd(a1Raw, a0));
    v.a2 = _mm256_and_pd(valid, _mm256_div_pd(a2Raw, a0));
    v.lpB1 = _mm256_and_pd(valid, _mm256_div_pd(lpB1Raw, a0));
    v.hpB1 = _mm256_and_pd(valid, _mm256_div_pd(hpB1Raw, a0));
    v.lpB0 = _mm256_and_pd(valid, _mm256_mul_pd(v.lpB1, _mm256_set1_pd(0.5)));
    v.hpB0 = _mm256_and_pd(valid, _mm256_mul_pd(v.hpB1, _mm256_set1_pd(-0.5)));

    // A: S1 at f2; E: A4 at f4; B: A1 at f3, A2 at f1; C: A3 at f4, S2 at f3; D: S0 at f1, S3 at f4.
    Group<1, 1>(v, slot.ae[p][0], 8);
    Group<3, 3>(v, slot.ae[p][0] + 4, 8);
    Group<2, 0>(v, slot.bc[p][0], 8);
    Group<3, 2>(v, slot.bc[p][0] + 4, 8);
    Group<0, 3>(v, slot.d[p][0], 4);
  }
}

// ---------------------------------------------------------------------------------------------------
// The mixes and the inputs, four frames per vector (BankKernelMix.h).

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
