/*
 * Value arithmetic for the editor's controls. Each function reads only a parameter's range, step,
 * shape and current value, or a bitmap's frame size, and keeps no state of its own.
 */
#include "editor/ControlValues.h"

#include <algorithm>
#include <cmath>

using namespace iplug;

double Clamp01(double x)
{
  // Written as !(x >= 0.0) so that NaN, which fails every comparison, falls into this branch.
  if (!(x >= 0.0))
    return 0.0;
  return x > 1.0 ? 1.0 : x;
}

IRECT BitmapFrameAt(float x, float y, const IBitmap& bitmap)
{
  return IRECT(x, y, x + static_cast<float>(bitmap.FrameWidth()),
               y + static_cast<float>(bitmap.FrameHeight()));
}

double StepInParamUnits(const IParam& param, const IMouseMod& mod, int direction)
{
  const double d = direction > 0 ? 1.0 : -1.0;
  const double current = param.Value();
  // std::round takes halves away from zero.
  double value = 0.0;
  // Ctrl is tested before Shift, so with both held the step is 3; e.g. current 4 with Ctrl:
  // round(4/3) = 1, so 3 + 3 = 6.
  if (mod.C)
    value = std::round(current / 3.0) * 3.0 + 3.0 * d;
  else if (mod.S)
    value = std::round(current * 10.0) / 10.0 + 0.1 * d;
  else
    value = std::round(current) + d;
  if (param.GetStepped() && param.GetStep() > 0.0)
    value = std::round(value / param.GetStep()) * param.GetStep();
  value = std::clamp(value, param.GetMin(), param.GetMax());
  return Clamp01(param.ToNormalized(value));
}

double DragValueOnStep(const IParam* param, double dragValue)
{
  if (!param || !param->GetStepped() || !(param->GetStep() > 0.0) || !(param->GetMax() > param->GetMin()))
    return dragValue;
  const double min = param->GetMin();
  const double max = param->GetMax();
  double real = min + dragValue * (max - min);
  // fmod keeps real's sign, so e.g. range 0..10, step 2, dragValue 0.37: real 3.7, minus 1.7 gives
  // 2, returned as 0.2.
  real -= std::fmod(real, param->GetStep());
  return (real - min) / (max - min);
}

WDL_String DisplayTextWithLabel(const IParam& param, bool withLabel)
{
  WDL_String text;
  param.GetDisplay(param.Value(), false, text, true);
  if (withLabel && *param.GetLabel())
  {
    text.Append(" ");
    text.Append(param.GetLabel());
  }
  return text;
}
