/*
 * Four bitmap buttons inside one control rectangle that share a single enumerated parameter.
 * OnMouseDown finds the buttons containing the click and sends each one's target value,
 * normalised. Draw reads the parameter's integer value to pick the active button.
 */
#include "editor/IBRadioButtonsControl4.h"

#include "kit/IGraphics.h"
#include "kit/IPlugParameter.h"

using namespace iplug;

IBRadioButtonsControl4::IBRadioButtonsControl4(IRECT bounds, int paramIdx, const IRECT& rect0,
                                               const IBitmap& bitmap0, const IRECT& rect1,
                                               const IBitmap& bitmap1, const IRECT& rect2,
                                               const IBitmap& bitmap2, const IRECT& rect3,
                                               const IBitmap& bitmap3, bool toggleOff)
    : IControl(bounds, paramIdx), mButtonRects{rect0, rect1, rect2, rect3}, mButtonBitmaps{bitmap0, bitmap1,
                                                                                           bitmap2, bitmap3},
      mToggleOff(toggleOff)
{
  mDoubleClickAsClick = true;
}

void IBRadioButtonsControl4::OnMouseDown(float x, float y, const IMouseMod&)
{
  // Each button containing the point acts, so where rectangles overlap, several values are sent
  // and the last button hit wins.
  for (int i = 0; i < 4; ++i)
  {
    // Contains is false for an empty rectangle: L <= x < R and T <= y < B otherwise.
    if (!mButtonRects[static_cast<size_t>(i)].Contains(x, y))
      continue;
    const IParam* param = GetParam();
    if (!param)
      continue;
    double target = i;
    if (mToggleOff)
      target = param->Int() == i + 1 ? 0.0 : i + 1.0;
    SetValue(param->ToNormalizedForm(target));
    SetDirty(true);
  }
}

void IBRadioButtonsControl4::Draw(IGraphics& g)
{
  const IParam* param = GetParam();
  if (!param)
    return;
  const int v = param->Int();
  int active = -1;
  if (mToggleOff)
  {
    // With toggle-off, values 0 to 4 are drawable and 0 means no active button; without it, values
    // 0 to 3 are drawable. Any other value draws nothing at all.
    if (v < 0 || v > 4)
      return;
    active = v - 1;
  }
  else
  {
    if (v < 0 || v > 3)
      return;
    active = v;
  }
  // When active is -1, all four buttons are drawn with frame 1.
  if (active >= 0)
    g.DrawBitmap(mButtonBitmaps[static_cast<size_t>(active)], mButtonRects[static_cast<size_t>(active)], 2,
                 &mBlend);
  for (int i = 0; i < 4; ++i)
    if (i != active)
      g.DrawBitmap(mButtonBitmaps[static_cast<size_t>(i)], mButtonRects[static_cast<size_t>(i)], 1, &mBlend);
}
