#include "engine/BankLanes.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

static_assert(kKernelOffset == kDenormalOffset, "the kernels add the sections' own offset");
static_assert(kKernelMaxSections == 4 && kKernelLanes == 32, "the lane table below");

namespace
{
enum ELaneBank : uint8_t
{
  kLeft,
  kRight
};
enum ELanePair : uint8_t
{
  kPairS0,
  kPairS1,
  kPairS2,
  kPairS3,
  kPairA1,
  kPairA2,
  kPairA3,
  kPairA4
};

struct ILane
{
  ELaneBank bank;
  ELanePair pair;
  bool highPass;
};

// The lane table of BankKernel.h.
constexpr ILane kLanes[kKernelLanes] = {{kLeft, kPairS1, false},  {kLeft, kPairS1, true},
                                        {kRight, kPairS1, false}, {kRight, kPairS1, true}, // A
                                        {kLeft, kPairA4, false},  {kLeft, kPairA4, true},
                                        {kRight, kPairA4, false}, {kRight, kPairA4, true}, // E
                                        {kLeft, kPairA1, false},  {kLeft, kPairA1, true},
                                        {kLeft, kPairA2, false},  {kLeft, kPairA2, true}, // BL
                                        {kRight, kPairA1, false}, {kRight, kPairA1, true},
                                        {kRight, kPairA2, false}, {kRight, kPairA2, true}, // BR
                                        {kLeft, kPairA3, false},  {kLeft, kPairA3, true},
                                        {kLeft, kPairS2, false},  {kLeft, kPairS2, true}, // CL
                                        {kRight, kPairA3, false}, {kRight, kPairA3, true},
                                        {kRight, kPairS2, false}, {kRight, kPairS2, true}, // CR
                                        {kLeft, kPairS0, false},  {kLeft, kPairS0, true},
                                        {kLeft, kPairS3, false},  {kLeft, kPairS3, true}, // DL
                                        {kRight, kPairS0, false}, {kRight, kPairS0, true},
                                        {kRight, kPairS3, false}, {kRight, kPairS3, true}}; // DR

template <typename Bank> auto& LaneFilterOf(Bank& bankL, Bank& bankR, int lane)
{
  const ILane& l = kLanes[lane];
  Bank& bank = l.bank == kLeft ? bankL : bankR;
  auto& pair = l.pair <= kPairS3 ? bank.mSplit[l.pair] : bank.mAllPass[l.pair - kPairA1 + 1];
  return l.highPass ? pair.mHighPass : pair.mLowPass;
}

constexpr int kBankCoeff[kNumKernelCoeffs] = {kB0, kB1, kB2, kA1, kA2};
} // namespace

ILinkwitzRileyFilter& KernelLaneFilter(ICrossoverBank& bankL, ICrossoverBank& bankR, int lane)
{
  return LaneFilterOf(bankL, bankR, lane);
}

const ILinkwitzRileyFilter& KernelLaneFilter(const ICrossoverBank& bankL, const ICrossoverBank& bankR,
                                             int lane)
{
  return LaneFilterOf(bankL, bankR, lane);
}

void LoadKernelState(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelState& state)
{
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    const ILinkwitzRileyFilter& f = KernelLaneFilter(bankL, bankR, lane);
    for (int k = 0; k < kKernelMaxSections; ++k)
    {
      // The last frame before the next sits one slot before the phase, the one before that two.
      IKernelSlotState& last = state.slot[(state.phase[k] + 2) % 3];
      IKernelSlotState& before = state.slot[(state.phase[k] + 1) % 3];
      const IBiquad& s = f.mSections[k];
      last.x[k][lane] = s.mX1;
      last.y[k][lane] = s.mY1;
      before.x[k][lane] = s.mX2;
      before.y[k][lane] = s.mY2;
    }
  }
}

void LoadKernelCoeffs(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelCoeffs& coeffs)
{
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    const ILinkwitzRileyFilter& f = KernelLaneFilter(bankL, bankR, lane);
    for (int p = 0; p < kKernelMaxPairs; ++p)
      for (int c = 0; c < kNumKernelCoeffs; ++c)
        coeffs.v[p][c][lane] = f.mSections[2 * p].mCoeffs[kBankCoeff[c]];
  }
}

void StoreKernelState(const IKernelState& state, ICrossoverBank& bankL, ICrossoverBank& bankR)
{
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    ILinkwitzRileyFilter& f = KernelLaneFilter(bankL, bankR, lane);
    for (int k = 0; k < kKernelMaxSections; ++k)
    {
      const IKernelSlotState& last = state.slot[(state.phase[k] + 2) % 3];
      const IKernelSlotState& before = state.slot[(state.phase[k] + 1) % 3];
      IBiquad& s = f.mSections[k];
      s.mX1 = last.x[k][lane];
      s.mY1 = last.y[k][lane];
      s.mX2 = before.x[k][lane];
      s.mY2 = before.y[k][lane];
    }
  }
}

void AlignKernelPhases(IKernelState& state, int nSections)
{
  const int to = state.phase[0];
  for (int k = 1; k < nSections; ++k)
  {
    const int from = state.phase[k];
    if (from == to)
      continue;
    double x[2][kKernelLanes], y[2][kKernelLanes];
    for (int back = 1; back <= 2; ++back)
    {
      const IKernelSlotState& s = state.slot[(from + 3 - back) % 3];
      std::memcpy(x[back - 1], s.x[k], sizeof x[0]);
      std::memcpy(y[back - 1], s.y[k], sizeof y[0]);
    }
    for (int back = 1; back <= 2; ++back)
    {
      IKernelSlotState& s = state.slot[(to + 3 - back) % 3];
      std::memcpy(s.x[k], x[back - 1], sizeof x[0]);
      std::memcpy(s.y[k], y[back - 1], sizeof y[0]);
    }
    state.phase[k] = to;
  }
}

