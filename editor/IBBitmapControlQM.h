#pragma once

#include "kit/IControl.h"

// A bitmap that ignores the mouse (the editor's background): one frame at (x, y), no parameter, so
// it shows frame 1. Mouse down, up, drag, double-click and wheel do nothing, and no value prompt
// opens, not even on a right-click.
//
// Main thread only, like every control.
class IBBitmapControlQM : public iplug::IControl, public iplug::IBitmapBase
{
public:
  IBBitmapControlQM(int x, int y, const iplug::IBitmap& bitmap);

  void OnMouseDown(float, float, const iplug::IMouseMod&) override {}
  void OnMouseUp(float, float, const iplug::IMouseMod&) override {}
  void OnMouseDrag(float, float, float, float, const iplug::IMouseMod&) override {}
  void OnMouseDblClick(float, float, const iplug::IMouseMod&) override {}
  void OnMouseWheel(float, float, const iplug::IMouseMod&, float) override {}
  void Draw(iplug::IGraphics& g) override;
};
