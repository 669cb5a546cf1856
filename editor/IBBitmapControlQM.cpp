/*
 * A bitmap control that ignores the mouse, sized to one frame at (x, y) and drawn by IBitmapBase.
 */
#include "editor/IBBitmapControlQM.h"

#include "editor/ControlValues.h"
#include "kit/IGraphics.h"

using namespace iplug;

IBBitmapControlQM::IBBitmapControlQM(int x, int y, const IBitmap& bitmap)
    : IControl(BitmapFrameAt(static_cast<float>(x), static_cast<float>(y), bitmap), kNoParameter, nullptr),
      IBitmapBase(this, bitmap)
{
}

void IBBitmapControlQM::Draw(IGraphics& g)
{
  DrawBitmap(g);
}
