#pragma once

#include "editor/CrossoverRange.h"
#include "editor/KnobEventHandler.h"
#include "kit/IControls.h"
#include "kit/WDLString.h"

// The editor's bitmap knob: a strip of frames shows the value; the value can also show as text
// (display text, optionally a space and the unit label) in a box the size of entry-length zeros,
// while the mouse is over the knob or always, on a filled background if asked. A drag changes the
// value by the gearing (ten times finer with Shift), the wheel steps it, a Ctrl-click sets the
// default, and a double-click opens the kit's value prompt over the value text's box. A right-click
// does nothing (KnobEventHandler).
//
// The mouse-over flag is IControl's (mMouseIsOver), false at construction.
//
// Main thread only, like every control.
class IBKnobMultiControlQM : public iplug::IBKnobControl
{
public:
  // The rectangle is one frame of bitmap at (x, y). direction: 0 vertical (up increases), 1
  // horizontal, 2 vertical with downward increase. textPosition: 0 top edge, 1 centred, 2 bottom
  // edge. offset: added to the right edge of the value text's box for a right-aligned style.
  IBKnobMultiControlQM(int x, int y, int paramIdx, const iplug::IBitmap& bitmap, const iplug::IText& text,
                       const iplug::IColor& valueBackgroundColor, int entryLength, int direction,
                       bool disablePrompt, bool showOnHover, bool showLabel, int textPosition,
                       bool alwaysShow, bool fillBackground, double gearing, float offset);

  // The mouse events as KnobEventHandler handles them: direction 2 drags downward, a stepped
  // parameter's wheel step lands on a multiple of the step, the prompt opens over the value text's
  // box (moved by mFarAlignOffset for a right-aligned style).
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::IMouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::IGraphics& g) override;
  // The prompt's answer, with the editor's mouse-over index as it was when the prompt opened.
  void SetValueFromUserInput(double value, int valIdx = 0) override;

  // The box of entry-length zeros in the text style, centred horizontally on the knob and placed
  // vertically by mValueTextPosition, whatever text is shown.
  iplug::IRECT GetValueTextRect() const;
  // One wheel step in parameter units (ControlValues.h), direction +1 or -1, into slot 0.
  void StepValueInParamUnits(const iplug::IMouseMod& mod, int direction);

  bool mShowLabel;
  bool mShowOnHover;
  bool mAlwaysShowValue;
  bool mFillValueBackground;
  iplug::IColor mValueBackgroundColor;
  int mValueTextPosition;
  WDL_String mMeasureString;
  bool mWheelStepsInParamUnits = false;
  int mPromptMouseOverIdx = -1;
  float mFarAlignOffset;

private:
  iplug::IRECT PromptRect() const;
  // The value text's box may be wider than the knob, and the context repaints only what is marked:
  // when the text comes or goes, its whole box is marked.
  void InvalidateValueText();

  KnobEventHandler mEvents;
};

// The knob of a crossover frequency: the knob with the neighbour limit (CrossoverRangeControl).
class IBKnobMultiControlRangeQM : public CrossoverRangeControl<IBKnobMultiControlQM>
{
public:
  IBKnobMultiControlRangeQM(int x, int y, int paramIdx, const iplug::IBitmap& bitmap,
                            const iplug::IText& text, const iplug::IColor& valueBackgroundColor,
                            int entryLength, int direction, bool disablePrompt, bool showOnHover,
                            bool showLabel, int textPosition, bool alwaysShow, bool fillBackground,
                            double gearing, float offset, int rangeParamIdx, int lowerParamIdx,
                            int upperParamIdx, double minGap);
};
