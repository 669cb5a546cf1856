#pragma once

#include "kit/IControl.h"

#include <array>

// Four bitmap buttons that together select the value of one enumerated parameter. Each button has
// its own rectangle and two-frame bitmap (frame 1 inactive, frame 2 active). With toggle-off,
// button i selects value i + 1 and a click on the active button selects 0 (no button active);
// without, button i selects value i. A double-click is two clicks. The drawing follows the
// parameter's value, not the control's own; the bitmaps stay those given at construction when the
// editor is rescaled.
//
// Main thread only.
class IBRadioButtonsControl4 : public iplug::IControl
{
public:
  IBRadioButtonsControl4(iplug::IRECT bounds, int paramIdx, const iplug::IRECT& rect0,
                         const iplug::IBitmap& bitmap0, const iplug::IRECT& rect1,
                         const iplug::IBitmap& bitmap1, const iplug::IRECT& rect2,
                         const iplug::IBitmap& bitmap2, const iplug::IRECT& rect3,
                         const iplug::IBitmap& bitmap3, bool toggleOff);

  // Every button hit at (x, y), in order 0 to 3, sets its target value and sends it.
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  // The active button with frame 2, then the others with frame 1; nothing for a value that names
  // no button state.
  void Draw(iplug::IGraphics& g) override;

  std::array<iplug::IRECT, 4> mButtonRects;
  std::array<iplug::IBitmap, 4> mButtonBitmaps;
  bool mToggleOff;
};
