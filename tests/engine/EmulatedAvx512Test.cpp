// The intrinsics the emulated AVX-512 kernels take from MissingIntrinsics.h instead of SIMD
// Everywhere, against the instruction set manual's definitions, lane by lane. Compiled with the
// emulated kernels (its <immintrin.h> is the emulation's).

#include <immintrin.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace
{

struct ILanes
{
  double v[8];
};

ILanes LanesOf(__m512d v)
{
  ILanes l;
  _mm512_storeu_pd(l.v, v);
  return l;
}

__m512d Ramp(double first)
{
  double v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = first + i;
  return _mm512_loadu_pd(v);
}

// Two pages, the second unreadable: values placed at the end of the first are followed by memory
// that a read or a write of one lane too many faults on.
struct IGuardedPage
{
  long size = sysconf(_SC_PAGESIZE);
  char* base =
      static_cast<char*>(mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  IGuardedPage() { EXPECT_EQ(mprotect(base + size, size, PROT_NONE), 0); }
  ~IGuardedPage() { munmap(base, 2 * size); }
  // The last n doubles before the guard.
  double* Last(int n) { return reinterpret_cast<double*>(base + size) - n; }
};

} // namespace

TEST(EmulatedAvx512, MovedupCopiesEachEvenLaneOverTheOddOneAfterIt)
{
  const ILanes r = LanesOf(_mm512_movedup_pd(Ramp(10.0)));
  const double expected[8] = {10, 10, 12, 12, 14, 14, 16, 16};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r.v[i], expected[i]) << "lane " << i;
}

TEST(EmulatedAvx512, PermutePicksWithinEachPairByOneBitPerLane)
{
  struct ICase
  {
    int imm;
    double expected[8];
  };
  const ICase cases[] = {
      {0x00, {0, 0, 2, 2, 4, 4, 6, 6}}, {0xFF, {1, 1, 3, 3, 5, 5, 7, 7}}, {0x55, {1, 0, 3, 2, 5, 4, 7, 6}},
      {0xAA, {0, 1, 2, 3, 4, 5, 6, 7}}, {0x0F, {1, 1, 3, 3, 4, 4, 6, 6}}, {0x96, {0, 1, 3, 2, 5, 4, 6, 7}},
  };
  const __m512d a = Ramp(0.0);
  for (const ICase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "imm8 0x" << std::hex << c.imm);
    ILanes r{};
    switch (c.imm) // the operand is an immediate: one call per constant
    {
    case 0x00:
      r = LanesOf(_mm512_permute_pd(a, 0x00));
      break;
    case 0xFF:
      r = LanesOf(_mm512_permute_pd(a, 0xFF));
      break;
    case 0x55:
      r = LanesOf(_mm512_permute_pd(a, 0x55));
      break;
    case 0xAA:
      r = LanesOf(_mm512_permute_pd(a, 0xAA));
      break;
    case 0x0F:
      r = LanesOf(_mm512_permute_pd(a, 0x0F));
      break;
    default:
      r = LanesOf(_mm512_permute_pd(a, 0x96));
      break;
    }
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(r.v[i], c.expected[i]) << "lane " << i;
  }
}

TEST(EmulatedAvx512, ShuffleF64x2MovesPairsOfLanes)
{
  // Result pairs 0, 1 from a (pairs imm[1:0], imm[3:2]), pairs 2, 3 from b (imm[5:4], imm[7:6]).
  const ILanes r = LanesOf(_mm512_shuffle_f64x2(Ramp(0.0), Ramp(10.0), 0x8D)); // 1, 3, 0, 2
  const double expected[8] = {2, 3, 6, 7, 10, 11, 14, 15};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r.v[i], expected[i]) << "lane " << i;
}

// The masked load reads the mask's lanes only (so at the end of a buffer it does not touch what
// lies past it) and gives +0.0 in the others; a NaN or -0.0 it reads comes through as it is.
TEST(EmulatedAvx512, MaskedLoadReadsOnlyTheMasksLanes)
{
  IGuardedPage page;
  for (int n = 0; n <= 8; ++n)
  {
    SCOPED_TRACE(testing::Message() << n << " lanes before the guard");
    double* p = page.Last(n);
    for (int i = 0; i < n; ++i)
      p[i] = i == 1 ? -0.0 : 100.0 + i;
    const ILanes r = LanesOf(_mm512_maskz_loadu_pd(static_cast<__mmask8>((1u << n) - 1), p));
    for (int i = 0; i < 8; ++i)
    {
      uint64_t got, want;
      const double expected = i >= n ? 0.0 : i == 1 ? -0.0 : 100.0 + i;
      std::memcpy(&got, &r.v[i], 8);
      std::memcpy(&want, &expected, 8);
      EXPECT_EQ(got, want) << "lane " << i;
    }
  }
  // A mask with gaps.
  double v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const ILanes r = LanesOf(_mm512_maskz_loadu_pd(0xA5, v)); // lanes 0, 2, 5, 7
  const double expected[8] = {1, 0, 3, 0, 0, 6, 0, 8};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r.v[i], expected[i]) << "lane " << i;
}

TEST(EmulatedAvx512, MaskedStoreWritesOnlyTheMasksLanes)
{
  IGuardedPage page;
  for (int n = 0; n <= 8; ++n)
  {
    SCOPED_TRACE(testing::Message() << n << " lanes before the guard");
    double* p = page.Last(n);
    for (int i = 0; i < n; ++i)
      p[i] = -1.0;
    _mm512_mask_storeu_pd(p, static_cast<__mmask8>((1u << n) - 1), Ramp(20.0));
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(p[i], 20.0 + i) << "lane " << i;
  }
  double v[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  _mm512_mask_storeu_pd(v, 0x5A, Ramp(0.0)); // lanes 1, 3, 4, 6
  const double expected[8] = {-1, 1, -1, 3, 4, -1, 6, -1};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(v[i], expected[i]) << "lane " << i;
}
