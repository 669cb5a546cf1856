#include "kit/IControl.h"

#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

namespace iplug
{
IGEditorDelegate* IControl::GetDelegate() const
{
  return mGraphics ? mGraphics->GetDelegate() : nullptr;
}

void IControl::SetValueFromDelegate(double normalized)
{
  if (mGraphics && mGraphics->GetCapturedControl() == this)
    return;
  if (normalized != mValue)
  {
    mValue = normalized;
    SetDirty(false);
  }
}

void IControl::SetDirty(bool triggerAction)
{
  mDirty = true;
  if (!triggerAction || mParamIdx == kNoParameter || !mGraphics)
    return;
  const double value = mValue;
  GetDelegate()->SendParameterValueFromUI(mParamIdx, value, true);
  mGraphics->ForControlWithParam(mParamIdx,
                                 [this, value](IControl* peer)
                                 {
                                   if (peer != this)
                                     peer->SetValueFromDelegate(value);
                                 });
}

void IControl::SetDisabled(bool disable)
{
  if (disable == mDisabled)
    return;
  mDisabled = disable;
  SetDirty(false);
}
} // namespace iplug
