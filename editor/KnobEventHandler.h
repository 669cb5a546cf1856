#pragma once

#include "kit/IControls.h"

#include <functional>

// The mouse behaviour the editor's bitmap knob and value box share: a drag moves the value by the
// gearing (ten times finer with Shift), the wheel steps it, a Ctrl-click sets the default, a
// double-click opens the kit's value prompt. A right-click does nothing.
//
// Each control owns one, bound at construction to the control and to the state it works on (the
// kit knob base's drag state, which only the control itself can reach, and the control's wheel
// and prompt members), and hands its mouse events on to it. Where the two controls differ, the
// handler takes the difference as an option. Every value change goes through the control's
// SetDirty with the action flag, so what a subclass adds there (the crossover limit) applies.
//
// Main thread only, like the controls.
class KnobEventHandler
{
public:
  // What a wheel step on a stepped parameter lands on.
  enum class SteppedWheel
  {
    // The nearest multiple of the step, through 10^(log10(1 / step)) (the knob).
    kMultipleOfStep,
    // Three decimals, wherever the step lies (the value box).
    kThreeDecimals
  };

  struct Options
  {
    // Direction 2 drags vertically with downward increase (the knob); false: it is horizontal like
    // any direction but 0 (the value box).
    bool directionTwoIsDownward;
    SteppedWheel steppedWheel;
    // The rectangle the value prompt opens over; asked only when a prompt opens.
    std::function<iplug::IRECT()> promptRect;
  };

  // References into the control: they live as long as it does.
  struct State
  {
    const iplug::EDirection& direction;
    const double& gearing;
    const bool& hideCursorOnDrag;
    bool& mouseDown;
    // The normalised value the drag keeps, unsnapped, so that small movements add up.
    double& dragValue;
    const bool& wheelStepsInParamUnits;
    // The editor's mouse-over control index as it was when the prompt opened.
    int& promptMouseOverIdx;
  };

  KnobEventHandler(iplug::IKnobControlBase& control, const State& state, Options options);
  KnobEventHandler(const KnobEventHandler&) = delete;
  KnobEventHandler& operator=(const KnobEventHandler&) = delete;

  // Keeps the value for the drag and hides and locks the cursor; with Ctrl, the parameter's default
  // for the value index at (x, y).
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod);
  // Shows the cursor again.
  void OnMouseUp();
  // Moves the kept value by the distance over the drag rectangle / gearing (/ 10 more with Shift),
  // clamped to 0..1; a stepped parameter is set to the step below the kept value. Nothing with Ctrl.
  void OnMouseDrag(float dX, float dY, const iplug::IMouseMod& mod);
  // The kit's value prompt over Options::promptRect, unless the control's prompt is disabled
  // (never a reset to the default).
  void OnMouseDblClick(float x, float y);
  // Per unit of delta 0.01 of the normalised range, 0.001 with Shift, 0.1 with Ctrl (Ctrl wins);
  // a stepped parameter moves one step in the delta's direction, landing as Options::steppedWheel
  // says. Or, with wheelStepsInParamUnits, StepValueInParamUnits.
  void OnMouseWheel(const iplug::IMouseMod& mod, float delta);
  // One wheel step in parameter units (ControlValues.h), direction +1 or -1, into slot 0; does not
  // mark the control dirty.
  void StepValueInParamUnits(const iplug::IMouseMod& mod, int direction);
  // The prompt's answer through the kit's IControl::SetValueFromUserInput, with the editor's
  // mouse-over index as it was when the prompt opened, and put back after.
  void SetValueFromUserInput(double value, int valIdx);

private:
  iplug::IKnobControlBase& mControl;
  State mState;
  Options mOptions;
};
