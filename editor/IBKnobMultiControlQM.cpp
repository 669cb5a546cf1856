/*
 * A bitmap knob that hands every mouse event to a KnobEventHandler. The handler is built from the
 * control's direction, gearing, drag and prompt fields, with a callback for where the value prompt
 * opens. Drawing shows the knob frame, then, when hovered or always, the value text in a box
 * measured from a string of zeros. The range subclass only passes its arguments on to
 * CrossoverRangeControl.
 */
#include "editor/IBKnobMultiControlQM.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"

#include <string>

using namespace iplug;

// mEvents is declared after the fields it is given, so they are initialised before it is built;
// the base constructor sets mDirection and mGearing.
IBKnobMultiControlQM::IBKnobMultiControlQM(int x, int y, int paramIdx, const IBitmap& bitmap,
                                           const IText& text, const IColor& valueBackgroundColor,
                                           int entryLength, int direction, bool disablePrompt,
                                           bool showOnHover, bool showLabel, int textPosition,
                                           bool alwaysShow, bool fillBackground, double gearing, float offset)
    : IBKnobControl(BitmapFrameAt(static_cast<float>(x), static_cast<float>(y), bitmap), bitmap, paramIdx,
                    static_cast<EDirection>(direction), gearing),
      mShowLabel(showLabel), mShowOnHover(showOnHover), mAlwaysShowValue(alwaysShow),
      mFillValueBackground(fillBackground), mValueBackgroundColor(valueBackgroundColor),
      mValueTextPosition(textPosition), mFarAlignOffset(offset),
      mEvents(*this,
              {mDirection, mGearing, mHideCursorOnDrag, mMouseDown, mMouseDragValue, mWheelStepsInParamUnits,
               mPromptMouseOverIdx},
              {true, KnobEventHandler::SteppedWheel::kMultipleOfStep, [this] { return PromptRect(); }})
{
  // The cursor is hidden while the knob is dragged.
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
  mEvents.OnMouseDown(x, y, mod);
}

void IBKnobMultiControlQM::OnMouseUp(float, float, const IMouseMod&)
{
  mEvents.OnMouseUp();
}

void IBKnobMultiControlQM::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  mEvents.OnMouseDrag(dX, dY, mod);
}

void IBKnobMultiControlQM::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  mEvents.OnMouseDblClick(x, y);
}

void IBKnobMultiControlQM::OnMouseWheel(float, float, const IMouseMod& mod, float delta)
{
  mEvents.OnMouseWheel(mod, delta);
}

void IBKnobMultiControlQM::StepValueInParamUnits(const IMouseMod& mod, int direction)
{
  mEvents.StepValueInParamUnits(mod, direction);
}

void IBKnobMultiControlQM::SetValueFromUserInput(double value, int valIdx)
{
  mEvents.SetValueFromUserInput(value, valIdx);
}

IRECT IBKnobMultiControlQM::PromptRect() const
{
  // Aligns the prompt with the drawn text: for a right-aligned style, the right edge moves by the
  // offset, just as in Draw.
  IRECT r = GetValueTextRect();
  if (mText.mAlign == kAlignFar)
    r.R += mFarAlignOffset;
  return r;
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
  // Only text shown on hover appears and disappears with the mouse; text that is always shown
  // needs no extra repaint.
  if (mShowOnHover && !mAlwaysShowValue && GetUI())
    GetUI()->InvalidateRect(GetValueTextRect());
}

IRECT IBKnobMultiControlQM::GetValueTextRect() const
{
  IRECT size;
  // Relies on the control being attached to a UI. Example: a knob at (0, 0, 40, 60) with a 30x12
  // box gives horizontal centre 20. Position 1 gives top 30 - 6 = 24, so the box is (5, 24, 35,
  // 36); position 0 gives top 0, position 2 gives top 48, and any other value is centred like
  // position 1.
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
  // The text is drawn while hovered when show-on-hover is set, or always when always-show is set.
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

// Every argument goes to CrossoverRangeControl, which builds the knob and adds the neighbour
// limit.
IBKnobMultiControlRangeQM::IBKnobMultiControlRangeQM(int x, int y, int paramIdx, const IBitmap& bitmap,
                                                     const IText& text, const IColor& valueBackgroundColor,
                                                     int entryLength, int direction, bool disablePrompt,
                                                     bool showOnHover, bool showLabel, int textPosition,
                                                     bool alwaysShow, bool fillBackground, double gearing,
                                                     float offset, int rangeParamIdx, int lowerParamIdx,
                                                     int upperParamIdx, double minGap)
    : CrossoverRangeControl(rangeParamIdx, lowerParamIdx, upperParamIdx, minGap, x, y, paramIdx, bitmap, text,
                            valueBackgroundColor, entryLength, direction, disablePrompt, showOnHover,
                            showLabel, textPosition, alwaysShow, fillBackground, gearing, offset)
{
}
