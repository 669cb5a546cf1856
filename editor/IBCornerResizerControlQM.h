#pragma once

#include "kit/IControls.h"

// The bitmap handle in the editor's bottom-right corner. A drag resizes the editor through the
// context's drag-resize (the draw scale or the logical size, by mResizeMode and Ctrl); the handle
// itself only sends command tags to the plug-in: a "done" tag after every resize and rescale of the
// editor, a "reset" tag on a double-click. Frame 2 shows while the mouse is over the handle or a
// drag-resize runs, frame 1 otherwise.
//
// Main thread only, like every control. The context owns it apart from its control list.
class IBCornerResizerControlQM : public iplug::ICornerResizerControl, public iplug::IBitmapBase
{
public:
  // graphicsBounds: the editor's (0, 0, width, height); the handle is the square of the bitmap's
  // width in its bottom-right corner, 1 inside every edge until the first resize. A tag of -1 is no
  // command. drawOffsetX and Y shift the bitmap where it is drawn.
  IBCornerResizerControlQM(iplug::IRECT graphicsBounds, const iplug::IBitmap& bitmap, int sizeDoneTag,
                           int sizeResetTag, int scaleDoneTag, int scaleResetTag, float drawOffsetX,
                           float drawOffsetY);

  // Sets the context's resize mode by mResizeMode (mode 0: scale with Ctrl, else size; mode -1
  // leaves it), then starts the drag-resize in every mode.
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  // Sends the reset tag of the mode (mode 0: scale with Ctrl, else size); nothing in mode -1.
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  // The context rescaled or resized the editor: sends the scale-done tag in kResizeScale, else the
  // size-done tag; nothing in mode -1.
  void OnRescale() override;
  // Back into the corner: (W - s, H - s, W, H) of the editor's logical size, s the bitmap's width.
  void OnResize() override;
  void Draw(iplug::IGraphics& g) override;

  int mSizeDoneTag;
  int mSizeResetTag;
  int mScaleDoneTag;
  int mScaleResetTag;
  // 0 all four tags in use, 1 the size pair only, 2 the scale pair only, -1 none (no tag is sent).
  int mResizeMode;
  float mDrawOffsetX;
  float mDrawOffsetY;

private:
  void Send(int tag);
};
