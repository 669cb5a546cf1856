#pragma once

#include "kit/IControls.h"

// The editor's numeric value box: one parameter's display text (the parameter's value, not the
// box's own slot), optionally followed by a space and the unit label, in the box's text style
// inside its rectangle; no bitmap and no hover look. A drag changes the value by the gearing (ten
// times finer with Shift), the wheel steps it, a Ctrl-click sets the default, and a double-click
// opens the kit's value prompt over the box. A right-click does nothing.
//
// Main thread only, like every control.
class IVParameterControlQM : public iplug::IKnobControlBase
{
public:
  // direction: 0 vertical (up increases), anything else horizontal. disablePrompt: no prompt on
  // double-click. showLabel: mShowLabel.
  IVParameterControlQM(iplug::IRECT bounds, int paramIdx, const iplug::IText& text,
                       iplug::EDirection direction, bool disablePrompt, bool showLabel, double gearing);

  // Keeps the value for the drag and hides the cursor; with Ctrl, the parameter's default.
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  // Moves the kept value by the distance over the drag rectangle / gearing (/ 10 more with Shift),
  // clamped to 0..1; a stepped parameter is set to the step below the kept value. Nothing with Ctrl.
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  // The kit's value prompt over the box (never a reset to the default).
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  // Per unit of delta 0.01 of the normalised range, 0.001 with Shift, 0.1 with Ctrl; a stepped
  // parameter moves one step, kept to three decimals (not to the step). Or StepValueInParamUnits.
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
};

// The value box of a crossover frequency: every value it takes, whatever its source (drag, wheel,
// Ctrl-click, prompt, values the plug-in pushes, enabling, mouse over and out), is limited to its
// neighbours (CrossoverRange.h) when it is marked dirty, before the kit sends it on.
class IVParameterControlRangeQM : public IVParameterControlQM
{
public:
  IVParameterControlRangeQM(iplug::IRECT bounds, int paramIdx, const iplug::IText& text,
                            iplug::EDirection direction, bool disablePrompt, bool showLabel, double gearing,
                            int rangeParamIdx, int lowerParamIdx, int upperParamIdx, double minGap);

  void SetDirty(bool triggerAction = true, int valIdx = iplug::kNoValIdx) override;
  // Limits slot 0; does not mark the box dirty.
  void ClampToNeighbours();

  int mRangeParamIdx;
  int mLowerParamIdx;
  int mUpperParamIdx;
  double mMinGap;
};
