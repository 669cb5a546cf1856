// The timer's work (OnIdle): the latency report, the deferred editor steps, and the resize, the
// about box and the update check that the handler only flagged.

#include "core/TALVO.h"

#include "kit/IGraphics.h"
#include "kit/IGraphicsOverlays.h"

using namespace iplug;

namespace
{
constexpr const char* kUpdateCheckProduct = "TALVO";
constexpr const char* kUpdateCheckVersion = "2.7.7";
} // namespace

void TALVO::OnIdle()
{
  // Under Pro Tools ProcessBlock reports on the audio thread. Until the host is identified the
  // report is dropped, so this tries again every tick until the values agree.
  const int wanted = mLatency.load(std::memory_order_relaxed);
  if (GetHost() != kHostProTools && ReportedLatency() != wanted)
    SetHostLatency(this, wanted);

  RunDeferredEditorSteps();

  if (!mUIOpen)
    return;
  IGraphics* ui = GetUI();
  if (!ui)
    return;

  // A menu being shown, opened or closed keeps the editor at its size; the flag stays for a later
  // tick.
  const IPopupMenuControl* menu = ui->GetPopupMenuControl();
  if (mGUIResizePending.load() && !(menu && menu->GetState() != IPopupMenuControl::kCollapsed))
  {
    mGUIResizePending = false;
    ui->Resize(kEditorWidth, kEditorHeight, static_cast<float>(mGUIScale.load()), true);
  }
  // Each flag is cleared before its work: a request raised while the (modal) about box is shown
  // is served on a later tick.
  if (mAboutRequested.exchange(false))
    ShowAbout();
  if (mUpdateCheckRequested.exchange(false))
    CheckForUpdate(kUpdateCheckProduct, kUpdateCheckVersion, kVersionCheckAddressFormat);
}
