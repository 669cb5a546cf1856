#pragma once

#include "kit/IBitmap.h"
#include "kit/IControl.h"
#include "kit/IGraphicsStructs.h"
#include "kit/IPopupMenu.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{
class ICornerResizerControl;
class IGEditorDelegate;
class IGraphicsRenderer;
class IPopupMenuControl;
class ITextEntryControl;

// An editor context: one opening of the editor. It holds the controls (a list in attach order,
// with tags), the corner resizer apart from the list, and two overlays drawn inside the editor
// (popup menus and text entry); it loads bitmaps and fonts from the bundle's resources, draws the
// controls into pixels at its draw scale, dispatches mouse and key events to them, shows tooltips,
// and resizes and rescales. The platform (IGraphicsLinux) adds the window, or runs headless.
//
// Coordinates are logical units: the editor is Width() x Height() at any draw scale; its pixels
// are that times GetDrawScale(), rounded up.
//
// Event delivery. A mouse-down goes to the topmost control under the pointer: an overlay that is
// shown first (it takes the mouse), then the corner resizer, then the list from last to first.
// Disabled controls and controls with an empty rectangle get no mouse input. The control that took
// the mouse-down holds the mouse: the drags and the mouse-up go to it, and values the plug-in sends
// pass it over (IControl::SetValueFromDelegate), until the mouse-up. While mDragResizing, drags
// resize the editor (OnDragResize) and the mouse-up ends it (EndDragResize). With mouse-over on,
// mMouseOverIdx follows the list control under the pointer (-1 over none, over the resizer or an
// overlay) and OnMouseOver / OnMouseOut fire when it changes. A double-click reaches a control
// with the double-click-as-click flag as a second mouse-down, every other as OnMouseDblClick.
// Keys go to the control under the pointer (not list index 0), then to the key handler.
//
// [main-thread] Every member. The delegate owns an open context; the context owns everything attached.
class IGraphics
{
public:
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.0f);
  virtual ~IGraphics();

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  // Logical size, and the pixel size at the draw scale.
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int WindowWidth() const;
  int WindowHeight() const;
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }

  // ---- Resources -------------------------------------------------------------------------------
  // The bundle identifier and the shared-resources subpath: bitmaps and fonts are read from
  // "<folder of the loaded bundle>/Resources/<subpath>/". SetResourcePath names a folder instead.
  void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  void SetSharedResourcesSubPath(const char* subPath) { mSharedResourcesSubPath = subPath ? subPath : ""; }
  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.c_str(); }
  void SetResourcePath(const char* folder) { mResourcePath = folder ? folder : ""; }
  std::string GetResourceFolder() const;

  // A TrueType file of the resources under identifier id (the IText font name). False when it
  // cannot be read.
  bool LoadFont(const char* id, const char* fileName);
  // A PNG of the resources with nStates frames, prepared for targetScale (0: the draw scale); above
  // scale 1 "name@2x.png" is used where it exists. A missing file gives an empty bitmap.
  IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false,
                     float targetScale = 0.0f);
  // The same resource for the current draw scale.
  IBitmap GetScaledBitmap(const IBitmap& bitmap);

  // ---- Drawing (inside IControl::Draw) ---------------------------------------------------------
  // Width and height of str in style text; bounds becomes a rectangle of that size aligned in
  // bounds as the style says (from an empty rectangle: at 0, 0). Returns the width.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  // Frame frame (1-based) of bitmap at the top-left of bounds, clipped to bounds, with the
  // blend's weight as opacity. Always drawn from the resource prepared for the current draw scale.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1, const IBlend* blend = nullptr);

  // ---- Controls --------------------------------------------------------------------------------
  // Takes ownership of control, appends it to the list and registers tag (0 or more) for
  // GetControlWithTag; the control's OnInit runs. A tag already in use refuses the control: it is
  // deleted and the result is null.
  IControl* AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int tag) const;
  // List index of control, or -1.
  int GetControlIdx(const IControl* control) const;
  // Calls func(control, valIdx) for every list control with a value slot linked to paramIdx.
  template <typename Func> void ForControlWithParam(int paramIdx, Func&& func) const
  {
    if (paramIdx == kNoParameter)
      return;
    for (const auto& control : mControls)
      for (int v = 0; v < control->NVals(); ++v)
        if (control->GetParamIdx(v) == paramIdx)
          func(control.get(), v);
  }
  // SetDisabled (disable) on every control linked to paramIdx.
  void DisableControl(int paramIdx, bool disable);
  void SetAllControlsDirty();
  // Marks an area for redraw (the overlays use it for what they uncover).
  void InvalidateRect(const IRECT& r) { mExtraDirty = mExtraDirty.Union(r); }

  // The corner resizer, owned apart from the list; sets mResizeMode. The layout is never run
  // again on a resize, whatever layoutOnResize says.
  void AttachCornerResizer(ICornerResizerControl* resizer, EResizeMode mode, bool layoutOnResize = false);
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }

  // The overlays: text entry for value prompts, and popup menus in style text kept inside bounds
  // (the empty rectangle: the whole editor). A menu asked for with none attached gets a default one.
  void AttachTextEntryControl();
  void AttachPopupMenuControl(const IText& text = IText(), const IRECT& bounds = IRECT());
  ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }
  IPopupMenuControl* GetPopupMenuControl() const { return mPopupMenu.get(); }

  // ---- Options ---------------------------------------------------------------------------------
  bool SupportsMultiTouch() const { return false; }
  void EnableMultiTouch(bool enable) { mMultiTouch = enable && SupportsMultiTouch(); }
  bool MultiTouchEnabled() const { return mMultiTouch; }
  void EnableMouseOver(bool enable);
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  // While on, a control's tooltip shows once the pointer rests on it for kTooltipDelayMs.
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mEnableTooltips; }
  void SetKeyHandlerFunc(IKeyHandlerFunc func) { mKeyHandlerFunc = std::move(func); }
  // The draw scale's limits: the smaller value is the minimum.
  void SetScaleConstraints(float lo, float hi);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }

  // ---- Size and scale --------------------------------------------------------------------------
  // Clamps scale to the constraints; nothing when size and scale are unchanged. Else stores them,
  // runs the corner resizer's OnRescale (GetDrawScale is already the new one), resizes the window
  // (with platformResize, and asks the host through the delegate), runs OnResize on every control
  // (the resizer included) and marks everything for redraw.
  void Resize(int w, int h, float scale, bool platformResize = true);
  // During a corner drag: kResizeScale sets the scale to min(x s / x0, y s / y0), s the scale at
  // mouse-down and (x0, y0) the mouse-down position, positions in logical units at that scale;
  // kResizeSize sets the size to (int x, int y).
  void OnDragResize(float x, float y);
  // At the drag's mouse-up: in kResizeScale OnRescale on every control (the resizer too); the drag
  // ends and everything is marked for redraw.
  void EndDragResize();

  // ---- Prompts, menus, messages ----------------------------------------------------------------
  // The value prompt of control's slot valIdx over bounds: for an enumerated or bool parameter a
  // menu of its display texts (the current one checked), answered through
  // IControl::OnPopupMenuSelection; else a text entry in the control's style, filled with the
  // display text, at most the control's text-entry length, answered through
  // IControl::SetValueFromUserInput. Nothing without a linked parameter. (The disable-prompt flag
  // is the control's to test.)
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  // Shows menu below (or above) bounds; the choice, or null when dismissed, goes to
  // control.OnPopupMenuSelection with the chosen index set on the menu or submenu it was made in.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  // Modal: returns when the user has closed it (headless: at once).
  EMsgBoxResult ShowMessageBox(const char* text, const char* caption, EMessageBoxType type = kMB_OK,
                               std::function<void(EMsgBoxResult)> completion = nullptr);
  // A web address, file or folder, opened with the desktop's opener; whether it could be started
  // (when it could not, one line on standard error says why).
  bool OpenURL(const char* url);
  // No control holds the mouse any more.
  void ReleaseMouseCapture();
  // Hides (and with lock keeps in place) the pointer during a drag, or shows it again.
  void HideMouseCursor(bool hide = true, bool lock = true);
  // Sets the pointer's shape; returns the previous one.
  ECursor SetMouseCursor(ECursor cursor);

  // ---- Events (logical units) ------------------------------------------------------------------
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // The pointer moved with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  // The pointer left the editor.
  void OnMouseOut();
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  // True when a control, an overlay or the key handler took the key.
  bool OnKeyDown(float x, float y, const IKeyPress& key);
  bool OnKeyUp(float x, float y, const IKeyPress& key);

  IControl* GetCapturedControl() const { return mCapturedControl; }

  // ---- Frames ----------------------------------------------------------------------------------
  // Redraws what is marked dirty now; false when nothing was.
  bool Draw();
  // One tick of the kit's timer while the editor is open, after the deferred values and OnIdle:
  // tooltips, then a redraw of what is dirty (at most FPS() times a second) whose pixels go to
  // the window.
  void OnTimer();
  // The platform's window: events waiting since the last tick, opening and closing. Headless
  // here.
  virtual void ProcessPlatformEvents() {}
  virtual void OpenWindow(uintptr_t parentWindow) { (void)parentWindow; }
  virtual void CloseWindow() {}

  // The pixel at (px, py) of the last drawing, un-premultiplied 0xAARRGGBB; 0 outside.
  uint32_t GetPixel(int px, int py) const;
  bool WritePNG(const char* path) const;
  // The area the last Draw repainted (logical).
  const IRECT& GetLastDrawnRect() const { return mLastDrawn; }

  // ---- For tests and hosts ---------------------------------------------------------------------
  // The clock (milliseconds) tooltips and the frame rate use; a steady clock unless replaced.
  void SetClock(std::function<double()> nowMs) { mClock = std::move(nowMs); }
  double Now() const;
  // Replace the desktop opener and the message box (recorders in tests).
  void SetOpenURLFunc(std::function<bool(const char*)> func) { mOpenURLFunc = std::move(func); }
  void SetMessageBoxFunc(std::function<void(const char* text, const char* caption)> func)
  {
    mMessageBoxFunc = std::move(func);
  }
  bool IsCursorHidden() const { return mCursorHidden; }
  bool IsCursorLocked() const { return mCursorLocked; }
  ECursor GetMouseCursor() const { return mCursor; }
  // The tooltip shown, or null.
  const IControl* GetTooltipControl() const { return mTooltipShown ? mTooltipControl : nullptr; }
  IRECT GetTooltipBounds() const { return mTooltipShown ? mTooltipRect : IRECT(); }

  static constexpr double kTooltipDelayMs = 500.0;

  // Fields the maker's controls read and write.
  int mMouseOverIdx = -1;
  bool mDragResizing = false;
  EResizeMode mResizeMode = kResizeScale;

