#pragma once

#include "kit/IControl.h"

// A bitmap button for an enumerated parameter: shows the frame for the parameter's value, and a
// click (any button; a double-click is a second click, never a reset) opens the kit's menu of the
// parameter's display texts with the current one checked; the chosen entry is set and sent, the
// current one or no choice changes nothing. Options: the wheel steps through the entries (a positive
// delta to an earlier one); the button draws nothing but still opens its menu; or it shows frame 1,
// and frame 2 while the mouse is over it, instead of the frame for the value.
//
// The mouse-over flag is IControl's (mMouseIsOver), false at construction.
//
// Main thread only, like every control.
class IBPopupMenuQM : public iplug::IControl, public iplug::IBitmapBase
{
public:
  // The rectangle is one frame of bitmap at (x, y); bitmap has one frame per entry.
  IBPopupMenuQM(int x, int y, int paramIdx, const iplug::IBitmap& bitmap, bool useWheel,
                iplug::IControlActionFunc actionFunc, bool invisible, bool hoverStyle);

  // The kit's value prompt for slot 0 (IControl::PromptUserInput).
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  // With mUseWheel: entry = int(value) - int(delta), normalised, clamped and sent.
  void OnMouseWheel(float x, float y, const iplug::IMouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  // The same bitmap, prepared for the editor's new scale.
  void OnRescale() override;
  void Draw(iplug::IGraphics& g) override;
  // As the kit's: a quarter of the opacity while disabled, then redrawn.
  void SetDisabled(bool disable) override;

  bool mUseWheel;
  bool mInvisible;
  bool mHoverStyle;
};
