#include "editor/IVParameterControlQM.h"

#include "editor/ControlValues.h"
#include "editor/CrossoverRange.h"
#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

#include <algorithm>
#include <cmath>

using namespace iplug;

IVParameterControlQM::IVParameterControlQM(IRECT bounds, int paramIdx, const IText& text,
                                           EDirection direction, bool disablePrompt, bool showLabel,
                                           double gearing)
    : IKnobControlBase(bounds, paramIdx, direction, gearing), mShowLabel(showLabel)
{
  mHideCursorOnDrag = true;
  mMouseDown = false;
  mText = text;
  mDisablePrompt = disablePrompt;
}

void IVParameterControlQM::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag)
    GetUI()->HideMouseCursor(true, true);
  if (mod.C)
    SetValueToDefault(GetValIdxForPos(x, y));
}

void IVParameterControlQM::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  if (mHideCursorOnDrag)
    GetUI()->HideMouseCursor(false, true);
}

void IVParameterControlQM::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  if (mod.C)
    return;
  const double gearing = mod.S ? mGearing * 10.0 : mGearing;
  const IRECT r = GetKnobDragBounds();
  if (mDirection == kVertical)
    mMouseDragValue -= static_cast<double>(dY) / static_cast<double>(r.H()) / gearing;
  else
    mMouseDragValue += static_cast<double>(dX) / static_cast<double>(r.W()) / gearing;
  mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);

  // Only the value set snaps to the step: the kept value goes on adding up small movements.
  SetValue(DragValueOnStep(GetParam(), mMouseDragValue));
  SetDirty(true);
}

void IVParameterControlQM::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  if (mDisablePrompt)
    return;
  mPromptMouseOverIdx = GetUI()->mMouseOverIdx;
  GetUI()->PromptUserInput(*this, mRECT, GetValIdxForPos(x, y));
}

void IVParameterControlQM::OnMouseWheel(float, float, const IMouseMod& mod, float delta)
{
  if (mWheelStepsInParamUnits)
    StepValueInParamUnits(mod, delta > 0.0f ? 1 : -1);
  else
  {
    const double increment = mod.C ? 0.1 : (mod.S ? 0.001 : 0.01);
    double value = GetValue() + static_cast<double>(delta) * increment;
    const IParam* param = GetParam();
    if (param && param->GetStepped() && param->GetStep() > 0.0 && delta != 0.0f &&
        param->GetMax() > param->GetMin())
    {
      const double min = param->GetMin();
      const double max = param->GetMax();
      const double step = delta > 0.0f ? param->GetStep() : -param->GetStep();
      double real = std::clamp(min + GetValue() * (max - min) + step, min, max);
      // Three decimals, halves away from zero; unlike the knob, not brought to the step.
      real = std::round(real * 1000.0) / 1000.0;
      value = (real - min) / (max - min);
    }
    SetValue(value);
  }
  SetDirty(true);
}

void IVParameterControlQM::StepValueInParamUnits(const IMouseMod& mod, int direction)
{
  if (const IParam* param = GetParam())
    SetValue(StepInParamUnits(*param, mod, direction));
}

void IVParameterControlQM::SetValueFromUserInput(double value, int valIdx)
{
  IGraphics* ui = GetUI();
  const int mouseOverIdx = ui->mMouseOverIdx;
  ui->mMouseOverIdx = mPromptMouseOverIdx;
  IControl::SetValueFromUserInput(value, valIdx);
  ui->mMouseOverIdx = mouseOverIdx;
}

void IVParameterControlQM::SetDisabled(bool disable)
{
  IControl::SetDisabled(disable);
}

void IVParameterControlQM::Draw(IGraphics& g)
{
  const IParam* param = GetParam();
  if (!param)
    return;
  const WDL_String text = DisplayTextWithLabel(*param, mShowLabel);
  IText style = mText;
  if (IsDisabled())
    style.mFGColor.A /= 2;
  g.DrawText(style, text.Get(), mRECT);
}

IVParameterControlRangeQM::IVParameterControlRangeQM(IRECT bounds, int paramIdx, const IText& text,
                                                     EDirection direction, bool disablePrompt, bool showLabel,
                                                     double gearing, int rangeParamIdx, int lowerParamIdx,
                                                     int upperParamIdx, double minGap)
    : IVParameterControlQM(bounds, paramIdx, text, direction, disablePrompt, showLabel, gearing),
      mRangeParamIdx(rangeParamIdx), mLowerParamIdx(lowerParamIdx), mUpperParamIdx(upperParamIdx),
      mMinGap(minGap)
{
}

void IVParameterControlRangeQM::SetDirty(bool triggerAction, int valIdx)
{
  ClampToNeighbours();
  IVParameterControlQM::SetDirty(triggerAction, valIdx);
}

void IVParameterControlRangeQM::ClampToNeighbours()
{
  if (const IEditorDelegate* delegate = GetDelegate())
    SetValue(
        LimitToNeighbours(*delegate, GetValue(), mRangeParamIdx, mLowerParamIdx, mUpperParamIdx, mMinGap));
}
