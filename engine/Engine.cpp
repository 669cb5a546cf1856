#include "engine/Engine.h"

#include "engine/BankLanes.h"
#include "engine/EngineRules.h"
#include "engine/LaneState.h"

using namespace talvo_engine;

namespace
{
constexpr double kBandGainSeconds = 0.01;
constexpr double kSideChainMonitorSeconds = 0.1;
constexpr double kXOverGlideSeconds = 0.02;
constexpr double kXOverSnapHz = 1.0;

void InitXOverSmoothers(IEngine& e)
{
  for (int i = 0; i < kNumXOvers; ++i)
    e.mXOverSmoother[i].Init(Relaxed(e.mXOverFreq[i]), kXOverSnapHz, kXOverGlideSeconds, e.mSampleRateCache);
}
} // namespace

void IEngine::RedesignEngineBanks()
{
  // Whatever the block path deferred goes to the banks first; the new design replaces it.
  SyncBanks();
  Lanes().DesignChanged();
  const uint32_t slope = static_cast<uint32_t>(Relaxed(mFilterSlope));
  double f[kNumXOvers];
  for (int i = 0; i < kNumXOvers; ++i)
    f[i] = Relaxed(mXOverFreq[i]);
  mBankL.SetCrossoverFrequencies(slope, f[0], f[1], f[2], f[3], mSampleRateCache);
  mBankR.SetCrossoverFrequencies(slope, f[0], f[1], f[2], f[3], mSampleRateCache);
}

void IEngine::SetUpEngine()
{
  const double fs = mSampleRateCache;
  ReleaseLanes();
  mBankL.Reset();
  mBankR.Reset();
  RedesignEngineBanks();
  mDimRamp.Init(fs);

  // Every factor starts at 0: the band gains and the all-bands-open crossfade rise from silence,
  // so the first 10 ms fade in; bypass and side-chain monitoring start off.
  const double c10 = SmootherCoefficient(kBandGainSeconds, fs);
  for (IOnePoleSmoother& s : mBandGainSmoother)
    s = {c10, 0.0};
  mAllBandsOpenSmoother = {c10, 0.0};
  mBypassSmoother = {c10, 0.0};
  mSideChainMonitorSmoother = {SmootherCoefficient(kSideChainMonitorSeconds, fs), 0.0};
  InitXOverSmoothers(*this);
}

void IEngine::RetuneEngine()
{
  const double fs = mSampleRateCache;
  // The banks keep their state: a new sample rate changes the designs, never clears the filters.
  RedesignEngineBanks();
  // Set up once at construction, so this keeps the ramp (and its length in samples) as it is.
  mDimRamp.Init(fs);
  for (IOnePoleSmoother& s : mBandGainSmoother)
    s.SetTime(kBandGainSeconds, fs);
  mAllBandsOpenSmoother.SetTime(kBandGainSeconds, fs);
  mBypassSmoother.SetTime(kBandGainSeconds, fs);
  mSideChainMonitorSmoother.SetTime(kSideChainMonitorSeconds, fs);
  // A glide in progress ends at the parameter value; the next step snaps and redesigns once more.
  InitXOverSmoothers(*this);
}

bool IEngine::SelectEngineIsa(EEngineIsa isa)
{
  if (!EngineIsaAvailable(isa))
    return false;
  // The lanes' form is the same for every instruction set; the banks are brought up to date all
  // the same, so that a switch is a point where they hold what the plug-in computed.
  if (isa != mIsa)
    SyncBanks();
  mIsa = isa;
  return true;
}

bool IEngine::BlockSideChainOn() const noexcept
{
  return (mScript ? mScript[0].mEnableSideChain : Relaxed(mEnableSideChain)) > 0;
}

void IEngine::ProcessEngineBlock(double** inputs, double** outputs, int nFrames,
                                 const IEngineBlockInfo& info) noexcept
{
  const bool kernelsOnly = nFrames > 0 && RunBlockPath(inputs, outputs, nFrames, info);
  EndBlock(kernelsOnly);
}

void IEngine::ProcessReferenceBlock(double** inputs, double** outputs, int nFrames,
                                    const IEngineBlockInfo& info) noexcept
{
  if (nFrames > 0)
    RunReference(inputs, outputs, 0, nFrames, BlockSideChainOn(), info);
  EndBlock(false);
}

void IEngine::EndBlock(bool kernelsOnly) noexcept
{
  // Finite but huge input can still overflow a filter; a bank left non-finite starts the next
  // block clean, so the damage ends with the block it arrived in. Every block ends here, so every
  // block starts with finite banks: after one that only the kernels ran, the lane sections are the
  // only ones that can have changed, and the answer is theirs.
  bool finiteL, finiteR;
  if (kernelsOnly)
    Lanes().Finite(finiteL, finiteR);
  else
  {
    finiteL = mBankL.HasFiniteState();
    finiteR = mBankR.HasFiniteState();
  }
  if (finiteL && finiteR)
    return;
  ReleaseLanes();
  if (!finiteL)
    mBankL.ClearState();
  if (!finiteR)
    mBankR.ClearState();
}

void IEngine::SyncBanks() noexcept
{
  Lanes().Sync(mBankL, mBankR);
}

void IEngine::ReleaseLanes() noexcept
{
  Lanes().Release(mBankL, mBankR);
}

const ICrossoverBank& IEngine::BankL() noexcept
{
  SyncBanks();
  return mBankL;
}

const ICrossoverBank& IEngine::BankR() noexcept
{
  SyncBanks();
  return mBankR;
}

ICrossoverBank& IEngine::ChangeBankL() noexcept
{
  ReleaseLanes();
  return mBankL;
}

ICrossoverBank& IEngine::ChangeBankR() noexcept
{
  ReleaseLanes();
  return mBankR;
}
