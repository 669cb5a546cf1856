// The plug-in's steps on its editor: what an opening and a closing editor hear, the states of the
// controls that follow other parameters, and the steps a change on another thread leaves for the
// main thread.

#include "core/TALVO.h"

#include "kit/IGraphics.h"

using namespace iplug;

namespace
{
// The deferred band-switch steps keep one bit per mute and solo, LF mute first.
constexpr uint32_t Bit(int paramIdx)
{
  return uint32_t{1} << (paramIdx - kLFMute);
}

static_assert(kHFSolo - kLFMute < 32, "one bit per band switch in the deferred-step masks");
} // namespace

void TALVO::UpdateControlStates()
{
  if (!OnMainThreadOrDefer(mDeferredControlStates) || !ControlsReady())
    return;
  IGraphics* ui = GetUI();
  // From the copies, so the caller stores the copy first.
  ui->EnableTooltips(mTooltips.load(std::memory_order_relaxed) > 0);
  const bool multiChannel = mProcessingMode.load(std::memory_order_relaxed) == kProcessingMultiChannel;
  for (int p = kCHRoute1; p <= kCHRoute5; ++p)
    ui->DisableControl(p, !multiChannel);
  ui->DisableControl(kMonitorSideChain, mEnableSideChain.load(std::memory_order_relaxed) == 0);
}

void TALVO::OnUIOpen()
{
  for (int i = 0; i < NParams(); ++i)
  {
    const IParam* param = GetParam(i);
    SendParameterValueFromDelegate(i, param->ToNormalizedForm(param->Value()), true);
  }
  mUIOpen = true;
}

void TALVO::OnUIClose()
{
  mUIOpen = false;
}

void TALVO::RunDeferredEditorSteps()
{
  const uint32_t shiftClickTests = mDeferredShiftClickTests.exchange(0, std::memory_order_acquire);
  const uint32_t clears = mDeferredBandSwitchClears.exchange(0, std::memory_order_acquire);
  const bool tooltips = mDeferredTooltips.exchange(false, std::memory_order_acquire);
  const bool controlStates = mDeferredControlStates.exchange(false, std::memory_order_acquire);
  IGraphics* ui = GetUI();
  if (!ui)
    return;

  for (int p = kLFMute; p <= kHFSolo; ++p)
  {
    const bool clear = (clears & Bit(p)) || ((shiftClickTests & Bit(p)) && IsShiftClickOn(p));
    if (!clear)
      continue;
    ClearOtherBandSwitches(p);
    UpdateBandGains();
  }
  if (tooltips)
    ui->EnableTooltips(mTooltips.load(std::memory_order_relaxed) > 0);
  if (controlStates)
    UpdateControlStates();
}

bool TALVO::ControlsReady() const
{
  const IGraphics* ui = GetUI();
  return ui && mControlsBuilt && ui->NControls() > 0;
}

// Pairs with the fence the kit puts between publishing a new editor and OnUIOpen: either this
// sees the editor and leaves the step for the main thread, or the opening editor, whose layout
// sets the control states and whose OnUIOpen shows every value, sees the copies stored before.
bool TALVO::OnMainThreadOrDefer(std::atomic<bool>& flag)
{
  if (IsMainThread())
    return true;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (GetUI())
    flag.store(true, std::memory_order_release);
  return false;
}

bool TALVO::OnMainThreadOrDefer(std::atomic<uint32_t>& mask, int paramIdx)
{
  if (IsMainThread())
    return true;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (GetUI())
    mask.fetch_or(Bit(paramIdx), std::memory_order_release);
  return false;
}
