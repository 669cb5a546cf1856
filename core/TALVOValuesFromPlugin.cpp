// The plug-in's values written back to its parameters: a value it worked out (a crossover put
// back in order, the GUI scale), and the band switches a shift-click clears.

#include "core/TALVO.h"

using namespace iplug;

void TALVO::SetParamValueFromPlugin(int paramIdx, bool normalized, double value)
{
  const IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  if (!normalized)
  {
    // Compared before stepping and clamping.
    if (value == param->Value())
      return;
    SetParameterValue(paramIdx, param->ToNormalizedForm(value), false);
    SendParameterValueFromDelegate(paramIdx, value, false);
  }
  else
  {
    if (value == param->ToNormalizedForm(param->Value()))
      return;
    SetParameterValue(paramIdx, value, false);
    SendParameterValueFromDelegate(paramIdx, value, true);
  }
}

void TALVO::ClearOtherBandSwitches(int keepParamIdx)
{
  if (!OnMainThreadOrDefer(mDeferredBandSwitchClears, keepParamIdx) || !ControlsReady())
    return;
  for (int p = kLFMute; p <= kHFSolo; ++p)
  {
    if (p == keepParamIdx)
      continue;
    const IParam* param = GetParam(p);
    if (param->Int() != 0)
    {
      SetParameterValue(p, param->ToNormalizedForm(0.0), false);
      SendParameterValueFromDelegate(p, 0.0, false);
    }
    std::atomic<int>& copy = p <= kHFMute ? mBandMute[p - kLFMute] : mBandSolo[p - kLFSolo];
    copy.store(param->Int(), std::memory_order_relaxed);
  }
}
