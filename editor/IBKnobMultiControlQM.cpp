#include "editor/IBKnobMultiControlQM.h"

#include "editor/ControlValues.h"
#include "editor/CrossoverRange.h"
#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace iplug;

IBKnobMultiControlQM::IBKnobMultiControlQM(int x, int y, int paramIdx, const IBitmap& bitmap,
                                           const IText& text, const IColor& valueBackgroundColor,
                                           int entryLength, int direction, bool disablePrompt,
                                           bool showOnHover, bool showLabel, int textPosition,
                                           bool alwaysShow, bool fillBackground, double gearing, float offset)
    : IBKnobControl(BitmapFrameAt(static_cast<float>(x), static_cast<float>(y), bitmap), bitmap, paramIdx,
                    static_cast<EDirection>(direction), gearing),
      mShowLabel(showLabel), mShowOnHover(showOnHover), mAlwaysShowValue(alwaysShow),
      mFillValueBackground(fillBackground), mValueBackgroundColor(valueBackgroundColor),
      mValueTextPosition(textPosition), mFarAlignOffset(offset)
{
  mHideCursorOnDrag = true;
  mText = text;
  mTextEntryLength = entryLength;
  mDisablePrompt = disablePrompt;
  mMouseIsOver = false;
  if (entryLength > 0)
    mMeasureString.Set(std::string(static_cast<size_t>(entryLength), '0').c_str());
}

void IBKnobMultiControlQM::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag)
    GetUI()->HideMouseCursor(true, true);
  if (mod.C)
    SetValueToDefault(GetValIdxForPos(x, y));
}

void IBKnobMultiControlQM::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  if (mHideCursorOnDrag)
    GetUI()->HideMouseCursor(false, true);
}

void IBKnobMultiControlQM::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  if (mod.C)
    return;
  const double gearing = mod.S ? mGearing * 10.0 : mGearing;
  const IRECT r = GetKnobDragBounds();
  if (mDirection == kVertical)
    mMouseDragValue -= static_cast<double>(dY) / static_cast<double>(r.H()) / gearing;
  else if (mDirection == 2)
    mMouseDragValue += static_cast<double>(dY) / static_cast<double>(r.H()) / gearing;
  else
    mMouseDragValue += static_cast<double>(dX) / static_cast<double>(r.W()) / gearing;
  mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);

  // Only the value set snaps to the step: the kept value goes on adding up small movements.
  SetValue(DragValueOnStep(GetParam(), mMouseDragValue));
  SetDirty(true);
}

void IBKnobMultiControlQM::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  if (mDisablePrompt)
    return;
  mPromptMouseOverIdx = GetUI()->mMouseOverIdx;
  IRECT r = GetValueTextRect();
  if (mText.mAlign == kAlignFar)
    r.R += mFarAlignOffset;
  GetUI()->PromptUserInput(*this, r, GetValIdxForPos(x, y));
}

void IBKnobMultiControlQM::OnMouseWheel(float, float, const IMouseMod& mod, float delta)
{
  if (mWheelStepsInParamUnits)
  {
    StepValueInParamUnits(mod, delta > 0.0f ? 1 : -1);
    SetDirty(true);
    return;
  }
  const double increment = mod.C ? 0.1 : (mod.S ? 0.001 : 0.01);
  double value = GetValue() + static_cast<double>(delta) * increment;
  const IParam* param = GetParam();
  if (param && param->GetStepped() && param->GetStep() > 0.0 && delta != 0.0f &&
      param->GetMax() > param->GetMin())
  {
    const double min = param->GetMin();
    const double stepSize = param->GetStep();
    const double max = param->GetMax();
    double real =
        std::clamp(min + GetValue() * (max - min) + (delta > 0.0f ? stepSize : -stepSize), min, max);
    // To the nearest multiple of the step (halves away from zero), through 10^(log10(1 / step)).
    const double k = std::pow(10.0, std::log10(1.0 / stepSize));
    real = std::round(real * k) / k;
    value = (real - min) / (max - min);
  }
  SetValue(value);
  SetDirty(true);
}

