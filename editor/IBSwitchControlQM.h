#pragma once

#include "kit/IControls.h"

// The maker's bitmap switch: the kit's frame-strip switch that keeps a copy of the mouse modifiers
// of the click in progress, from its mouse-down until its mouse-up (cleared otherwise). The
// plug-in reads the copy on the band mute and solo switches to recognise a shift-click: the copy
// is made before the switch sends its new value, so the plug-in's handler, which runs inside
// that send, sees the modifiers of this very click.
//
// Main thread only.
class IBSwitchControlQM : public iplug::IBSwitchControl
{
public:
  IBSwitchControlQM(float x, float y, const iplug::IBitmap& bitmap, int paramIdx)
      : iplug::IBSwitchControl(x, y, bitmap, paramIdx)
  {
  }

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;

  iplug::IMouseMod mMouseDownMod;
};
