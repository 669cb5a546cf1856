/*
 * The corner resize handle. Its constructor turns the command tags it is given into a resize mode
 * once. Mouse down and double-click set the context's resize mode from that, and rescale events
 * become done tags. Every tag goes through Send, which drops -1 and does nothing without a
 * delegate.
 */
#include "editor/IBCornerResizerControlQM.h"

#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

using namespace iplug;

namespace
{
int ModeForTags(int sizeDone, int sizeReset, int scaleDone, int scaleReset)
{
  const bool size = sizeDone != -1 && sizeReset != -1;
  const bool noSize = sizeDone == -1 && sizeReset == -1;
  const bool scale = scaleDone != -1 && scaleReset != -1;
  const bool noScale = scaleDone == -1 && scaleReset == -1;
  if (size && scale)
    return 0;
  if (size && noScale)
    return 1;
  if (noSize && scale)
    return 2;
  // A half-filled pair (one tag -1, the other not) also lands here, so such a handle sends no tag
  // at all.
  return -1;
}
} // namespace

IBCornerResizerControlQM::IBCornerResizerControlQM(IRECT graphicsBounds, const IBitmap& bitmap,
                                                   int sizeDoneTag, int sizeResetTag, int scaleDoneTag,
                                                   int scaleResetTag, float drawOffsetX, float drawOffsetY)
    : ICornerResizerControl(graphicsBounds, static_cast<float>(bitmap.W())), IBitmapBase(this, bitmap),
      mSizeDoneTag(sizeDoneTag), mSizeResetTag(sizeResetTag), mScaleDoneTag(scaleDoneTag),
      mScaleResetTag(scaleResetTag),
      mResizeMode(ModeForTags(sizeDoneTag, sizeResetTag, scaleDoneTag, scaleResetTag)),
      mDrawOffsetX(drawOffsetX), mDrawOffsetY(drawOffsetY)
{
}

void IBCornerResizerControlQM::Send(int tag)
{
  if (tag != -1 && GetDelegate())
    GetDelegate()->OnParamChange(tag, kSourceUI, -1);
}

void IBCornerResizerControlQM::OnMouseDown(float, float, const IMouseMod& mod)
{
  IGraphics* ui = GetUI();
  if (mResizeMode == 0)
    ui->mResizeMode = mod.C ? kResizeScale : kResizeSize;
  else if (mResizeMode == 1)
    ui->mResizeMode = kResizeSize;
  else if (mResizeMode == 2)
    ui->mResizeMode = kResizeScale;
  // Set in every mode, -1 included, so in mode -1 the drag runs with whatever resize mode the
  // context already had.
  ui->mDragResizing = true;
}

void IBCornerResizerControlQM::OnMouseDblClick(float, float, const IMouseMod& mod)
{
  IGraphics* ui = GetUI();
  // In mode 0 Ctrl picks the scale reset and its absence the size reset; in mode -1 both flags are
  // false and nothing is sent.
  const bool scale = mResizeMode == 2 || (mResizeMode == 0 && mod.C);
  const bool size = mResizeMode == 1 || (mResizeMode == 0 && !mod.C);
  if (scale)
  {
    ui->mResizeMode = kResizeScale;
    Send(mScaleResetTag);
  }
  else if (size)
  {
    ui->mResizeMode = kResizeSize;
    Send(mSizeResetTag);
  }
}

void IBCornerResizerControlQM::OnRescale()
{
  if (mResizeMode == -1)
    return;
  Send(GetUI()->mResizeMode == kResizeScale ? mScaleDoneTag : mSizeDoneTag);
}

void IBCornerResizerControlQM::OnResize()
{
  const float w = static_cast<float>(GetUI()->Width());
  const float h = static_cast<float>(GetUI()->Height());
  // The handle stays a square of the bitmap's width; e.g. a 500x400 editor with a 20-wide bitmap
  // gets (480, 380, 500, 400).
  const float s = static_cast<float>(mBitmap.W());
  SetTargetAndDrawRECTs(IRECT(w - s, h - s, w, h));
}

void IBCornerResizerControlQM::Draw(IGraphics& g)
{
  // The offset moves only the painted bitmap; mRECT, which takes the mouse, stays where it is.
  const IRECT r = mRECT.GetTranslated(mDrawOffsetX, mDrawOffsetY);
  const int frame = mMouseIsOver || g.mDragResizing ? 2 : 1;
  g.DrawBitmap(mBitmap, r, frame, &mBlend);
}
