#pragma once

#include "engine/CrossoverBank.h"
#include "engine/ParamValues.h"
#include "engine/Smoothers.h"

#include <atomic>
#include <cstdint>
#include <memory>

constexpr int kNumXOvers = 4;
// The crossover frequencies a new instance starts with, in Hz.
constexpr double kDefaultXOverFreq[kNumXOvers] = {200.0, 700.0, 2500.0, 8000.0};
// Outputs 10 and above are never written, however many the host connects.
constexpr int kMaxEngineOutputs = 10;
constexpr int kNumOutputPairs = kMaxEngineOutputs / 2;

// The instruction sets the block path has kernels for. kEnginePlain has none: every block runs
// through the per-sample reference.
enum EEngineIsa
{
  kEnginePlain = 0,
  kEngineAvx2,
  kEngineAvx512,
  kNumEngineIsas
};

// [any-thread] Whether this processor and its operating system run an instruction set (AVX-512 only
// where both enable it), found out once; kEnginePlain always.
bool EngineIsaAvailable(EEngineIsa isa);
// [any-thread] The fastest instruction set available.
EEngineIsa BestEngineIsa();
// [any-thread] "plain", "avx2", "avx512".
const char* EngineIsaName(EEngineIsa isa);

// One parameter copy: a single atomic value, written with one store and read by the engine every
// frame. Every store also counts one change on its engine's change counter, after the value (a
// release increment), so that the engine learns from one load of the counter whether any copy may
// have changed since it last read them all. Reads see the value alone; a const std::atomic view is
// there for code that only reads.
template <typename T> class IParamCopy
{
public:
  IParamCopy(T value, std::atomic<uint64_t>& changes) noexcept : mValue(value), mChanges(&changes) {}
  IParamCopy(const IParamCopy&) = delete;
  IParamCopy& operator=(const IParamCopy&) = delete;

  // [any-thread]
  T load(std::memory_order order = std::memory_order_seq_cst) const noexcept { return mValue.load(order); }
  operator T() const noexcept { return load(); }
  operator const std::atomic<T>&() const noexcept { return mValue; }

  // [any-thread] The store, then the change count.
  void store(T value, std::memory_order order = std::memory_order_seq_cst) noexcept
  {
    mValue.store(value, order);
    mChanges->fetch_add(1, std::memory_order_release);
  }
  T operator=(T value) noexcept
  {
    store(value);
    return value;
  }

private:
  std::atomic<T> mValue;
  std::atomic<uint64_t>* mChanges;
};

// The values the engine reads afresh for each frame: the parameter copies and the host's bypass,
// as one frame saw them. The block path reads them all at once per frame; the per-sample reference
// reads each where it needs it. mEnableSideChain is read once per block, at its start.
struct IEngineFrameParams
{
  int mMonitorSideChain = 0;
  double mBandGain[kNumBands] = {1.0, 1.0, 1.0, 1.0, 1.0};
  int mFilterSlope = kSlope24dBOct;
  double mXOverFreq[kNumXOvers] = {kDefaultXOverFreq[0], kDefaultXOverFreq[1], kDefaultXOverFreq[2],
                                   kDefaultXOverFreq[3]};
  int mByPass = 0;
  bool mHostBypassed = false;
  int mProcessingMode = kProcessingStereo;
  int mMonitorMode = kMonitorStereo;
  int mMonitorPlacement = kPlacementOff;
  int mSwapLeftRight = 0;
  double mOutputVolume = 0.0;
  int mCHRoute[kNumBands] = {};
  int mEnableSideChain = 0;
};

// What a block's caller knows of the host side: connected channels, the side-chain input offset
// of the Audio Unit layout (1 when its output list holds two channels) and whether the crossovers
// jump instead of gliding (the caller then redesigns the banks itself on every crossover change:
// the crossover smoothers stay put and the banks keep their design).
struct IEngineBlockInfo
{
  int nInputsConnected = 2;
  int nOutputsConnected = 2;
  int sideChainOffset = 0;
  bool crossoversJump = false;
};

struct IBlockWork;
struct ILaneState;

