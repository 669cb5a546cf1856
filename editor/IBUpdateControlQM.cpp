/*
 * Bitmap icon with no parameter: a mouse-down sends its command tag to the delegate, and hovering
 * switches it between frame 1 and frame 2.
 */
#include "editor/IBUpdateControlQM.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

using namespace iplug;

IBUpdateControlQM::IBUpdateControlQM(int x, int y, const IBitmap& bitmap, int commandTag)
    : IControl(BitmapFrameAt(static_cast<float>(x), static_cast<float>(y), bitmap), kNoParameter, nullptr),
      IBitmapBase(this, bitmap), mCommandTag(commandTag)
{
  mMouseIsOver = false;
  SetTooltip("Click to check for updates");
}

void IBUpdateControlQM::OnMouseDown(float, float, const IMouseMod&)
{
  // A tag of -1 or a missing delegate sends nothing.
  if (mCommandTag != -1 && GetDelegate())
    GetDelegate()->OnParamChange(mCommandTag, kSourceUI, -1);
}

void IBUpdateControlQM::OnMouseOver(float, float, const IMouseMod&)
{
  mMouseIsOver = true;
  // The false flag only redraws the icon and runs no action function.
  SetDirty(false);
}

void IBUpdateControlQM::OnMouseOut()
{
  mMouseIsOver = false;
  SetDirty(false);
}

void IBUpdateControlQM::Draw(IGraphics& g)
{
  // Centred, so a rectangle larger than one frame leaves an even margin.
  const IRECT frame = mRECT.GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                             static_cast<float>(mBitmap.FrameHeight()));
  g.DrawBitmap(mBitmap, frame, mMouseIsOver ? 2 : 1, &mBlend);
}
