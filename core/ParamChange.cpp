#include "core/TALVO.h"

#include "core/CrossoverOrder.h"
#include "kit/IGraphics.h"

#include <algorithm>

using namespace iplug;

namespace
{
// The hosts that hear a latency of 0 at once from the handler; the others hear it from the idle
// handler, or (Pro Tools) from the render call.
bool ReportsLatencyAtOnce(EHost host)
{
  switch (host)
  {
  case kHostFL:
  case kHostLogic:
  case kHostGarageBand:
  case kHostStudioOne:
  case kHostWaveform:
  case kHostSadie:
    return true;
  default:
    return false;
  }
}

bool AcceptsSource(const TALVO& plug, int paramIdx, EParamChangeSource source)
{
  switch (source)
  {
  case kSourceReset:
  case kSourcePresetRecall:
  case kSourceUI:
    return true;
  case kSourceHost:
  {
    // A host may send changes of parameters it was asked not to automate; they are ignored.
    const IParam* param = plug.GetParam(paramIdx);
    return param && param->GetCanAutomate();
  }
  default:
    return false;
  }
}

// A plain atomic or an engine's parameter copy, whose store also counts the change for the engine.
template <typename Copy, typename T> void Store(Copy& copy, T value)
{
  copy.store(value, std::memory_order_relaxed);
}
} // namespace

void TALVO::OnParamChange(int paramIdx, EParamChangeSource source, int)
{
  if (!AcceptsSource(*this, paramIdx, source))
    return;

  // For 0..33 the parameter exists; the command tags have none.
  const IParam* param = GetParam(paramIdx);
  const double value = param ? param->Value() : 0.0;
  const int intValue = static_cast<int>(value);

  switch (paramIdx)
  {
  case kGUIScale:
    if (value != mGUIScale.load(std::memory_order_relaxed))
    {
      Store(mGUIScale, value);
      mGUIResizePending = true;
    }
    break;
  case kToggleTooltips:
    if (intValue != mTooltips.load(std::memory_order_relaxed))
    {
      Store(mTooltips, intValue);
      if (OnMainThreadOrDefer(mDeferredTooltips))
        if (IGraphics* ui = GetUI())
          ui->EnableTooltips(intValue > 0);
    }
    break;
  case kByPass:
    Store(mByPass, intValue);
    break;
  case kProcessingMode:
    Store(mProcessingMode, intValue);
    UpdateControlStates();
    break;
  case kXOver1Freq:
  case kXOver2Freq:
  case kXOver3Freq:
  case kXOver4Freq:
    ChangeCrossover(paramIdx, source);
    break;
  case kFilterSlope:
    Store(mFilterSlope, intValue);
    RedesignBanks();
    break;
  case kLFMute:
  case kLMFMute:
  case kMFMute:
  case kHMFMute:
  case kHFMute:
  case kLFSolo:
  case kLMFSolo:
  case kMFSolo:
  case kHMFSolo:
  case kHFSolo:
    ChangeBandSwitch(paramIdx);
    break;
  case kMonitorMode:
    Store(mMonitorMode, intValue);
    break;
  case kDimOnOff:
    Store(mDimOn, intValue);
    RestartDimRamp();
    break;
  case kDimVal:
    Store(mDimVal, value);
    RestartDimRamp();
    break;
  case kOutputVolume:
    Store(mOutputVolume, value);
    break;
  case kMonitorPlacement:
    Store(mMonitorPlacement, intValue);
    break;
  case kCHRoute1:
  case kCHRoute2:
  case kCHRoute3:
  case kCHRoute4:
  case kCHRoute5:
    Store(mCHRoute[paramIdx - kCHRoute1], intValue);
    break;
  case kEnableKeyboardControl: // the keyboard shortcuts read the parameter itself
    break;
  case kSwapLeftRight:
    Store(mSwapLeftRight, intValue);
    break;
  case kOnlineUpdateCheck: // nothing reads the copy after construction
    break;
  case kEnableSideChain:
    Store(mEnableSideChain, intValue);
    UpdateControlStates();
    break;
  case kMonitorSideChain:
    Store(mMonitorSideChain, intValue);
    break;

  // The commands come from the editor, on the main thread. The idle handler carries out the
  // requests once the editor is open.
  case kCmdAbout:
    if (GetUI())
      mAboutRequested = true;
    break;
  case kCmdCheckForUpdate:
    if (GetUI())
      mUpdateCheckRequested = true;
    break;
  case kCmdSaveToDefault:
    // A failed save is not reported; the old default file stays as it was.
    if (GetUI())
      SaveDefaultPreset(this, mAUFolder);
    break;
  case kCmdGUIRescaled:
    // The corner resizer has already given the editor this scale: no resize request.
    if (IGraphics* ui = GetUI())
    {
      Store(mGUIScale, static_cast<double>(ui->GetDrawScale()));
      SetParamValueFromPlugin(kGUIScale, false, mGUIScale.load(std::memory_order_relaxed));
    }
    break;
  case kCmdResetGUIScale:
  case kCmdSetMinGUIScale:
  case kCmdFixedGUIScaleBase:
  {
    double scale = 1.0;
    if (paramIdx == kCmdSetMinGUIScale)
      scale = GetParam(kGUIScale)->GetMin();
    else if (paramIdx == kCmdFixedGUIScaleBase)
    {
      // A list that could not take "Fixed GUI Scale" leaves the default entry.
      const IParam* fixedScale = mExtraParams.Get(paramIdx - mExtraParamBaseTag);
      scale = GetFixedGUIScale(fixedScale ? fixedScale->Int() : -1);
    }
    Store(mGUIScale, scale);
    // The write-back does not run this handler, so index 0 does not raise the request itself.
    SetParamValueFromPlugin(kGUIScale, false, scale);
    mGUIResizePending = true;
    break;
  }
  default: // 34, 37, 38, 40 and anything outside 0..44
    break;
  }

  RunLatencyTail();
}