// The audio engine of one plug-in instance: the parameter copies it reads, its state (caches,
// banks, smoothers, dim ramp) and its per-block entry, with two schedulings of the same
// arithmetic: the per-sample reference, one frame after the other, and the block path, which runs
// a sub-block's control values first, then both banks in vector lanes (a wavefront across the
// cascaded sections), then the mix. The block path gives the reference's every output and state bit
// for bit; it is used where this processor has its kernels, the reference everywhere else.
// Between blocks the block path keeps the banks' state in its lanes (LaneState.h): the bank objects
// are brought up to date when something reads or changes them, through the calls below.
//
// Threads. The parameter copies are single atomic values, written at any time with one store (and
// a count of the change) and read by the engine every frame, so a change takes effect at the next
// frame, also inside a block. Everything else is guarded by the owner's engine lock:
// ProcessEngineBlock and set-up run under it.
class IEngine
{
public:
  // [host-thread: open] Allocates the block path's work area (the only allocation).
  IEngine();
  virtual ~IEngine();
  IEngine(const IEngine&) = delete;
  IEngine& operator=(const IEngine&) = delete;

  // Counts the stores to the copies below, each one after its value: a reader that finds the count
  // it saw when it last read the copies may keep the values it read then.
  std::atomic<uint64_t> mCopyChanges{0};

  // Copies of the parameter values the engine reads (integers truncated toward zero; dB and Hz as
  // they are). [any-thread] written; the audio thread reads them.
  IParamCopy<int> mByPass{0, mCopyChanges};
  IParamCopy<double> mOutputVolume{0.0, mCopyChanges};
  IParamCopy<int> mProcessingMode{kProcessingStereo, mCopyChanges};
  IParamCopy<int> mFilterSlope{kSlope24dBOct, mCopyChanges};
  IParamCopy<int> mMonitorMode{kMonitorStereo, mCopyChanges};
  IParamCopy<int> mMonitorPlacement{kPlacementOff, mCopyChanges};
  IParamCopy<int> mSwapLeftRight{0, mCopyChanges};
  IParamCopy<double> mXOverFreq[kNumXOvers] = {{kDefaultXOverFreq[0], mCopyChanges},
                                               {kDefaultXOverFreq[1], mCopyChanges},
                                               {kDefaultXOverFreq[2], mCopyChanges},
                                               {kDefaultXOverFreq[3], mCopyChanges}};
  IParamCopy<int> mCHRoute[kNumBands] = {
      {0, mCopyChanges}, {0, mCopyChanges}, {0, mCopyChanges}, {0, mCopyChanges}, {0, mCopyChanges}};
  IParamCopy<int> mEnableSideChain{0, mCopyChanges};
  IParamCopy<int> mMonitorSideChain{0, mCopyChanges};
  // Target gain per band, 1.0 or 0.0, in EBand order; the engine smooths them.
  IParamCopy<double> mBandGain[kNumBands] = {{1.0, mCopyChanges},
                                             {1.0, mCopyChanges},
                                             {1.0, mCopyChanges},
                                             {1.0, mCopyChanges},
                                             {1.0, mCopyChanges}};
  // The host's bypass for an engine without a host; an owner with one answers IsHostBypassed
  // (which is read every frame, apart from the change count).
  IParamCopy<bool> mHostBypassed{false, mCopyChanges};

  // Engine state, guarded by the engine lock. The banks are private: between blocks the block path
  // keeps their lane sections in its own form, and BankL(), BankR() bring them up to date.
  double mSampleRateCache = 0.0;
  int mBlockSizeCache = 0;
  ILinearRamp mDimRamp;
  IOnePoleSmoother mBandGainSmoother[kNumBands];
  IOnePoleSmoother mAllBandsOpenSmoother;
  IOnePoleSmoother mBypassSmoother;
  IOnePoleSmoother mSideChainMonitorSmoother;
  ISnapSmoother mXOverSmoother[kNumXOvers];

  // [audio-thread] Read every frame: whether the host has switched its own bypass on.
  virtual bool IsHostBypassed() const noexcept { return mHostBypassed.load(std::memory_order_relaxed); }

