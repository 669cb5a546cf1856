#pragma once

#include "editor/CrossoverRange.h"
#include "editor/KnobEventHandler.h"
#include "kit/IControls.h"

// The editor's numeric value box: one parameter's display text (the parameter's value, not the
// box's own slot), optionally followed by a space and the unit label, in the box's text style
// inside its rectangle; no bitmap and no hover look. A drag changes the value by the gearing (ten
// times finer with Shift), the wheel steps it, a Ctrl-click sets the default, and a double-click
// opens the kit's value prompt over the box. A right-click does nothing (KnobEventHandler).
//
// Main thread only, like every control.
class IVParameterControlQM : public iplug::IKnobControlBase
{
public:
  // direction: 0 vertical (up increases), anything else horizontal. disablePrompt: no prompt on
  // double-click. showLabel: mShowLabel.
  IVParameterControlQM(iplug::IRECT bounds, int paramIdx, const iplug::IText& text,
                       iplug::EDirection direction, bool disablePrompt, bool showLabel, double gearing);

  // The mouse events as KnobEventHandler handles them: every direction but 0 drags horizontally,
  // a stepped parameter's wheel step is kept to three decimals (not to the step), the prompt opens
  // over the box's rectangle.
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::IMouseMod& mod, float delta) override;
  // The display text; with the box disabled its foreground alpha is halved.
  void Draw(iplug::IGraphics& g) override;
  // The prompt's answer, with the editor's mouse-over index as it was when the prompt opened.
  void SetValueFromUserInput(double value, int valIdx = 0) override;
  void SetDisabled(bool disable) override;

  // One wheel step in parameter units (ControlValues.h), direction +1 or -1, into slot 0.
  void StepValueInParamUnits(const iplug::IMouseMod& mod, int direction);

  bool mWheelStepsInParamUnits = false;
  bool mShowLabel;
  int mPromptMouseOverIdx = -1;

private:
  KnobEventHandler mEvents;
};

// The value box of a crossover frequency: the box with the neighbour limit (CrossoverRangeControl).
class IVParameterControlRangeQM : public CrossoverRangeControl<IVParameterControlQM>
{
public:
  IVParameterControlRangeQM(iplug::IRECT bounds, int paramIdx, const iplug::IText& text,
                            iplug::EDirection direction, bool disablePrompt, bool showLabel, double gearing,
                            int rangeParamIdx, int lowerParamIdx, int upperParamIdx, double minGap);
};