protected:
  // The platform's part of the operations above. Headless defaults: no window; the opener is
  // started as a process; the message box goes to standard error.
  virtual void PlatformResize() {}
  virtual void PlatformPresent(const IRECT& logicalArea) { (void)logicalArea; }
  virtual void PlatformHideCursor(bool hide, bool lock) { (void)hide, (void)lock; }
  virtual void PlatformSetCursor(ECursor cursor) { (void)cursor; }
  virtual bool PlatformOpenURL(const char* url);
  virtual EMsgBoxResult PlatformMessageBox(const char* text, const char* caption, EMessageBoxType type);

  IGraphicsRenderer& Renderer() const { return *mRenderer; }
  // The last position the pointer was seen at (logical).
  float mMouseX = 0.0f;
  float mMouseY = 0.0f;

private:
  friend class IPopupMenuControl;
  friend class ITextEntryControl;

  // Topmost list control under (x, y) that takes mouse input, and its index.
  IControl* HitListControl(float x, float y, int* idx = nullptr) const;
  // Where a mouse-down or double-click at (x, y) goes.
  IControl* MouseTarget(float x, float y) const;
  // What a press (a mouse-down or a double-click) does before its control hears of it: hides the
  // tooltip, keeps the position and the scale of the press, and captures the mouse for the
  // control it lands on, which it returns (null for none).
  IControl* PressAt(float x, float y);
  void Attach(IControl& control);
  void UpdateMouseOver(float x, float y, const IMouseMod& mod);
  void HideTooltip();
  void UpdateTooltip(double now);
  void DrawTooltip();
  void ForEveryControl(const std::function<void(IControl&)>& func);
  void RebuildSurface();

  IGEditorDelegate* mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mMinScale = 0.1f;
  float mMaxScale = 10.0f;
  std::string mBundleID;
  std::string mSharedResourcesSubPath;
  std::string mResourcePath;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::map<int, IControl*> mTags;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<ITextEntryControl> mTextEntry;
  std::unique_ptr<IPopupMenuControl> mPopupMenu;
  IPopupMenu mPromptMenu;
  IKeyHandlerFunc mKeyHandlerFunc;
  std::unique_ptr<IGraphicsRenderer> mRenderer;

  bool mMultiTouch = false;
  bool mEnableMouseOver = false;
  bool mEnableTooltips = true;
  IControl* mCapturedControl = nullptr;
  IControl* mMouseOverControl = nullptr;
  float mMouseDownX = 0.0f;
  float mMouseDownY = 0.0f;
  float mMouseDownScale = 1.0f;

  bool mCursorHidden = false;
  bool mCursorLocked = false;
  ECursor mCursor = ECursor::kArrow;

  IControl* mTooltipControl = nullptr;
  bool mTooltipShown = false;
  IRECT mTooltipRect;
  double mLastMotionTime = 0.0;
  double mLastFrameTime = -1e300;

  IRECT mExtraDirty;
  IRECT mLastDrawn;
  std::function<double()> mClock;
  std::function<bool(const char*)> mOpenURLFunc;
  std::function<void(const char*, const char*)> mMessageBoxFunc;
};
} // namespace iplug
