/*
 * Text value box that hands all its mouse input to a KnobEventHandler. The handler is bound to the
 * knob base's drag state and to the box's wheel and prompt members. Drawing reads the parameter's
 * display text, not the control value. The range variant only forwards its arguments to
 * CrossoverRangeControl, which adds the neighbour limit.
 */
#include "editor/IVParameterControlQM.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"

using namespace iplug;

// Options: direction 2 drags horizontally, and a stepped wheel rounds to three decimals. The
// prompt rectangle is read from mRECT when a prompt opens, so a moved or resized box prompts where
// it is now.
IVParameterControlQM::IVParameterControlQM(IRECT bounds, int paramIdx, const IText& text,
                                           EDirection direction, bool disablePrompt, bool showLabel,
                                           double gearing)
    : IKnobControlBase(bounds, paramIdx, direction, gearing), mShowLabel(showLabel),
      mEvents(*this,
              {mDirection, mGearing, mHideCursorOnDrag, mMouseDown, mMouseDragValue, mWheelStepsInParamUnits,
               mPromptMouseOverIdx},
              {false, KnobEventHandler::SteppedWheel::kThreeDecimals, [this] { return mRECT; }})
{
  // The handler holds references to these members, so setting them after it is built still reaches
  // it.
  mHideCursorOnDrag = true;
  mMouseDown = false;
  mText = text;
  mDisablePrompt = disablePrompt;
}

void IVParameterControlQM::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mEvents.OnMouseDown(x, y, mod);
}

void IVParameterControlQM::OnMouseUp(float, float, const IMouseMod&)
{
  mEvents.OnMouseUp();
}

void IVParameterControlQM::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  mEvents.OnMouseDrag(dX, dY, mod);
}

void IVParameterControlQM::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  mEvents.OnMouseDblClick(x, y);
}

void IVParameterControlQM::OnMouseWheel(float, float, const IMouseMod& mod, float delta)
{
  mEvents.OnMouseWheel(mod, delta);
}

void IVParameterControlQM::StepValueInParamUnits(const IMouseMod& mod, int direction)
{
  mEvents.StepValueInParamUnits(mod, direction);
}

void IVParameterControlQM::SetValueFromUserInput(double value, int valIdx)
{
  mEvents.SetValueFromUserInput(value, valIdx);
}

void IVParameterControlQM::SetDisabled(bool disable)
{
  IControl::SetDisabled(disable);
}

void IVParameterControlQM::Draw(IGraphics& g)
{
  // With no linked parameter nothing is drawn, not even an empty box.
  const IParam* param = GetParam();
  if (!param)
    return;
  const WDL_String text = DisplayTextWithLabel(*param, mShowLabel);
  IText style = mText;
  // Only the copy's alpha is halved, by integer division: 255 becomes 127, and the stored style
  // stays unchanged.
  if (IsDisabled())
    style.mFGColor.A /= 2;
  g.DrawText(style, text.Get(), mRECT);
}

IVParameterControlRangeQM::IVParameterControlRangeQM(IRECT bounds, int paramIdx, const IText& text,
                                                     EDirection direction, bool disablePrompt, bool showLabel,
                                                     double gearing, int rangeParamIdx, int lowerParamIdx,
                                                     int upperParamIdx, double minGap)
    : CrossoverRangeControl(rangeParamIdx, lowerParamIdx, upperParamIdx, minGap, bounds, paramIdx, text,
                            direction, disablePrompt, showLabel, gearing)
{
}
