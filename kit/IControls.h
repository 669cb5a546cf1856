#pragma once

#include "kit/IControl.h"

namespace iplug
{
// [main-thread] Every member of every control here, as IControl.

// A control dragged to change its value: drag direction (kept as given; 0 vertical), gearing,
// whether the cursor hides during a drag, whether the mouse is down on it, and the value a drag
// keeps. The mouse handling is the subclass's.
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = kVertical,
                   double gearing = 4.0)
      : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
  {
  }

  // The rectangle a drag's distance is measured against: the target rectangle.
  virtual IRECT GetKnobDragBounds() { return mTargetRECT; }

protected:
  EDirection mDirection;
  double mGearing;
  bool mHideCursorOnDrag = true;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

// A knob drawn from a strip of frames.
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction = kVertical,
                double gearing = 4.0)
      : IKnobControlBase(bounds, paramIdx, direction, gearing), IBitmapBase(this, bitmap)
  {
  }

  void Draw(IGraphics& g) override { DrawBitmap(g); }
  // The same bitmap, prepared for the context's current draw scale.
  void OnRescale() override;
};

// A control stepping through a number of states. A double-click reaches it as a second mouse-down.
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter,
                     IControlActionFunc actionFunc = nullptr, int numStates = 2);

  // The number of states from the linked parameter's range (max - min + 1), at least 2.
  void OnInit() override;
  // Marks the control pressed.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Clears the pressed mark and redraws.
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int GetNumStates() const { return mNumStates; }
  bool GetMouseDown() const { return mMouseDown; }

protected:
  int mNumStates;
  bool mMouseDown = false;
};

// A switch drawn from a strip of frames: one frame at (x, y), each click steps to the next frame
// and wraps after the last.
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  // Marks it pressed; value += 1 / (N - 1) for N frames (1 for N < 2), back to 0 past 1; then
  // SetDirty(true).
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override { DrawBitmap(g); }
  void OnRescale() override;
};

// The handle in the editor's bottom-right corner that starts a drag-resize: an s x s square,
// s = size, one unit inside the corner of the graphics bounds. Shows the diagonal-resize cursor
// while the mouse is over it.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size);

  // Starts a drag-resize in the context's current resize mode.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // Back into the corner: (W - s, H - s, W, H) of the context's logical size.
  void OnResize() override;

  float GetSize() const { return mSize; }
  const IRECT& GetInitialGraphicsBounds() const { return mInitialGraphicsBounds; }

protected:
  float mSize;
  IRECT mInitialGraphicsBounds;
  ECursor mPrevCursor = ECursor::kArrow;
};
} // namespace iplug