  // [host-thread: open] Construction only: set-up for mSampleRateCache: clears and designs the banks from the
  // copies, sets up the dim ramp, zeroes the smoothers and loads the crossover smoothers.
  void SetUpEngine();
  // [host-thread: reset] Engine lock held: new designs (the banks keep their state) and smoother coefficients
  // for mSampleRateCache; a glide in progress ends at the parameter values.
  void RetuneEngine();
  // [caller-thread] Engine lock held (the parameter handler's or a reset's): both banks designed from the
  // slope and crossover copies, at once.
  void RedesignEngineBanks();

  // [any-thread] Engine lock held: the banks as the engine computed them, the block path's lanes written back
  // first (the lanes go on from there).
  const ICrossoverBank& BankL() noexcept;
  const ICrossoverBank& BankR() noexcept;
  // [any-thread] Engine lock held: the banks to change in place. The block path lets go of its lanes, so the
  // next block takes the banks as they are then.
  ICrossoverBank& ChangeBankL() noexcept;
  ICrossoverBank& ChangeBankR() noexcept;
  // [any-thread] Engine lock held: the bank objects brought up to date with the lanes.
  void SyncBanks() noexcept;

  // [audio-thread] Engine lock held: one block (nFrames <= 0 runs no frame). The block path where
  // it is selected and the banks' design is one its kernels run, the reference otherwise.
  // No allocation, no system calls.
  void ProcessEngineBlock(double** inputs, double** outputs, int nFrames,
                          const IEngineBlockInfo& info) noexcept;
  // [audio-thread] Engine lock held: the same block through the per-sample reference.
  void ProcessReferenceBlock(double** inputs, double** outputs, int nFrames,
                             const IEngineBlockInfo& info) noexcept;

  // [any-thread] Engine lock held: the block path's instruction set. Returns false, changing nothing, for one
  // this machine lacks. Starts at BestEngineIsa().
  bool SelectEngineIsa(EEngineIsa isa);
  // [any-thread] Engine lock held.
  EEngineIsa SelectedEngineIsa() const { return mIsa; }

  // [any-thread] Test hooks, engine lock held; null in use. With mScript set, both paths take frame
  // i's values from mScript[i] instead of the copies (one entry per frame of the next block). With
  // mLog set, both paths write the values they read for frame i to mLog[i]. Each block picks its
  // source once (EngineReads.h); the frames test for no hook.
  const IEngineFrameParams* mScript = nullptr;
  IEngineFrameParams* mLog = nullptr;
  // Frames the block path has processed (the rest went through the reference).
  uint64_t mBlockPathFrames = 0;

private:
  // Frames begin..end − 1 of a block through the per-sample reference, for a layout chosen at the
  // block's start (layoutSideChain: the side-chain switch read then).
  void RunReference(double** inputs, double** outputs, int begin, int end, bool layoutSideChain,
                    const IEngineBlockInfo& info) noexcept;
  // Returns whether the kernels ran every frame (none went through the reference).
  bool RunBlockPath(double** inputs, double** outputs, int nFrames, const IEngineBlockInfo& info) noexcept;
  // After a block: a bank left non-finite starts the next block clean. kernelsOnly: only the
  // kernels ran the block, so only their sections can have changed.
  void EndBlock(bool kernelsOnly) noexcept;
  // The side-chain switch a block starts with.
  bool BlockSideChainOn() const noexcept;

  // SyncBanks, then the lanes let go: from the next block on the banks are taken as they are.
  void ReleaseLanes() noexcept;
  ILaneState& Lanes() noexcept { return *mLanes; }

  ICrossoverBank mBankL; // left lane, or mid in the mid/side modes
  ICrossoverBank mBankR; // right lane, or side
  EEngineIsa mIsa = kEnginePlain;
  // The block path's buffers, aligned for the widest vectors; allocated once, never on the audio
  // thread.
  std::unique_ptr<unsigned char[]> mWorkStorage;
  IBlockWork* mWork = nullptr;
  ILaneState* mLanes = nullptr;

  template <class Read> friend class IBlockScheduler;
  friend class IBlockRender;
  friend struct IReferenceFrames;
};
