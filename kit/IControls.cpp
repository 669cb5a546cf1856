/*
 * Implements the bitmap knob and switch, the switch base that counts states and tracks the press,
 * and the corner resizer that starts a drag-resize in the context. The resizer only sets the
 * context's drag flag; the context then routes drags to its own resize logic and ends the resize
 * on mouse-up.
 */
#include "kit/IControls.h"

#include "kit/IGraphics.h"
#include "kit/IPlugEditorDelegate.h"

#include <cmath>

namespace iplug
{
void IBKnobControl::OnRescale()
{
  // Reloads the same resource, frame count and layout at the context's current scale; the control
  // must be attached.
  mBitmap = GetUI()->GetScaledBitmap(mBitmap);
}

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IControlActionFunc actionFunc,
                                       int numStates)
    : IControl(bounds, paramIdx, std::move(actionFunc)), mNumStates(numStates)
{
  mDoubleClickAsClick = true;
}

void ISwitchControlBase::OnInit()
{
  if (const IParam* param = GetParam())
    mNumStates = std::max(2, static_cast<int>(std::lround(param->GetRange())) + 1);
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

namespace
{
IRECT FrameAt(float x, float y, const IBitmap& bitmap)
{
  return IRECT(x, y, x + static_cast<float>(bitmap.FrameWidth()),
               y + static_cast<float>(bitmap.FrameHeight()));
}
} // namespace

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameAt(x, y, bitmap), paramIdx, nullptr, bitmap.N()), IBitmapBase(this, bitmap)
{
}

void IBSwitchControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  ISwitchControlBase::OnMouseDown(x, y, mod);
  const int n = mBitmap.N();
  // Steps through the frames, e.g. N = 3 steps by 0.5: 0, 0.5, 1, then 1.5 wraps to 0. The 1.001
  // margin keeps a sum that rounding puts just above 1, as with N = 4, on the last frame.
  double value = GetValue() + (n < 2 ? 1.0 : 1.0 / static_cast<double>(n - 1));
  if (value > 1.001)
    value = 0.0;
  SetValue(value);
  SetDirty(true);
}

void IBSwitchControl::OnRescale()
{
  mBitmap = GetUI()->GetScaledBitmap(mBitmap);
}

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size)
    : IControl(IRECT(graphicsBounds.R - size + 1.0f, graphicsBounds.B - size + 1.0f, graphicsBounds.R - 1.0f,
                     graphicsBounds.B - 1.0f)),
      mSize(size), mInitialGraphicsBounds(graphicsBounds)
{
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&)
{
  // From here on, the context sends drags to OnDragResize and ends the resize on mouse-up.
  GetUI()->mDragResizing = true;
}

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&)
{
  // The previous cursor is kept so OnMouseOut can restore it.
  mPrevCursor = GetUI()->SetMouseCursor(ECursor::kSizeNWSE);
  mMouseIsOver = true;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseOut()
{
  GetUI()->SetMouseCursor(mPrevCursor);
  mMouseIsOver = false;
  SetDirty(false);
}

void ICornerResizerControl::OnResize()
{
  const float w = static_cast<float>(GetUI()->Width());
  const float h = static_cast<float>(GetUI()->Height());
  SetTargetAndDrawRECTs(IRECT(w - mSize, h - mSize, w, h));
}
} // namespace iplug