void IBKnobMultiControlQM::StepValueInParamUnits(const IMouseMod& mod, int direction)
{
  if (const IParam* param = GetParam())
    SetValue(StepInParamUnits(*param, mod, direction));
}

void IBKnobMultiControlQM::SetValueFromUserInput(double value, int valIdx)
{
  IGraphics* ui = GetUI();
  const int mouseOverIdx = ui->mMouseOverIdx;
  ui->mMouseOverIdx = mPromptMouseOverIdx;
  IControl::SetValueFromUserInput(value, valIdx);
  ui->mMouseOverIdx = mouseOverIdx;
}

void IBKnobMultiControlQM::OnMouseOver(float, float, const IMouseMod&)
{
  mMouseIsOver = true;
  SetDirty(false);
  InvalidateValueText();
}

void IBKnobMultiControlQM::OnMouseOut()
{
  mMouseIsOver = false;
  SetDirty(false);
  InvalidateValueText();
}

void IBKnobMultiControlQM::InvalidateValueText()
{
  if (mShowOnHover && !mAlwaysShowValue && GetUI())
    GetUI()->InvalidateRect(GetValueTextRect());
}

IRECT IBKnobMultiControlQM::GetValueTextRect() const
{
  IRECT size;
  GetUI()->MeasureText(mText, mMeasureString.Get(), size);
  const float w = size.W();
  const float h = size.H();
  const float centre = mRECT.MW();
  float top = mRECT.MH() - 0.5f * h;
  if (mValueTextPosition == 0)
    top = mRECT.T;
  else if (mValueTextPosition == 2)
    top = mRECT.B - h;
  return IRECT(centre - 0.5f * w, top, centre + 0.5f * w, top + h);
}

void IBKnobMultiControlQM::Draw(IGraphics& g)
{
  DrawBitmap(g);
  if (!((mMouseIsOver && mShowOnHover) || mAlwaysShowValue))
    return;
  const IParam* param = GetParam();
  if (!param)
    return;
  const WDL_String text = DisplayTextWithLabel(*param, mShowLabel);
  IText style = mText;
  if (IsDisabled())
    style.mFGColor.A /= 2;
  IRECT r = GetValueTextRect();
  if (mFillValueBackground)
    g.FillRect(mValueBackgroundColor, r);
  // The text and the prompt move with the offset; the fill above does not.
  if (style.mAlign == kAlignFar)
    r.R += mFarAlignOffset;
  g.DrawText(style, text.Get(), r);
}

IBKnobMultiControlRangeQM::IBKnobMultiControlRangeQM(int x, int y, int paramIdx, const IBitmap& bitmap,
                                                     const IText& text, const IColor& valueBackgroundColor,
                                                     int entryLength, int direction, bool disablePrompt,
                                                     bool showOnHover, bool showLabel, int textPosition,
                                                     bool alwaysShow, bool fillBackground, double gearing,
                                                     float offset, int rangeParamIdx, int lowerParamIdx,
                                                     int upperParamIdx, double minGap)
    : IBKnobMultiControlQM(x, y, paramIdx, bitmap, text, valueBackgroundColor, entryLength, direction,
                           disablePrompt, showOnHover, showLabel, textPosition, alwaysShow, fillBackground,
                           gearing, offset),
      mRangeParamIdx(rangeParamIdx), mLowerParamIdx(lowerParamIdx), mUpperParamIdx(upperParamIdx),
      mMinGap(minGap)
{
}

void IBKnobMultiControlRangeQM::SetDirty(bool triggerAction, int valIdx)
{
  ClampToNeighbours();
  IBKnobMultiControlQM::SetDirty(triggerAction, valIdx);
}

void IBKnobMultiControlRangeQM::ClampToNeighbours()
{
  if (const IEditorDelegate* delegate = GetDelegate())
    SetValue(
        LimitToNeighbours(*delegate, GetValue(), mRangeParamIdx, mLowerParamIdx, mUpperParamIdx, mMinGap));
}
