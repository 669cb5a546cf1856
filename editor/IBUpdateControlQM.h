#pragma once

#include "kit/IControl.h"

// The update icon: a click (any button) sends its command tag to the plug-in's handler
// (OnParamChange (tag, kSourceUI, -1); -1 sends nothing) and changes nothing else; a double-click
// sends it once, from its first click. It keeps no value: frame 2 while the mouse is over it, frame
// 1 otherwise, whatever value the plug-in gives it. Its tooltip is "Click to check for updates".
//
// The mouse-over flag is IControl's (mMouseIsOver), false at construction.
//
// Main thread only, like every control.
class IBUpdateControlQM : public iplug::IControl, public iplug::IBitmapBase
{
public:
  // One frame of bitmap at (x, y); no parameter.
  IBUpdateControlQM(int x, int y, const iplug::IBitmap& bitmap, int commandTag);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float, float, const iplug::IMouseMod&) override {}
  void OnMouseDrag(float, float, float, float, const iplug::IMouseMod&) override {}
  void OnMouseDblClick(float, float, const iplug::IMouseMod&) override {}
  void OnMouseWheel(float, float, const iplug::IMouseMod&, float) override {}
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::IGraphics& g) override;
  // Ignored: the icon's look depends on the mouse only.
  void SetValue(double, int = 0) override {}

  int mCommandTag;
};
