/*
 * Implements the base control's value slots, how a value moves between the user, other controls
 * and the plug-in, the default mouse handling, and drawing a bitmap-strip frame for a value. A
 * user change ends in SetDirty(true), which clamps, gives the value to the other controls of the
 * same parameter through the context, sends it to the delegate, then runs the action function. A
 * value from the plug-in arrives through SetValueFromDelegate and only marks the control for
 * redraw. Members that need the context or the delegate check mGraphics or mDelegate, which stay
 * null until the context attaches the control.
 */
#include "kit/IControl.h"

#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"
#include "kit/IPopupMenu.h"

#include <algorithm>

namespace iplug
{
// mVals(1) creates slot 0, so a control always has at least one slot. The target rectangle starts
// equal to the draw rectangle.
IControl::IControl(const IRECT& bounds, int paramIdx, IControlActionFunc actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mVals(1), mActionFunc(std::move(actionFunc))
{
  mVals[0].paramIdx = paramIdx;
}

int IControl::GetParamIdx(int valIdx) const
{
  // An out-of-range slot reads as unlinked rather than indexing past the vector; GetParamIdx(1) on
  // a one-slot control gives kNoParameter.
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  // An out-of-range slot is ignored; no slot is ever added here.
  if (valIdx >= 0 && valIdx < NVals())
    mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  // Null in two cases: the control is not attached (no delegate), or the slot is unlinked.
  return mDelegate && paramIdx != kNoParameter ? mDelegate->GetParam(paramIdx) : nullptr;
}

bool IControl::LinkedToParam(int paramIdx) const
{
  // Without this guard, every unlinked slot, which stores kNoParameter, would count as a match.
  if (paramIdx == kNoParameter)
    return false;
  for (const Val& v : mVals)
    if (v.paramIdx == paramIdx)
      return true;
  return false;
}

double IControl::GetValue(int valIdx) const
{
  // An out-of-range slot reads as 0.0.
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

void IControl::SetValue(double value, int valIdx)
{
  if (valIdx >= 0 && valIdx < NVals())
    mVals[static_cast<size_t>(valIdx)].value = value;
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  // A drag in progress is not pulled away by values the plug-in sends.
  if (mGraphics && mGraphics->GetCapturedControl() == this)
    return;
  SetValue(value, valIdx);
  // No action is triggered, so the value does not go back to the plug-in or on to the peers. This
  // keeps SetDirty(true) on one control from bouncing between its peers.
  SetDirty(false, valIdx);
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  // An exact match skips everything, so re-entering the same value neither notifies the plug-in
  // nor runs the action.
  if (GetValue(valIdx) == value)
    return;
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
}

void IControl::SetValueToDefault(int valIdx)
{
  for (int v = 0; v < NVals(); ++v)
  {
    if (valIdx != kNoValIdx && v != valIdx)
      continue;
    // Unlinked slots keep their value, but SetDirty(true) below still runs for the same selection
    // and sends each linked slot's value.
    if (const IParam* param = GetParam(v))
      SetValue(param->ToNormalizedForm(param->GetDefault()), v);
  }
  SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  // Every slot is clamped, not only valIdx, so whatever SetValue stored is in 0..1 before anything
  // is sent; 1.3 goes out as 1.0.
  for (Val& v : mVals)
    v.value = std::clamp(v.value, 0.0, 1.0);
  mDirty = true;
  if (!triggerAction)
    return;
  for (int v = 0; v < NVals(); ++v)
  {
    if (valIdx != kNoValIdx && v != valIdx)
      continue;
    const int paramIdx = GetParamIdx(v);
    if (paramIdx == kNoParameter || !mGraphics || !mDelegate)
      continue;
    const double value = GetValue(v);
    mGraphics->ForControlWithParam(paramIdx,
                                   [this, value](IControl* peer, int peerValIdx)
                                   {
                                     if (peer != this)
                                       peer->SetValueFromDelegate(value, peerValIdx);
                                   });
    mDelegate->SendParameterValueFromUI(paramIdx, value, true);
  }
  // Runs once per call, after all slots, even when no slot is linked or the control is unattached.
  if (mActionFunc)
    mActionFunc(this);
}

void IControl::SetDisabled(bool disable)
{
  // Only the blend weight changes the look. The missing mouse input comes from the context, whose
  // hit test passes over disabled controls.
  mBlend.mWeight = disable ? 0.25f : 1.0f;
  mDisabled = disable;
  SetDirty(false);
}

int IControl::GetValIdxForPos(float, float) const
{
  return 0;
}

void IControl::PromptUserInput(int valIdx)
{
  // mDisablePrompt starts true, so this does nothing until DisablePrompt(false) has run.
  if (GetParamIdx(valIdx) == kNoParameter || mDisablePrompt || !mGraphics)
    return;
  mGraphics->PromptUserInput(*this, mRECT, valIdx);
}

void IControl::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx)
{
  const IParam* param = GetParam(valIdx);
  if (!selectedMenu || !param)
    return;
  const int idx = selectedMenu->GetChosenItemIdx();
  if (idx < 0)
    return;
  // The prompt's menu lists the display texts in order; a parameter without texts counts from
  // its minimum.
  double value = param->GetMin() + idx;
  if (param->NDisplayTexts() > 0)
    param->GetDisplayTextAtIdx(idx, &value);
  SetValueFromUserInput(param->ToNormalizedForm(value), valIdx);
}

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Only the right button acts, on the slot under the pointer (slot 0 unless a subclass overrides
  // GetValIdxForPos).
  if (mod.R)
    PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::OnMouseUp(float, float, const IMouseMod&) {}

void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  // The context calls OnMouseDown instead when GetDoubleClickAsClick is set, so such controls
  // never reset here.
  SetValueToDefault(GetValIdxForPos(x, y));
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  mMouseIsOver = true;
  SetDirty(false);
}

void IControl::OnMouseOut()
{
  mMouseIsOver = false;
  SetDirty(false);
}

bool IControl::OnKeyDown(float, float, const IKeyPress&)
{
  return false;
}

bool IControl::OnKeyUp(float, float, const IKeyPress&)
{
  return false;
}

void IControl::Draw(IGraphics&) {}

int IBitmapBase::FrameForValue(double value) const
{
  const int n = mBitmap.N();
  // Maps 0..1 onto frames 1..N with rounding. For N = 5: v = 0 gives 1; v = 0.6 gives 1 + int(2.9)
  // = 3; v = 1 gives 5. An out-of-range value such as -1 gives 1 + int(-3.5) = -2, which the clamp
  // raises to 1.
  const int frame = 1 + static_cast<int>(0.5 + value * static_cast<double>(n - 1));
  return std::clamp(frame, 1, n);
}

void IBitmapBase::DrawBitmap(IGraphics& g) const
{
  // mControl must be set. A bitmap without pixels has frame size 0 and draws nothing through
  // IGraphics::DrawBitmap.
  const IRECT frameRect = mControl->GetRECT().GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                                               static_cast<float>(mBitmap.FrameHeight()));
  g.DrawBitmap(mBitmap, frameRect, FrameForValue(mControl->GetValue()), &mControl->GetBlend());
}
} // namespace iplug
