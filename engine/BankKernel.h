#pragma once

// The block kernels' view of the two crossover banks and the entry points of the kernels built for
// each instruction set. This header holds only plain data and declarations: the vector files that
// include it are compiled for their instruction set, and no function of theirs but the entries
// below may be reached from code that runs on every machine.
//
// The lanes. With five bands each bank runs 16 of its 18 filters (not A0). Their 32 filters (both
// banks) sit in 32 lanes, four filters per group; every group lies at one depth of the bank's tree,
// fed by the group before it:
//
//   group  lanes    filters (L and R are the two banks)            fed by                 depth
//   A      0..3     S1.LP.L S1.HP.L S1.LP.R S1.HP.R                the bank inputs        0
//   E      4..7     A4.LP.L A4.HP.L A4.LP.R A4.HP.R                S2.LP                  3
//   BL     8..11    A1.LP   A1.HP   A2.LP   A2.HP    (L)           S1.LP, S1.HP           1
//   BR     12..15   the same in R
//   CL     16..19   A3.LP   A3.HP   S2.LP   S2.HP    (L)           A1 (LP + HP), A2       2
//   CR     20..23
//   DL     24..27   S0.LP   S0.HP   S3.LP   S3.HP    (L)           A3 (LP + HP), S2.HP    3
//   DR     28..31
//
// The kernel runs the wavefront: at step n, section k of a group at depth d works on frame
// n − d·S − k (S sections per filter), so every section of a step depends only on the step before
// and all 32 × S of them can run side by side. An AVX-512 vector holds two groups (AE, B, C, D), an
// AVX2 vector one.

#include <cstdint>

constexpr int kKernelLanes = 32;
constexpr int kKernelMaxSections = 4; // slope index 1: four sections per filter
constexpr int kKernelMaxPairs = kKernelMaxSections / 2;
constexpr int kKernelSubBlock = 64;   // frames of a sub-block with a steady design
constexpr int kKernelGlideBlock = 16; // frames of a sub-block with per-frame designs
constexpr int kKernelBandValues = 12; // per frame: DL, DR, E (A4's LP and HP before their sum)
constexpr int kKernelGlideSlots = kKernelGlideBlock + 3 * kKernelMaxSections;

// The denormal offset of IBiquad::Process (the same constant; a test compares them).
constexpr double kKernelOffset = 1e-24;

// Lane group offsets within the 32 lanes.
enum EKernelGroup
{
  kGroupA = 0,
  kGroupE = 4,
  kGroupBL = 8,
  kGroupBR = 12,
  kGroupCL = 16,
  kGroupCR = 20,
  kGroupDL = 24,
  kGroupDR = 28,
};

// Indices of the kernel's coefficients.
enum EKernelCoeff
{
  kCoB0 = 0,
  kCoB1,
  kCoB2,
  kCoA1,
  kCoA2,
  kNumKernelCoeffs
};

// State of sections 0..3 of the 32 lane filters as a ring of three frames: slot[r].x[k][lane] and
// .y[k][lane] are the input (offset added) and the output of section k for its frame f with
// (f + phase[k]) mod 3 = r, counting its next frame as 0. A section's x1, x2, y1, y2 are those of
// its last two frames, so it writes two values per frame and moves none. A run of n frames with S
// sections advances the phases of sections 0..S − 1 by n; they must be equal when it starts
// (AlignKernelPhases), the others stay as they are.
struct alignas(64) IKernelSlotState
{
  double x[kKernelMaxSections][kKernelLanes];
  double y[kKernelMaxSections][kKernelLanes];
  // Keeps the same value of the three slots from sharing an address modulo 4096: the processor
  // would take loads from one slot for dependent on stores to another.
  double pad[24];
};

struct alignas(64) IKernelState
{
  IKernelSlotState slot[3];
  int phase[kKernelMaxSections] = {}; // the slot of each section's next frame
};

// Coefficients per section pair of the 32 lane filters: v[pair][coefficient][lane]. Both sections
// of a pair have the same design (the same Q), which the engine checks before it runs a kernel.
struct alignas(64) IKernelCoeffs
{
  double v[kKernelMaxPairs][kNumKernelCoeffs][kKernelLanes];
};

// The coefficients of one step of a gliding sub-block, per section pair (both sections of a pair
// share a Q, so a design gives them the same values). The two banks share a design, so a group
// holds four lanes for both. Each part is skewed by its group's depth, so that every section k of
// step n reads slot n − k: slot s holds A of frame s, B of frame s − S, C of frame s − 2S, D and E
// of frame s − 3S.
struct alignas(64) IGlideSlot
{
  double ae[kKernelMaxPairs][kNumKernelCoeffs][8]; // A in 0..3, E in 4..7
  double b[kKernelMaxPairs][kNumKernelCoeffs][4];
  double c[kKernelMaxPairs][kNumKernelCoeffs][4];
  double d[kKernelMaxPairs][kNumKernelCoeffs][4];
};

// One run of the kernel over nFrames frames (1 to kKernelSubBlock) with nSections (2 or 4) per
// filter: the state is read, carried through every frame and left for the next run.
struct IKernelJob
{
  int nFrames = 0;
  int nSections = 0;
  IKernelState* state = nullptr;
  const IKernelCoeffs* coeffs = nullptr; // a steady design; or
  const IGlideSlot* slots = nullptr;     // per-frame designs (nFrames <= kKernelGlideBlock)
  const double (*in)[4] = nullptr;       // per frame: bank L input twice, bank R input twice
  double (*out)[kKernelBandValues] = nullptr;
};

// One design of a gliding frame for the kernel: the sine and cosine of w0 at each of the four
// (limited) crossover frequencies and the Q of each section pair that runs.
struct IKernelDesign
{
  double s[4];
  double c[4];
  double q[kKernelMaxPairs];
  int nPairs;
};

// The vector mix of up to kKernelSubBlock frames in one of the processing modes 0..4 with the
// monitor function of one mode and placement: the band outputs weighted, summed and crossfaded as
// the reference does it, frame for frame. Frames flagged in transit get the bypass crossfade,
// frames flagged swap exchange left and right.
struct IMixJob
{
  int nFrames = 0;
  int mode = 0;
  int monitorMode = 0;
  int placement = 0;
  const double (*bands)[kKernelBandValues] = nullptr;
  const double* g[5] = {};
  const double* su = nullptr;
  const double* sb = nullptr;
  const double* dim = nullptr;
  const double* gain = nullptr;
  const double* xL = nullptr;
  const double* xR = nullptr;
  const uint8_t* transit = nullptr;
  const uint8_t* swap = nullptr;
  double* outL = nullptr;
  double* outR = nullptr;
};

// The entries of one instruction set.
struct IBlockKernels
{
  void (*run)(const IKernelJob& job);
  // Writes the design of frame (0..kKernelGlideBlock − 1) into its skewed slots.
  void (*design)(const IKernelDesign& d, IGlideSlot* slots, int frame, int nSections);
  // Mixes the first nFrames − nFrames % mixWidth frames of the job.
  void (*mix)(const IMixJob& job);
  int mixWidth;
};

// The kernels compiled for each instruction set; null where the build has none.
const IBlockKernels* Avx2Kernels();
const IBlockKernels* Avx512Kernels();

// The depth of each group in the table above, in units of S.
constexpr int KernelGroupDepth(int group)
{
  return group == kGroupA ? 0 : group == kGroupE ? 3 : group < kGroupCL ? 1 : group < kGroupDL ? 2 : 3;
}
