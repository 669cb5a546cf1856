#pragma once

#include "kit/IControl.h"
#include "kit/WDLPtrList.h"

namespace iplug
{
class IGEditorDelegate;

// An editor context: the controls of one opening of the editor, its size and draw scale, and the
// tooltip switch. Only what the plug-in core relies on; drawing, events and resizing belong to the
// editor. The delegate owns an open context (IGEditorDelegate::OpenUI), and the context owns its
// controls.
//
// Main thread only.
class IGraphics
{
public:
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 0, float scale = 1.0f);
  virtual ~IGraphics();

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }

  // Takes ownership of control and gives it ctrlTag; returns it, or null (control deleted) when
  // the list cannot grow.
  IControl* AttachControl(IControl* control, int ctrlTag = kNoTag);
  int NControls() const { return mControls.GetSize(); }
  IControl* GetControl(int idx) const { return mControls.Get(idx); }
  // The first control carrying ctrlTag, or null (also for kNoTag).
  IControl* GetControlWithTag(int ctrlTag) const;

  // Calls func(control) for every control linked to paramIdx, in attachment order.
  template <typename Func> void ForControlWithParam(int paramIdx, Func&& func) const
  {
    for (int i = 0; i < NControls(); ++i)
    {
      IControl* control = GetControl(i);
      if (control->GetParamIdx() == paramIdx && paramIdx != kNoParameter)
        func(control);
    }
  }

  // Disables (or enables) every control linked to paramIdx.
  void DisableControl(int paramIdx, bool disable);

  // Tooltips are on when the context is made.
  void EnableTooltips(bool enable) { mTooltipsEnabled = enable; }
  bool TooltipsEnabled() const { return mTooltipsEnabled; }

  // The control that holds the mouse (from a mouse-down on it until the mouse-up), or null. The
  // editor's event handling sets it; a control that holds the mouse ignores values sent by the
  // plug-in.
  void SetCapturedControl(IControl* control) { mCapturedControl = control; }
  IControl* GetCapturedControl() const { return mCapturedControl; }

private:
  IGEditorDelegate* mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  bool mTooltipsEnabled = true;
  IControl* mCapturedControl = nullptr;
  WDL_PtrList<IControl> mControls; // owned
};
} // namespace iplug
