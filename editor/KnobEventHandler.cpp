/*
 * Mouse handling for knob-like controls. Each event reads or writes the control through its base
 * and through the referenced State, so the drag value, cursor hiding and prompt index live in the
 * control. A drag builds up an unsnapped normalised value between mouse-down and mouse-up. The
 * wheel starts from the control's current value instead.
 */
#include "editor/KnobEventHandler.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace iplug;

KnobEventHandler::KnobEventHandler(IKnobControlBase& control, const State& state, Options options)
    : mControl(control), mState(state), mOptions(std::move(options))
{
}

void KnobEventHandler::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mState.mouseDown = true;
  // The drag starts from the control's current value, so it does not jump from where the last drag
  // ended.
  mState.dragValue = mControl.GetValue();
  if (mState.hideCursorOnDrag)
    mControl.GetUI()->HideMouseCursor(true, true);
  // Ctrl resets at once, and the drag does nothing while Ctrl is held.
  if (mod.C)
    mControl.SetValueToDefault(mControl.GetValIdxForPos(x, y));
}

void KnobEventHandler::OnMouseUp()
{
  mState.mouseDown = false;
  if (mState.hideCursorOnDrag)
    mControl.GetUI()->HideMouseCursor(false, true);
}

void KnobEventHandler::OnMouseDrag(float dX, float dY, const IMouseMod& mod)
{
  if (mod.C)
    return;
  const double gearing = mod.S ? mState.gearing * 10.0 : mState.gearing;
  const IRECT r = mControl.GetKnobDragBounds();
  // Screen y grows downward, hence the subtraction: 20 px up on a 100 px high rectangle with
  // gearing 1 adds 0.2.
  if (mState.direction == kVertical)
    mState.dragValue -= static_cast<double>(dY) / static_cast<double>(r.H()) / gearing;
  else if (mState.direction == 2 && mOptions.directionTwoIsDownward)
    mState.dragValue += static_cast<double>(dY) / static_cast<double>(r.H()) / gearing;
  else
    mState.dragValue += static_cast<double>(dX) / static_cast<double>(r.W()) / gearing;
  // Clamped here, so after dragging past an end, moving back changes the value at once.
  mState.dragValue = std::clamp(mState.dragValue, 0.0, 1.0);

  // Only the value set snaps to the step: the kept value goes on adding up small movements.
  mControl.SetValue(DragValueOnStep(mControl.GetParam(), mState.dragValue));
  mControl.SetDirty(true);
}

void KnobEventHandler::OnMouseDblClick(float x, float y)
{
  if (mControl.GetPromptDisabled())
    return;
  IGraphics* ui = mControl.GetUI();
  mState.promptMouseOverIdx = ui->mMouseOverIdx;
  ui->PromptUserInput(mControl, mOptions.promptRect(), mControl.GetValIdxForPos(x, y));
}

void KnobEventHandler::OnMouseWheel(const IMouseMod& mod, float delta)
{
  if (mState.wheelStepsInParamUnits)
  {
    // Only the sign of delta counts, one step per event whatever its size.
    StepValueInParamUnits(mod, delta > 0.0f ? 1 : -1);
    mControl.SetDirty(true);
    return;
  }
  const double increment = mod.C ? 0.1 : (mod.S ? 0.001 : 0.01);
  double value = mControl.GetValue() + static_cast<double>(delta) * increment;
  const IParam* param = mControl.GetParam();
  // The range check keeps the conversion back to 0..1 from dividing by zero.
  if (param && param->GetStepped() && param->GetStep() > 0.0 && delta != 0.0f &&
      param->GetMax() > param->GetMin())
  {
    const double min = param->GetMin();
    const double max = param->GetMax();
    const double step = param->GetStep();
    // Worked in real units. With min 0, max 10, step 1 and value 0.35: 3.5 + 1 = 4.5. Three
    // decimals keep 4.5, giving 0.45. The multiple-of-step path, with k = 1, rounds to 5, giving
    // 0.5.
    double real =
        std::clamp(min + mControl.GetValue() * (max - min) + (delta > 0.0f ? step : -step), min, max);
    // Halves away from zero, as std::round does, in both.
    if (mOptions.steppedWheel == SteppedWheel::kMultipleOfStep)
    {
      const double k = std::pow(10.0, std::log10(1.0 / step));
      real = std::round(real * k) / k;
    }
    else
      real = std::round(real * 1000.0) / 1000.0;
    value = (real - min) / (max - min);
  }
  // SetDirty clamps the value to 0..1.
  mControl.SetValue(value);
  mControl.SetDirty(true);
}

void KnobEventHandler::StepValueInParamUnits(const IMouseMod& mod, int direction)
{
  // Without a parameter nothing changes.
  if (const IParam* param = mControl.GetParam())
    mControl.SetValue(StepInParamUnits(*param, mod, direction));
}

void KnobEventHandler::SetValueFromUserInput(double value, int valIdx)
{
  IGraphics* ui = mControl.GetUI();
  const int mouseOverIdx = ui->mMouseOverIdx;
  ui->mMouseOverIdx = mState.promptMouseOverIdx;
  mControl.IControl::SetValueFromUserInput(value, valIdx);
  ui->mMouseOverIdx = mouseOverIdx;
}
