/*
 * Maps each of the 32 kernel lanes to the low- or high-pass filter of one split or all-pass pair
 * in the left or right crossover bank, through the table kLanes. Every bank-facing function looks
 * the 32 filters up once, then copies biquad state and coefficients between them and the kernel's
 * per-section, per-lane arrays. KernelCanRun checks that the kernels can stand in for the banks'
 * own processing. The finiteness probes fold the kernel state into one answer per bank. At the
 * end, the CPU and OS checks run once to choose which instruction-set kernels this machine runs.
 */
#include "engine/BankLanes.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// A kernel run matches the banks bit for bit only if the offset it adds to each input and output
// equals the one the biquads add.
static_assert(kKernelOffset == kDenormalOffset, "the kernels add the sections' own offset");
// The table has exactly 32 entries, and the state copies walk sections 0..3 of each lane.
static_assert(kKernelMaxSections == 4 && kKernelLanes == 32, "the lane table below");

namespace
{
enum ELaneBank : uint8_t
{
  kLeft,
  kRight
};
// S0..S3 index mSplit directly; A1..A4 index mAllPass at pair − kPairA1 + 1, so they reach
// mAllPass[1..4] and never mAllPass[0].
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

// One body serves the const and non-const overloads, because Bank is deduced with its constness.
// Example: lane 5 is {kLeft, kPairA4, true}, which gives bankL.mAllPass[4].mHighPass.
template <typename Bank> auto& LaneFilterOf(Bank& bankL, Bank& bankR, int lane)
{
  const ILane& l = kLanes[lane];
  Bank& bank = l.bank == kLeft ? bankL : bankR;
  auto& pair = l.pair <= kPairS3 ? bank.mSplit[l.pair] : bank.mAllPass[l.pair - kPairA1 + 1];
  return l.highPass ? pair.mHighPass : pair.mLowPass;
}

// Maps kernel coefficient index c to the biquad's mCoeffs index; a0 has no kernel slot.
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

namespace
{
// The filters of all 32 lanes, looked up once for a loop over lanes.
template <typename Bank, typename Filter>
void LaneFilters(Bank& bankL, Bank& bankR, Filter* (&filters)[kKernelLanes])
{
  // The table lookups happen here once, not again for every section in the callers' loops.
  for (int lane = 0; lane < kKernelLanes; ++lane)
    filters[lane] = &LaneFilterOf(bankL, bankR, lane);
}

// Copying through memcpy reads the bits without breaking aliasing rules, so callers can compare
// values by bit pattern rather than with ==.
inline uint64_t BitsOf(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
} // namespace

void LoadKernelState(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelState& state)
{
  const ILinkwitzRileyFilter* filters[kKernelLanes];
  LaneFilters(bankL, bankR, filters);
  // Section-major order writes each state array contiguously across lanes.
  for (int k = 0; k < kKernelMaxSections; ++k)
    for (int lane = 0; lane < kKernelLanes; ++lane)
    {
      const IBiquad& s = filters[lane]->mSections[k];
      state.x1[k][lane] = s.mX1;
      state.x2[k][lane] = s.mX2;
      state.y1[k][lane] = s.mY1;
      state.y2[k][lane] = s.mY2;
    }
}

void LoadKernelCoeffs(const ICrossoverBank& bankL, const ICrossoverBank& bankR, IKernelCoeffs& coeffs)
{
  const ILinkwitzRileyFilter* filters[kKernelLanes];
  LaneFilters(bankL, bankR, filters);
  // Only sections 0 and 2 are read, one per pair; KernelCanRun is what ensures that sections 1 and
  // 3 hold the same values.
  for (int p = 0; p < kKernelMaxPairs; ++p)
    for (int c = 0; c < kNumKernelCoeffs; ++c)
      for (int lane = 0; lane < kKernelLanes; ++lane)
        coeffs.v[p][c][lane] = filters[lane]->mSections[2 * p].mCoeffs[kBankCoeff[c]];
}

void StoreKernelState(const IKernelState& state, ICrossoverBank& bankL, ICrossoverBank& bankR)
{
  ILinkwitzRileyFilter* filters[kKernelLanes];
  LaneFilters(bankL, bankR, filters);
  for (int k = 0; k < kKernelMaxSections; ++k)
    for (int lane = 0; lane < kKernelLanes; ++lane)
    {
      IBiquad& s = filters[lane]->mSections[k];
      s.mX1 = state.x1[k][lane];
      s.mX2 = state.x2[k][lane];
      s.mY1 = state.y1[k][lane];
      s.mY2 = state.y2[k][lane];
    }
}

bool KernelCanRun(const ICrossoverBank& bankL, const ICrossoverBank& bankR)
{
  const ILinkwitzRileyFilter* filters[kKernelLanes];
  LaneFilters(bankL, bankR, filters);
  // Holds the XOR of every compared coefficient pair's bits, so it stays 0 only if all pairs match
  // exactly. This means +0 against −0 counts as a difference, while two NaNs with the same bits do
  // not.
  uint64_t differ = 0;
  // Set if any of a lane's four sections has a type that IBiquad::Process runs twice per sample,
  // which the kernels do not handle.
  bool twice = false;
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    const IBiquad* s = filters[lane]->mSections;
    for (int k = 0; k < kKernelMaxSections; ++k)
      twice = twice || s[k].mType == kBiquadLowPass2x || s[k].mType == kBiquadFirstOrderLowPass2x;
    // Compares section 1 with section 0 and section 3 with section 2, over the five coefficients
    // the kernels load.
    for (int k = 1; k < kKernelMaxSections; k += 2)
      for (int c = 0; c < kNumKernelCoeffs; ++c)
        differ |= BitsOf(s[k].mCoeffs[kBankCoeff[c]]) ^ BitsOf(s[k - 1].mCoeffs[kBankCoeff[c]]);
  }
  return !twice && differ == 0;
}

void KernelLanesFinite(const IKernelState& state, bool& finiteL, bool& finiteR)
{
  // x · 0 is ±0 for every finite x and NaN for ±Inf and NaN: a sum of them is 0 exactly when all
  // its values are finite. One sum per lane, taken lane by lane across the arrays (which the
  // compiler does in vectors), then the lanes of each bank.
  double probe[kKernelLanes] = {};
  for (int k = 0; k < kKernelMaxSections; ++k)
    for (int lane = 0; lane < kKernelLanes; ++lane)
      probe[lane] += (state.x1[k][lane] * 0.0 + state.x2[k][lane] * 0.0) +
                     (state.y1[k][lane] * 0.0 + state.y2[k][lane] * 0.0);
  // Both +0 and −0 compare equal to 0.0, while a NaN in any lane of a bank makes that bank's sum
  // NaN and the test false.
  double sum[2] = {};
  for (int lane = 0; lane < kKernelLanes; ++lane)
    sum[kLanes[lane].bank == kLeft ? 0 : 1] += probe[lane];
  finiteL = sum[0] == 0.0;
  finiteR = sum[1] == 0.0;
}

void KernelRunLanesFinite(const IKernelState& state, bool& finiteL, bool& finiteR)
{
  // Only y1 is probed; the header gives the reason this suffices when the state was finite before
  // the run.
  double probe[kKernelLanes] = {};
  for (int k = 0; k < kKernelMaxSections; ++k)
    for (int lane = 0; lane < kKernelLanes; ++lane)
      probe[lane] += state.y1[k][lane] * 0.0;
  double sum[2] = {};
  for (int lane = 0; lane < kKernelLanes; ++lane)
    sum[kLanes[lane].bank == kLeft ? 0 : 1] += probe[lane];
  finiteL = sum[0] == 0.0;
  finiteR = sum[1] == 0.0;
}

// Left and right groups of B, C and D receive the same glide values. The slot's bc holds B's four
// lanes followed by C's, and the eight-value copy at kGroupA also fills E, the four lanes that
// follow A in the table.
void GlideSlotsToCoeffs(const IGlideSlot* slots, int frame, int nSections, IKernelCoeffs& coeffs)
{
  const IGlideSlot& s = slots[frame];
  for (int p = 0; p < nSections / 2; ++p)
    for (int c = 0; c < kNumKernelCoeffs; ++c)
    {
      double* v = coeffs.v[p][c];
      const int g = GlideCoeff(c);
      std::memcpy(v + kGroupA, s.ae[p][g], 8 * sizeof(double)); // A and E
      std::memcpy(v + kGroupBL, s.bc[p][g], 4 * sizeof(double));
      std::memcpy(v + kGroupBR, s.bc[p][g], 4 * sizeof(double));
      std::memcpy(v + kGroupCL, s.bc[p][g] + 4, 4 * sizeof(double));
      std::memcpy(v + kGroupCR, s.bc[p][g] + 4, 4 * sizeof(double));
      std::memcpy(v + kGroupDL, s.d[p][g], 4 * sizeof(double));
      std::memcpy(v + kGroupDR, s.d[p][g], 4 * sizeof(double));
    }
}

// Reads slot frame − 1, so frame must be at least 1; only the first nSections / 2 pairs are
// copied.
void RepeatGlideDesign(IGlideSlot* slots, int frame, int nSections)
{
  IGlideSlot& to = slots[frame];
  const IGlideSlot& from = slots[frame - 1];
  for (int p = 0; p < nSections / 2; ++p)
  {
    std::memcpy(to.ae[p], from.ae[p], sizeof to.ae[p]);
    std::memcpy(to.bc[p], from.bc[p], sizeof to.bc[p]);
    std::memcpy(to.d[p], from.d[p], sizeof to.d[p]);
  }
}

// ---------------------------------------------------------------------------------------------------
// Instruction sets

#if TALVO_X86_KERNELS
namespace
{
// XGETBV with ECX 0 reads XCR0; Detect calls it only after CPUID reports OSXSAVE.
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
  // Leaf 1: ECX bit 27 is OSXSAVE and bit 28 is AVX.
  if (!__get_cpuid(1, &a, &b, &c, &d))
    return false;
  const bool osxsave = (c & (1u << 27)) != 0;
  const bool avx = (c & (1u << 28)) != 0;
  if (!osxsave || !avx)
    return false;
  const uint64_t xcr0 = EnabledStateComponents();
  if ((xcr0 & 0x6) != 0x6)
    return false;
  // Leaf 7, subleaf 0: EBX bit 5 is AVX2, bit 16 is AVX-512F and bit 31 is AVX-512VL.
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
    return false;
  const bool avx2 = (b & (1u << 5)) != 0;
  if (isa == kEngineAvx2)
    return avx2;
  // The kernels use AVX-512's foundation and its 256-bit forms (VL), which give four-lane passes
  // all 32 registers.
  const bool avx512f = (b & (1u << 16)) != 0;
  const bool avx512vl = (b & (1u << 31)) != 0;
  // AVX-512 also requires AVX2 and the full XCR0 mask, which includes the SSE and AVX bits already
  // checked.
  return avx2 && avx512f && avx512vl && (xcr0 & 0xE6) == 0xE6;
}

// Detection results for each instruction set; plain is always available.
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
  // Function-local static initialisation is thread-safe, so CPUID runs only on the first call and
  // later calls read the cached result.
  static const IIsaSupport support;
  return support;
}
} // namespace

bool EngineIsaAvailable(EEngineIsa isa)
{
  // The range check comes before indexing, so an out-of-range value gives false instead of reading
  // past the array.
  return isa >= 0 && isa < kNumEngineIsas && Support().available[isa];
}

const IBlockKernels* EngineKernels(EEngineIsa isa)
{
  if (!EngineIsaAvailable(isa))
    return nullptr;
  // kEnginePlain passes the availability check but falls to default and gets null, as the header
  // states.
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

// These stubs let callers link on other architectures; they never return kernels.
const IBlockKernels* Avx2Kernels()
{
  return nullptr;
}

const IBlockKernels* Avx512Kernels()
{
  return nullptr;
}
#endif

// Prefers the widest available set, falling back to the per-sample path.
EEngineIsa BestEngineIsa()
{
  if (EngineIsaAvailable(kEngineAvx512))
    return kEngineAvx512;
  if (EngineIsaAvailable(kEngineAvx2))
    return kEngineAvx2;
  return kEnginePlain;
}

// Any value without its own case, including an out-of-range one, is named "plain".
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
