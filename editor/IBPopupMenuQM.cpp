/*
 * A bitmap button for an enumerated parameter: a click opens the kit's value prompt for slot 0,
 * the optional wheel steps the value, and Draw shows either the frame for the value or the hover
 * frames.
 */
#include "editor/IBPopupMenuQM.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

using namespace iplug;

IBPopupMenuQM::IBPopupMenuQM(int x, int y, int paramIdx, const IBitmap& bitmap, bool useWheel,
                             IControlActionFunc actionFunc, bool invisible, bool hoverStyle)
    : IControl(BitmapFrameAt(static_cast<float>(x), static_cast<float>(y), bitmap), paramIdx,
               std::move(actionFunc)),
      IBitmapBase(this, bitmap), mUseWheel(useWheel), mInvisible(invisible), mHoverStyle(hoverStyle)
{
  mMouseIsOver = false;
  mDisablePrompt = false;
  // A double-click opens the menu just as a single click does.
  mDoubleClickAsClick = true;
}

void IBPopupMenuQM::OnMouseDown(float, float, const IMouseMod&)
{
  PromptUserInput(0);
}

void IBPopupMenuQM::OnMouseWheel(float, float, const IMouseMod&, float delta)
{
  if (!mUseWheel)
    return;
  const IParam* param = GetParam();
  if (!param)
    return;
  // Both truncated toward zero, so a delta below one whole step moves nothing.
  const int index = static_cast<int>(param->Value()) - static_cast<int>(delta);
  SetValue(Clamp01(static_cast<double>(index) / (param->GetMax() - param->GetMin())));
  SetDirty(true);
}

void IBPopupMenuQM::OnMouseOver(float, float, const IMouseMod&)
{
  mMouseIsOver = true;
  SetDirty(false);
}

void IBPopupMenuQM::OnMouseOut()
{
  mMouseIsOver = false;
  SetDirty(false);
}

void IBPopupMenuQM::OnRescale()
{
  // Replaces the bitmap with the UI's version for the current scale.
  mBitmap = GetUI()->GetScaledBitmap(mBitmap);
}

void IBPopupMenuQM::Draw(IGraphics& g)
{
  // An invisible button still takes clicks and opens its menu.
  if (mInvisible)
    return;
  if (mHoverStyle)
  {
    const IRECT frame = mRECT.GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                               static_cast<float>(mBitmap.FrameHeight()));
    g.DrawBitmap(mBitmap, frame, mMouseIsOver ? 2 : 1, &mBlend);
    return;
  }
  DrawBitmap(g);
}

void IBPopupMenuQM::SetDisabled(bool disable)
{
  IControl::SetDisabled(disable);
}