bool KernelCanRun(const ICrossoverBank& bankL, const ICrossoverBank& bankR)
{
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    const ILinkwitzRileyFilter& f = KernelLaneFilter(bankL, bankR, lane);
    for (int k = 0; k < kKernelMaxSections; ++k)
    {
      const IBiquad& s = f.mSections[k];
      if (s.mType == kBiquadLowPass2x || s.mType == kBiquadFirstOrderLowPass2x)
        return false;
      const IBiquad& first = f.mSections[k & ~1];
      for (int c = 0; c < kNumKernelCoeffs; ++c)
      {
        const double a = s.mCoeffs[kBankCoeff[c]], b = first.mCoeffs[kBankCoeff[c]];
        if (std::memcmp(&a, &b, sizeof a) != 0)
          return false;
      }
    }
  }
  return true;
}

void GlideSlotsToCoeffs(const IGlideSlot* slots, int frame, int nSections, IKernelCoeffs& coeffs)
{
  const int S = nSections;
  for (int p = 0; p < S / 2; ++p)
    for (int c = 0; c < kNumKernelCoeffs; ++c)
    {
      double* v = coeffs.v[p][c];
      std::memcpy(v + kGroupA, slots[frame].ae[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupE, slots[frame + 3 * S].ae[p][c] + 4, 4 * sizeof(double));
      std::memcpy(v + kGroupBL, slots[frame + S].b[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupBR, slots[frame + S].b[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupCL, slots[frame + 2 * S].c[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupCR, slots[frame + 2 * S].c[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupDL, slots[frame + 3 * S].d[p][c], 4 * sizeof(double));
      std::memcpy(v + kGroupDR, slots[frame + 3 * S].d[p][c], 4 * sizeof(double));
    }
}

void RepeatGlideDesign(IGlideSlot* slots, int frame, int nSections)
{
  const int S = nSections;
  const int m = frame;
  for (int p = 0; p < S / 2; ++p)
    for (int c = 0; c < kNumKernelCoeffs; ++c)
    {
      std::memcpy(slots[m].ae[p][c], slots[m - 1].ae[p][c], 4 * sizeof(double));
      std::memcpy(slots[m + 3 * S].ae[p][c] + 4, slots[m + 3 * S - 1].ae[p][c] + 4, 4 * sizeof(double));
      std::memcpy(slots[m + S].b[p][c], slots[m + S - 1].b[p][c], 4 * sizeof(double));
      std::memcpy(slots[m + 2 * S].c[p][c], slots[m + 2 * S - 1].c[p][c], 4 * sizeof(double));
      std::memcpy(slots[m + 3 * S].d[p][c], slots[m + 3 * S - 1].d[p][c], 4 * sizeof(double));
    }
}

// ---------------------------------------------------------------------------------------------------
// Instruction sets

#if TALVO_X86_KERNELS
namespace
{
uint64_t EnabledStateComponents()
{
  uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

// What the processor offers and the operating system saves across switches: AVX needs the SSE and
// AVX register state enabled (XCR0 bits 1, 2), AVX-512 the opmask and both upper ZMM parts
// (bits 5, 6, 7) as well.
bool Detect(EEngineIsa isa)
{
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d))
    return false;
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osxsave || !avx)
    return false;
  const uint64_t xcr0 = EnabledStateComponents();
  if ((xcr0 & 0x6) != 0x6)
    return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
    return false;
  const bool avx2 = (b & (1u << 5)) != 0;
  if (isa == kEngineAvx2)
    return avx2;
  const bool avx512f = (b & (1u << 16)) != 0;
  return avx2 && avx512f && (xcr0 & 0xE6) == 0xE6;
}

struct IIsaSupport
{
  bool available[kNumEngineIsas];
  IIsaSupport()
  {
    available[kEnginePlain] = true;
    available[kEngineAvx2] = Detect(kEngineAvx2);
    available[kEngineAvx512] = Detect(kEngineAvx512);
  }
};

const IIsaSupport& Support()
{
  static const IIsaSupport support;
  return support;
}
} // namespace

bool EngineIsaAvailable(EEngineIsa isa)
{
  return isa >= 0 && isa < kNumEngineIsas && Support().available[isa];
}

const IBlockKernels* EngineKernels(EEngineIsa isa)
{
  if (!EngineIsaAvailable(isa))
    return nullptr;
  switch (isa)
  {
  case kEngineAvx2:
    return Avx2Kernels();
  case kEngineAvx512:
    return Avx512Kernels();
  default:
    return nullptr;
  }
}
#else
// Only the per-sample reference on this architecture.
bool EngineIsaAvailable(EEngineIsa isa)
{
  return isa == kEnginePlain;
}

const IBlockKernels* EngineKernels(EEngineIsa)
{
  return nullptr;
}

const IBlockKernels* Avx2Kernels()
{
  return nullptr;
}

const IBlockKernels* Avx512Kernels()
{
  return nullptr;
}
#endif

EEngineIsa BestEngineIsa()
{
  if (EngineIsaAvailable(kEngineAvx512))
    return kEngineAvx512;
  if (EngineIsaAvailable(kEngineAvx2))
    return kEngineAvx2;
  return kEnginePlain;
}

const char* EngineIsaName(EEngineIsa isa)
{
  switch (isa)
  {
  case kEngineAvx2:
    return "avx2";
  case kEngineAvx512:
    return "avx512";
  default:
    return "plain";
  }
}
