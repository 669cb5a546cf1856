#pragma once

// <immintrin.h> for the AVX-512 kernels built once more for the tests, on a machine that may not
// run AVX-512: SIMD Everywhere's portable AVX-512 under the intrinsics' own names (its native
// aliases), so that engine/BankKernelAvx512.cpp compiles unchanged without -mavx512*. Only the
// emulated kernels' object library finds this file; the product never includes SIMD Everywhere.
//
// Every intrinsic the kernels use is a lane-wise IEEE operation (add, subtract, multiply, divide,
// compare) or a move of lanes (blend, permute, shuffle, masked load and store), each exactly
// defined, so the emulation gives the bits the processor gives. SIMD Everywhere's shortcuts that
// drop NaN or rounding rules stay off.

#define SIMDE_NO_FAST_MATH
#define SIMDE_NO_FAST_NANS
#define SIMDE_NO_FAST_ROUND_MODE
#define SIMDE_NO_FAST_EXCEPTIONS
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "MissingIntrinsics.h"
