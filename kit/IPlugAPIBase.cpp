/*
 * Carries the main-thread tick, parameter changes and editor resizes out to the host's receiver;
 * each notification is skipped while no receiver is installed.
 */
#include "kit/IPlugAPIBase.h"

#include "kit/IGraphics.h"

namespace iplug
{
void IPlugAPIBase::OnTimerTick()
{
  // Pending window events go first, so input from this tick is handled before deferred values and
  // OnIdle change what the controls show.
  if (IGraphics* ui = GetUI())
    ui->ProcessPlatformEvents();
  SendDeferredParameterValues();
  OnIdle();
  // GetUI is asked again and the editor redraws last, so it shows what the deferred values and
  // OnIdle just changed.
  if (IGraphics* ui = GetUI())
    ui->OnTimer();
}

void IPlugAPIBase::EditorResizeFromUI(int pixelWidth, int pixelHeight)
{
  if (IHostCallbacks* host = GetHostCallbacks())
    host->OnEditorResized(pixelWidth, pixelHeight);
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue, bool callOnParamChange)
{
  IParam* param = GetParam(paramIdx);
  // An index with no parameter returns before the host hears anything.
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  if (callOnParamChange)
    OnParamChange(paramIdx, kSourceUI, -1);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue, bool callOnParamChange)
{
  SetParameterValue(paramIdx, normalizedValue, callOnParamChange);
}

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (IHostCallbacks* host = GetHostCallbacks())
    host->OnParameterChanged(paramIdx, normalizedValue);
}

void IPlugAPIBase::InformHostOfPresetChange()
{
  if (IHostCallbacks* host = GetHostCallbacks())
    host->OnPresetChanged();
}
} // namespace iplug
