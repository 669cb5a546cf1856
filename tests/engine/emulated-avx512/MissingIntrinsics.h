#pragma once

// What SIMD Everywhere 0.7.4 (Debian 12's libsimde-dev) lacks of the AVX-512 the kernels use, by
// the intrinsics' own names and with their exact semantics: the __mmask8 type, the native name of
// _mm512_shuffle_f64x2, and four intrinsics it does not have. Each is a move of lanes, written lane
// by lane as the instruction set's manual defines it. A masked load reads, and a masked store
// writes, only the lanes of its mask, as the instructions do (they do not fault on the others).
// EmulatedAvx512Test.cpp tests them.

#include <simde/x86/avx512.h>

#if !defined(SIMDE_X86_AVX512F_NATIVE)

typedef simde__mmask8 __mmask8;

#ifndef _mm512_shuffle_f64x2
#define _mm512_shuffle_f64x2(a, b, imm8) simde_mm512_shuffle_f64x2(a, b, imm8)
#endif

// Lane i of the mask's lanes from p[i]; 0.0 in the others.
static inline simde__m512d _mm512_maskz_loadu_pd(simde__mmask8 k, const void* p)
{
  simde__m512d_private r;
  for (int i = 0; i < 8; ++i)
    r.f64[i] = (k >> i) & 1 ? static_cast<const double*>(p)[i] : 0.0;
  return simde__m512d_from_private(r);
}

// p[i] = lane i, for the mask's lanes only.
static inline void _mm512_mask_storeu_pd(void* p, simde__mmask8 k, simde__m512d v)
{
  const simde__m512d_private a = simde__m512d_to_private(v);
  for (int i = 0; i < 8; ++i)
    if ((k >> i) & 1)
      static_cast<double*>(p)[i] = a.f64[i];
}

// Lanes 2j and 2j + 1 both take lane 2j.
static inline simde__m512d _mm512_movedup_pd(simde__m512d v)
{
  const simde__m512d_private a = simde__m512d_to_private(v);
  simde__m512d_private r;
  for (int i = 0; i < 8; ++i)
    r.f64[i] = a.f64[i & ~1];
  return simde__m512d_from_private(r);
}

// Within each pair of lanes (2j, 2j + 1), lane i takes the pair's lane that bit i of imm8 names.
static inline simde__m512d _mm512_permute_pd(simde__m512d v, int imm8)
{
  const simde__m512d_private a = simde__m512d_to_private(v);
  simde__m512d_private r;
  for (int i = 0; i < 8; ++i)
    r.f64[i] = a.f64[(i & ~1) + ((imm8 >> i) & 1)];
  return simde__m512d_from_private(r);
}

#endif
