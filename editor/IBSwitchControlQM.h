#pragma once

#include "kit/IControl.h"

// The maker's bitmap switch: a switch control that keeps a copy of the mouse modifiers of the
// click in progress, from mouse-down until mouse-up (cleared otherwise). The plug-in reads the
// copy on the band mute and solo switches to recognise a shift-click.
//
// Here only the part the plug-in core reads: the control linked to its parameter and the kept
// modifiers. Drawing, the bitmap and the mouse handling that fills and clears mMouseDownMod
// belong to the editor's full switch.
//
// Main thread only.
class IBSwitchControlQM : public iplug::IControl
{
public:
  explicit IBSwitchControlQM(int paramIdx) : iplug::IControl(paramIdx) {}

  iplug::IMouseMod mMouseDownMod;
};
