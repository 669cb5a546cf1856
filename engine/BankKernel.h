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
// The kernel runs the groups in passes over a run of frames, in the order of their depth: a pass
// holds the S sections of its filters (S per filter: 2 or 4) in registers for the whole run and
// writes what the next depth takes, one vector per frame. Inside a pass the sections are skewed:
// at step t section k works on frame t − k, so the S sections of a step depend only on the step
// before and run side by side. An AVX-512 pass takes the groups of a depth together where they fill
// a vector (B, C, D) and A and E on their own; an AVX2 pass takes one group.

// [audio-thread] Every kernel entry: no allocation, no system calls, engine lock held.

#include <cstdint>

// For the kernel files' helpers: a call left standing in a loop of a few vector operations costs
// more than the operations.
#define TALVO_KERNEL_INLINE inline __attribute__((always_inline))

constexpr int kKernelLanes = 32;
constexpr int kKernelMaxSections = 4; // kSlope48dBOct: four sections per filter
constexpr int kKernelMaxPairs = kKernelMaxSections / 2;
constexpr int kKernelSubBlock = 256;                 // frames of a sub-block with a steady design
constexpr int kKernelGlideBlock = 16;                // frames of a sub-block with per-frame designs
constexpr int kKernelBandValues = 12;                // per frame: DL, DR, E (A4's LP and HP before their sum)
constexpr int kKernelGlideSlots = kKernelGlideBlock; // one design per frame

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

// State of sections 0..3 of the 32 lane filters, as IBiquad keeps it: x1[k][lane] and x2 are the
// last two inputs of section k (offset added), y1 and y2 its last two outputs. A run with S sections
// leaves sections S..3 as they are. The pass arrays carry what one depth gives the next within a run.
struct alignas(64) IKernelState
{
  double x1[kKernelMaxSections][kKernelLanes];
  double x2[kKernelMaxSections][kKernelLanes];
  double y1[kKernelMaxSections][kKernelLanes];
  double y2[kKernelMaxSections][kKernelLanes];
  double passA[kKernelSubBlock][4]; // S1's outputs
  double passB[kKernelSubBlock][8]; // A1 and A2 of both banks
  double passC[kKernelSubBlock][8]; // A3 and S2 of both banks
};

// Coefficients per section pair of the 32 lane filters: v[pair][coefficient][lane]. Both sections
// of a pair have the same design (the same Q), which the engine checks before it runs a kernel.
struct alignas(64) IKernelCoeffs
{
  double v[kKernelMaxPairs][kNumKernelCoeffs][kKernelLanes];
};

// The coefficients of one frame of a gliding run, per section pair (both sections of a pair share a
// Q, so a design gives them the same values). The two banks share a design, so a group holds four
// lanes for both. b2 is not kept: every low- or high-pass design gives it b0's value.
constexpr int kNumGlideCoeffs = kNumKernelCoeffs - 1;

// Where a slot keeps coefficient i (EKernelCoeff).
constexpr int GlideCoeff(int i)
{
  return i == kCoB2 ? kCoB0 : i < kCoB2 ? i : i - 1;
}

struct alignas(64) IGlideSlot
{
  double ae[kKernelMaxPairs][kNumGlideCoeffs][8]; // A in 0..3, E in 4..7
  double bc[kKernelMaxPairs][kNumGlideCoeffs][8]; // B in 0..3, C in 4..7
  double d[kKernelMaxPairs][kNumGlideCoeffs][4];
};

// One run of the kernel over nFrames frames (1 to kKernelSubBlock) with nSections (2 or 4) per
// filter: the state is read, carried through every frame and left for the next run.
struct IKernelJob
{
  int nFrames = 0;
  int nSections = 0;
  IKernelState* state = nullptr;
  const IKernelCoeffs* coeffs = nullptr; // a steady design; or
  const IGlideSlot* slots = nullptr;     // the design of each frame (nFrames <= kKernelGlideBlock)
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

// The vector mix of a run of frames whose choices are the same: processing mode (kProcessingStereo to
// kProcessingSideDiff) or settled bypass, monitor mode and placement, bypass crossfade, swap and volume gain.
// The band outputs are weighted, summed and crossfaded as the reference does it, frame for frame.
struct IMixJob
{
  int nFrames = 0;
  bool bypassed = false; // settled bypass: the dry pair, monitored, dimmed and scaled
  int mode = 0;
  int monitorMode = 0;
  int placement = 0;
  bool transit = false; // the bypass crossfade (sb) applies
  bool swap = false;
  double gain = 0.0;
  const double (*bands)[kKernelBandValues] = nullptr;
  const double* g[5] = {};
  const double* su = nullptr;
  const double* sb = nullptr;
  const double* dim = nullptr;
  const double* xL = nullptr;
  const double* xR = nullptr;
  double* outL = nullptr;
  double* outR = nullptr; // null when the layout has one output
};

// The vector mix of a run of kProcessingMultiChannel frames with the same routing, monitor
// mode and placement, bypass crossfade and volume gain: each band onto its output pair, the dry pair
// back on the first pair during the crossfade, the monitor function on every pair.
struct IMultiMixJob
{
  int nFrames = 0;
  int route[5] = {};
  int monitorMode = 0;
  int placement = 0;
  bool transit = false;
  double gain = 0.0;
  const double (*bands)[kKernelBandValues] = nullptr;
  const double* g[5] = {};
  const double* sb = nullptr;
  const double* dim = nullptr;
  const double* xL = nullptr;
  const double* xR = nullptr;
  double* out[10] = {}; // null for the outputs not written
};

// A run of light frames: the inputs, with the side-chain factor at rest (the four input samples
// made finite, a one-channel layout's pair averaged, the pair the side-chain switch picks, the bank
// inputs: mid and side in the mid/side modes), and the values that rest over the run repeated.
struct ILightJob
{
  static constexpr int kMaxRepeats = 7;
  int nFrames = 0;
  const double* mainL = nullptr;
  const double* mainR = nullptr;
  const double* sideL = nullptr;
  const double* sideR = nullptr;
  bool twoChannel = true;
  bool sideChain = false; // the side-chain pair is monitored
  bool midSide = false;
  double* xL = nullptr;
  double* xR = nullptr;
  double (*bankIn)[4] = nullptr;
  int nRepeats = 0;
  double* repeat[kMaxRepeats] = {}; // each filled with its value for the run's frames
  double repeatValue[kMaxRepeats] = {};
};

// The entries of one instruction set.
struct IBlockKernels
{
  void (*run)(const IKernelJob& job);
  // Writes the design of frame (0..kKernelGlideBlock − 1) into its slot.
  void (*design)(const IKernelDesign& d, IGlideSlot* slots, int frame, int nSections);
  void (*mix)(const IMixJob& job);
  void (*mixMulti)(const IMultiMixJob& job);
  void (*light)(const ILightJob& job);
};

// The kernels compiled for each instruction set; null where the build has none.
const IBlockKernels* Avx2Kernels();
const IBlockKernels* Avx512Kernels();

// The depth of each group in the table above, in units of S.
constexpr int KernelGroupDepth(int group)
{
  return group == kGroupA ? 0 : group == kGroupE ? 3 : group < kGroupCL ? 1 : group < kGroupDL ? 2 : 3;
}
