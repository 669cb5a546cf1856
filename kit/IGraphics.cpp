#include "kit/IGraphics.h"

namespace iplug
{
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
    : mDelegate(&delegate), mWidth(width), mHeight(height), mFPS(fps), mDrawScale(scale)
{
}

IGraphics::~IGraphics()
{
  mCapturedControl = nullptr;
  mControls.Empty(true);
}

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag)
{
  if (!control)
    return nullptr;
  if (!mControls.Add(control))
  {
    delete control;
    return nullptr;
  }
  control->mGraphics = this;
  control->mTag = ctrlTag;
  return control;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
  if (ctrlTag == kNoTag)
    return nullptr;
  for (int i = 0; i < NControls(); ++i)
    if (GetControl(i)->GetTag() == ctrlTag)
      return GetControl(i);
  return nullptr;
}

void IGraphics::DisableControl(int paramIdx, bool disable)
{
  ForControlWithParam(paramIdx, [disable](IControl* control) { control->SetDisabled(disable); });
}
} // namespace iplug
