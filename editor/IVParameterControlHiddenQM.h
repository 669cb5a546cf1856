#pragma once

#include "kit/IControl.h"

// An invisible control linked to a parameter that has no visible one (GUI scale, tooltips,
// keyboard control, update check), built with the kit's IControl constructor and the empty
// rectangle: it is never hit by the mouse, takes the values the plug-in pushes like any control of
// its parameter, and draws nothing.
//
// Main thread only, like every control.
class IVParameterControlHiddenQM : public iplug::IControl
{
public:
  using IControl::IControl;

  void Draw(iplug::IGraphics&) override {}
};