double TALVO::GetFixedGUIScale(int index) const
{
  const IParam* guiScale = GetParam(kGUIScale);
  switch (index)
  {
  case 0:
    return guiScale->GetMin();
  case 1:
    return 0.75;
  case 2:
    return 1.0;
  case 3:
    return 1.25;
  case 4:
    return 1.5;
  case 5:
    return 1.75;
  case 6:
    return 2.0;
  case 7:
    return 2.25;
  case 8:
    return 2.5;
  case 9:
    return 2.75;
  case 10:
    return guiScale->GetMax();
  default:
    return guiScale->GetDefault();
  }
}

// The four frequencies stay ascending and at least 1 Hz apart. The neighbours' parameter values
// are read, not their copies.
//
// A single change (host, editor) moves one crossover between neighbours that are in order. A pass
// over every parameter (the kit's reset at initialisation, a recall) comes after all values were
// set and visits f1 to f4 once each, in that order, so it puts a set of any values in order from
// f1 upward: each crossover is held above the one below it, which the pass has already put right,
// even when its value equals its copy, and low enough to leave 1 Hz below the maximum for each
// crossover above it.
void TALVO::ChangeCrossover(int paramIdx, EParamChangeSource source)
{
  const int k = paramIdx - kXOver1Freq;
  const bool pass = source == kSourceReset || source == kSourcePresetRecall;
  const IParam* param = GetParam(paramIdx);
  double v = param->Value();

  const double min = GetParam(kXOver1Freq)->GetMin();
  const double max = GetParam(kXOver4Freq)->GetMax();
  double lower = k == 0 ? min : GetParam(paramIdx - 1)->Value() + 1.0;
  double upper = k == kNumXOvers - 1 ? max : GetParam(paramIdx + 1)->Value() - 1.0;
  if (pass)
  {
    const double ceiling = max - static_cast<double>(kNumXOvers - 1 - k);
    lower = std::min(lower, ceiling);
    upper = std::min(upper, ceiling);
  }

  // An unchanged value stays, unless a pass finds it below the crossover it has just put right. That
  // one's copy holds exactly where the pass put it; its parameter may sit a rounding error away
  // (the write-back's round trip), which is no reason to move this one.
  if (v == mXOverFreq[k].load(std::memory_order_relaxed) &&
      !(pass && k > 0 && v < mXOverFreq[k - 1].load(std::memory_order_relaxed) + 1.0))
    return;
  Store(mXOverFreq[k], v);
  v = HoldBetweenNeighbours(v, lower, upper);
  Store(mXOverFreq[k], v);

  // The write-back goes through the normalised form, whose round trip may land a hair off v. A
  // parameter that already holds what the write would leave (an editor control sends the
  // normalised form of its limit, a host sends back the value it was told) is not written again.
  const double written = param->Constrain(param->FromNormalized(param->ToNormalizedForm(v)));
  if (param->Value() != written)
    SetParamValueFromPlugin(paramIdx, false, v);

  // Pro Tools renders without glide; elsewhere the crossover smoothers glide to the new copy and
  // redesign the banks as they go.
  if (GetHost() == kHostProTools)
    RedesignBanks();
}

void TALVO::ChangeBandSwitch(int paramIdx)
{
  const bool isMute = paramIdx <= kHFMute;
  std::atomic<int>& copy = isMute ? mBandMute[paramIdx - kLFMute] : mBandSolo[paramIdx - kLFSolo];
  const int intValue = GetParam(paramIdx)->Int();
  if (intValue != copy.load(std::memory_order_relaxed))
  {
    Store(copy, intValue);
    // A change made by a shift-click (on or off) switches the other band switches off.
    if (OnMainThreadOrDefer(mDeferredShiftClickTests, paramIdx) && IsShiftClickOn(paramIdx))
      ClearOtherBandSwitches(paramIdx);
  }
  // Also for an unchanged value (a recall).
  UpdateBandGains();
}

void TALVO::RedesignBanks()
{
  std::lock_guard<std::recursive_mutex> lock(mEngineMutex);
  RedesignEngineBanks();
}

void TALVO::RestartDimRamp()
{
  const double target = DimRampTarget();
  std::lock_guard<std::recursive_mutex> lock(mEngineMutex);
  // The same target again leaves a ramp in progress running.
  mDimRamp.SetTarget(target);
}

void TALVO::RunLatencyTail()
{
  mLatency.store(0, std::memory_order_relaxed);
  if (ReportsLatencyAtOnce(GetHost()) && ReportedLatency() != 0)
    SetHostLatency(this, 0);
}
