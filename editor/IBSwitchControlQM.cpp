/*
 * Bitmap switch that records the modifiers of the click in progress.
 */
#include "editor/IBSwitchControlQM.h"

using namespace iplug;

void IBSwitchControlQM::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Set before the base call sends the value, so the handler sees them.
  mMouseDownMod = mod;
  IBSwitchControl::OnMouseDown(x, y, mod);
}

void IBSwitchControlQM::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mMouseDownMod.Clear();
  ISwitchControlBase::OnMouseUp(x, y, mod);
}

void IBSwitchControlQM::Draw(IGraphics& g)
{
  DrawBitmap(g);
}
