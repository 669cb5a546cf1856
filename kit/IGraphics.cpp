/*
 * Runs one editor context. It owns the attached controls plus an optional text entry, popup menu
 * and corner resizer, routes mouse and key events to them, and on each timer tick collects the
 * dirty rectangles and repaints them through the renderer. A mouse-down picks a target (a shown
 * popup or text entry first, then the resizer, then the topmost enabled control hit) and captures
 * it until mouse-up; drags go to that control or, during a drag-resize, to OnDragResize. A size or
 * scale change rebuilds the surface, lets controls reposition through OnResize and marks
 * everything dirty. Helpers cover resources, text measurement, tooltips, message boxes, opening
 * addresses through a spawned child process, and reading back pixels.
 */
#include "kit/IGraphics.h"

#include "kit/IControls.h"
#include "kit/IGraphicsOverlays.h"
#include "kit/IGraphicsRenderer.h"
#include "kit/IPlugEditorDelegate.h"
#include "kit/WDLString.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp so the child process gets this process's environment.
extern char** environ;

namespace iplug
{
namespace
{
const IColor kTooltipBackground(255, 255, 252, 220);
const IColor kTooltipBorder(255, 90, 90, 90);
const IText kTooltipText(12.0f, IColor(255, 0, 0, 0), "", kAlignNear, kVAlignMiddle);

// Openers started by OpenURL, reaped without waiting whenever another starts and at every tick,
// so none is left a zombie for long and no thread waits on one.
std::mutex gOpenerMutex;
std::vector<pid_t> gOpeners;

void ReapOpeners()
{
  std::lock_guard<std::mutex> lock(gOpenerMutex);
  for (auto it = gOpeners.begin(); it != gOpeners.end();)
  {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the entry stays. Any other
    // result (reaped or error) removes it, so each entry is dropped after its first nonzero
    // answer.
    it = waitpid(*it, &status, WNOHANG) == 0 ? std::next(it) : gOpeners.erase(it);
  }
}
} // namespace

IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
    : mDelegate(&delegate), mWidth(width), mHeight(height), mFPS(fps), mDrawScale(scale),
      mRenderer(new IGraphicsRenderer)
{
  // The surface is sized before any draw can happen.
  RebuildSurface();
}

IGraphics::~IGraphics()
{
  // The non-owning pointers into the controls are cleared first. The owned specials go next and
  // the attached list last.
  mCapturedControl = nullptr;
  mMouseOverControl = nullptr;
  mTooltipControl = nullptr;
  mPopupMenu.reset();
  mTextEntry.reset();
  mCornerResizer.reset();
  mControls.clear();
}

int IGraphics::WindowWidth() const
{
  // Rounded up so the window covers the whole logical area: 401 units at scale 1.5 is 601.5,
  // giving 602 pixels.
  return static_cast<int>(std::ceil(static_cast<float>(mWidth) * mDrawScale));
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(std::ceil(static_cast<float>(mHeight) * mDrawScale));
}

void IGraphics::RebuildSurface()
{
  mRenderer->SetSurfaceSize(WindowWidth(), WindowHeight());
  mRenderer->DropPreparedBitmapsExcept(mDrawScale);
}

double IGraphics::Now() const
{
  // An injected clock replaces the steady clock. Only differences in milliseconds are used
  // (tooltip delay, frame pacing), so the epoch does not matter.
  if (mClock)
    return mClock();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// ---- Resources ---------------------------------------------------------------------------------

std::string IGraphics::GetResourceFolder() const
{
  // An explicit resource path wins; otherwise the bundle folder with the shared subpath.
  if (!mResourcePath.empty())
    return mResourcePath;
  return BundleResourceFolder(mSharedResourcesSubPath.c_str());
}

bool IGraphics::LoadFont(const char* id, const char* fileName)
{
  if (!id || !fileName)
    return false;
  return mRenderer->LoadFont(id, GetResourceFolder() + "/" + fileName);
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal, float targetScale)
{
  const std::string name = fileName ? fileName : "";
  const float scale = targetScale > 0.0f ? targetScale : mDrawScale;
  int w = 0, h = 0;
  std::shared_ptr<const APIBitmap> data;
  // A null or empty name skips loading, giving an empty bitmap: no pixels, size 0 x 0, IsValid
  // false.
  if (!name.empty())
    data = mRenderer->GetBitmap(GetResourceFolder() + "/" + name, nStates, framesAreHorizontal, scale, w, h);
  return IBitmap(data, w, h, nStates, framesAreHorizontal, scale, name);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& bitmap)
{
  // The name, frame count and layout are kept; only the scale becomes the current one.
  return LoadBitmap(bitmap.GetResourceName().c_str(), bitmap.N(), bitmap.GetFramesAreHorizontal(),
                    mDrawScale);
}

// ---- Drawing -----------------------------------------------------------------------------------

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  float w = 0.0f, h = 0.0f;
  mRenderer->MeasureText(text, str, w, h);
  // An empty rectangle asks only for the size, returned at the origin. Otherwise the text's box is
  // aligned inside it: centred text 40 wide in L = 0, R = 100 gets l = 50 - 20 = 30, so 30..70.
  if (bounds.Empty())
    bounds = IRECT(0.0f, 0.0f, w, h);
  else
  {
    float l = bounds.L;
    if (text.mAlign == kAlignCenter)
      l = bounds.MW() - 0.5f * w;
    else if (text.mAlign == kAlignFar)
      l = bounds.R - w;
    float t = bounds.T;
    if (text.mVAlign == kVAlignMiddle)
      t = bounds.MH() - 0.5f * h;
    else if (text.mVAlign == kVAlignBottom)
      t = bounds.B - h;
    bounds = IRECT(l, t, l + w, t + h);
  }
  // Only the width is returned; the height is in bounds.
  return w;
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  mRenderer->DrawText(text, str, bounds, blend ? blend->mWeight : 1.0f);
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  mRenderer->FillRect(color, bounds, blend ? blend->mWeight : 1.0f);
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* blend)
{
  const APIBitmap* data = bitmap.GetAPIBitmap();
  IBitmap current;
  // Exact comparison, so a bitmap kept from another scale is reloaded on every draw until its
  // control replaces it (OnRescale). current holds the reloaded pixels alive until the renderer
  // call ends.
  if (bitmap.GetScale() != mDrawScale)
  {
    // A control that kept a bitmap of another scale is drawn from the resource for this one.
    current = GetScaledBitmap(bitmap);
    data = current.GetAPIBitmap();
  }
  // An empty bitmap paints nothing.
  if (data)
    mRenderer->DrawBitmap(*data, frame, bounds, blend ? blend->mWeight : 1.0f);
}

// ---- Controls ----------------------------------------------------------------------------------

void IGraphics::Attach(IControl& control)
{
  // The context and delegate are set before OnInit, so OnInit can already read the linked
  // parameter (switches count their states there).
  control.mGraphics = this;
  control.mDelegate = mDelegate;
  control.OnInit();
  control.mDirty = true;
}

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group)
{
  if (!control)
    return nullptr;
  if (tag >= 0 && mTags.count(tag))
  {
    // Refused: the context took ownership, so it does not leak.
    delete control;
    return nullptr;
  }
  // Ownership is taken before the tag and group are set. Negative tags are not recorded and may
  // repeat.
  std::unique_ptr<IControl> owned(control);
  control->mTag = tag;
  control->mGroup = group ? group : "";
  Attach(*control);
  mControls.push_back(std::move(owned));
  if (tag >= 0)
    mTags[tag] = control;
  return control;
}

IControl* IGraphics::GetControl(int idx) const
{
  // Out-of-range indices give null.
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int tag) const
{
  auto found = mTags.find(tag);
  return found == mTags.end() ? nullptr : found->second;
}

int IGraphics::GetControlIdx(const IControl* control) const
{
  for (int i = 0; i < NControls(); ++i)
    if (mControls[static_cast<size_t>(i)].get() == control)
      return i;
  // Also -1 for the specials (resizer, text entry, popup), which are not in the list.
  return -1;
}

void IGraphics::DisableControl(int paramIdx, bool disable)
{
  // Once per control, however many of its slots are linked.
  const IControl* last = nullptr;
  ForControlWithParam(paramIdx,
                      [disable, &last](IControl* control, int)
                      {
                        if (control != last)
                          control->SetDisabled(disable);
                        last = control;
                      });
}

void IGraphics::ForEveryControl(const std::function<void(IControl&)>& func)
{
  for (auto& control : mControls)
    func(*control);
  // The resizer comes after the list; the text entry and popup are not visited here, so Draw
  // handles them itself.
  if (mCornerResizer)
    func(*mCornerResizer);
}

void IGraphics::SetAllControlsDirty()
{
  ForEveryControl([](IControl& c) { c.mDirty = true; });
  // The whole logical area is also marked, so areas no control covers are repainted too.
  mExtraDirty = IRECT(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight));
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* resizer, EResizeMode mode, bool)
{
  // Replaces and deletes any previous resizer; null just removes it. The third argument is not
  // used.
  mCornerResizer.reset(resizer);
  mResizeMode = mode;
  if (resizer)
    Attach(*resizer);
}

void IGraphics::AttachTextEntryControl()
{
  // Replaces any previous text entry.
  mTextEntry.reset(new ITextEntryControl());
  Attach(*mTextEntry);
}

void IGraphics::AttachPopupMenuControl(const IText& text, const IRECT& bounds)
{
  mPopupMenu.reset(new IPopupMenuControl(text, bounds));
  Attach(*mPopupMenu);
}

// ---- Options -----------------------------------------------------------------------------------

void IGraphics::EnableMouseOver(bool enable)
{
  // When switching off, the hovered control gets its OnMouseOut now, because later motion will
  // send it none.
  if (!enable && mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  // Switched on, the next motion reports the control under the pointer as new.
  mMouseOverControl = nullptr;
  mMouseOverIdx = -1;
  mEnableMouseOver = enable;
}

void IGraphics::EnableTooltips(bool enable)
{
  mEnableTooltips = enable;
  if (!enable)
    HideTooltip();
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  // Accepts the limits in either order: (2, 0.5) gives 0.5..2.
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

// ---- Size and scale ----------------------------------------------------------------------------

void IGraphics::Resize(int w, int h, float scale, bool platformResize)
{
  // Clamped before the comparison, so with a maximum of 2, a request for 3 at scale 2 and the same
  // size changes nothing.
  scale = std::clamp(scale, mMinScale, mMaxScale);
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  RebuildSurface();
  // The tooltip's rectangle belongs to the old layout, so it is dropped.
  HideTooltip();
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  if (platformResize)
  {
    PlatformResize();
    // The host is given the new window size in pixels.
    mDelegate->EditorResizeFromUI(WindowWidth(), WindowHeight());
  }
  // Controls reposition first; SetAllControlsDirty then repaints the whole area.
  ForEveryControl([](IControl& c) { c.OnResize(); });
  SetAllControlsDirty();
}

void IGraphics::OnDragResize(float x, float y)
{
  if (mResizeMode == kResizeScale)
  {
    // Guards the divisions below: a press at or beyond the left or top edge cannot drive a scale.
    if (mMouseDownX <= 0.0f || mMouseDownY <= 0.0f)
      return;
    // Positions in logical units at the mouse-down scale, so the corner follows the pointer.
    const float s = mMouseDownScale;
    const float xAtDown = x * mDrawScale / s;
    const float yAtDown = y * mDrawScale / s;
    // pixel position now / logical press position. Pressed at (300, 200) at scale 1 and dragged to
    // (450, 260) at scale 1: min(1.5, 1.3) = 1.3. The smaller ratio keeps the aspect, and Resize
    // then clamps to the limits.
    const float scale = std::min(xAtDown * s / mMouseDownX, yAtDown * s / mMouseDownY);
    Resize(mWidth, mHeight, scale, true);
  }
  else
    Resize(static_cast<int>(x), static_cast<int>(y), mDrawScale, true);
}

void IGraphics::EndDragResize()
{
  // Controls reload bitmaps once at the end; during the drag, DrawBitmap reloads mismatched
  // bitmaps per draw.
  if (mResizeMode == kResizeScale)
    ForEveryControl([](IControl& c) { c.OnRescale(); });
  mDragResizing = false;
  SetAllControlsDirty();
}

// ---- Prompts, menus, messages ------------------------------------------------------------------

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* param = control.GetParam(valIdx);
  if (!param)
    return;
  // Enumerations and booleans with display texts get a menu; everything else gets the text entry.
  const bool listed = (param->Type() == IParam::kTypeEnum || param->Type() == IParam::kTypeBool) &&
                      param->NDisplayTexts() > 0;
  if (listed)
  {
    mPromptMenu.Clear();
    for (int i = 0; i < param->NDisplayTexts(); ++i)
    {
      double value = 0.0;
      const char* text = param->GetDisplayTextAtIdx(i, &value);
      mPromptMenu.AddItem(text,
                          value == param->Value() ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
    }
    CreatePopupMenu(control, mPromptMenu, bounds, valIdx);
    return;
  }
  // Attached lazily on first use and reused afterwards; the menu control is handled the same way
  // below.
  if (!mTextEntry)
    AttachTextEntryControl();
  WDL_String display;
  param->GetDisplay(display);
  // Prefilled with the current display text, the control's text style and its entry length.
  mTextEntry->CreateTextEntry(control, bounds, control.GetText(), display.Get(), control.GetTextEntryLength(),
                              valIdx);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  if (!mPopupMenu)
    AttachPopupMenuControl();
  HideTooltip();
  mPopupMenu->ShowMenu(control, menu, bounds, valIdx);
}

EMsgBoxResult IGraphics::ShowMessageBox(const char* text, const char* caption, EMessageBoxType type,
                                        std::function<void(EMsgBoxResult)> completion)
{
  EMsgBoxResult result = kOK;
  // With a custom function the result is always kOK and the type is ignored; completion runs
  // before this returns in both cases.
  if (mMessageBoxFunc)
    mMessageBoxFunc(text ? text : "", caption ? caption : "");
  else
    result = PlatformMessageBox(text ? text : "", caption ? caption : "", type);
  if (completion)
    completion(result);
  return result;
}

EMsgBoxResult IGraphics::PlatformMessageBox(const char* text, const char* caption, EMessageBoxType)
{
  // The fallback prints the caption, then the text, and reports OK.
  std::fprintf(stderr, "%s\n%s\n", caption, text);
  return kOK;
}

bool IGraphics::OpenURL(const char* url)
{
  if (!url || !*url)
    return false;
  // A custom opener's answer is returned as is.
  if (mOpenURLFunc)
    return mOpenURLFunc(url);
  return PlatformOpenURL(url);
}

bool IGraphics::PlatformOpenURL(const char* url)
{
  // Finished openers are collected before a new one starts.
  ReapOpeners();
  // The address is one argument of the opener; no shell sees it.
  char opener[] = "xdg-open";
  std::string address = url;
  // posix_spawnp takes non-const argument strings, hence the writable copies.
  char* argv[] = {opener, address.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number instead of setting errno. True only
  // means the opener started.
  if (const int error = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ); error != 0)
  {
    // Nothing else would tell the person why the click opened nothing: one line on standard error.
    std::fprintf(stderr, "OpenURL: cannot open %s: %s%s\n", url,
                 error == ENOENT ? "xdg-open is not installed (Debian's xdg-utils has it)" : "xdg-open: ",
                 error == ENOENT ? "" : std::strerror(error));
    return false;
  }
  // The lock guards the list that ReapOpeners edits.
  std::lock_guard<std::mutex> lock(gOpenerMutex);
  gOpeners.push_back(pid);
  return true;
}

void IGraphics::ReleaseMouseCapture()
{
  mCapturedControl = nullptr;
  // A cursor hidden for the drag is shown again and unlocked.
  if (mCursorHidden)
    HideMouseCursor(false, false);
}

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  mCursorHidden = hide;
  // Locking only applies while hiding.
  mCursorLocked = hide && lock;
  PlatformHideCursor(hide, lock);
}

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = mCursor;
  mCursor = cursor;
  PlatformSetCursor(cursor);
  // The previous cursor is returned so the caller can restore it, as the resizer does.
  return previous;
}

// ---- Events ------------------------------------------------------------------------------------

IControl* IGraphics::HitListControl(float x, float y, int* idx) const
{
  // Walks from the last attached control back, so the one drawn on top wins. Disabled controls are
  // skipped, so they do not block the controls beneath them.
  for (int i = NControls() - 1; i >= 0; --i)
  {
    IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsDisabled() && c->IsHit(x, y))
    {
      if (idx)
        *idx = i;
      return c;
    }
  }
  if (idx)
    *idx = -1;
  return nullptr;
}

IControl* IGraphics::MouseTarget(float x, float y) const
{
  if (mPopupMenu && mPopupMenu->IsShown())
    return mPopupMenu.get();
  if (mTextEntry && mTextEntry->IsShown())
    return mTextEntry.get();
  // A shown popup or text entry takes every click, wherever it lands; the resizer goes before the
  // list.
  if (mCornerResizer && !mCornerResizer->IsDisabled() && mCornerResizer->IsHit(x, y))
    return mCornerResizer.get();
  return HitListControl(x, y);
}

IControl* IGraphics::PressAt(float x, float y)
{
  HideTooltip();
  mMouseX = x;
  mMouseY = y;
  mMouseDownX = x;
  mMouseDownY = y;
  // The press point and scale are kept for OnDragResize.
  mMouseDownScale = mDrawScale;
  IControl* target = MouseTarget(x, y);
  // Captured even when null, so a press on empty space sends no drags.
  mCapturedControl = target;
  return target;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IControl* target = PressAt(x, y);
  if (target)
    target->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mMouseX = x;
  mMouseY = y;
  IControl* captured = mCapturedControl;
  // A drag-resize ends here, and the resizer gets no OnMouseUp.
  if (mDragResizing)
    EndDragResize();
  else if (captured)
    captured->OnMouseUp(x, y, mod);
  mCapturedControl = nullptr;
  // The tooltip delay restarts after a release, and hover is re-evaluated with no modifiers.
  mLastMotionTime = Now();
  UpdateMouseOver(x, y, IMouseMod());
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  mMouseX = x;
  mMouseY = y;
  if (mDragResizing)
  {
    // Drag-resizes are not followed while multi-touch is on.
    if (!mMultiTouch)
      OnDragResize(x, y);
    return;
  }
  // A control disabled during its own drag gets no more drags.
  if (mCapturedControl && !mCapturedControl->IsDisabled())
    mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // Only real movement restarts the tooltip delay.
  if (x != mMouseX || y != mMouseY)
    mLastMotionTime = Now();
  mMouseX = x;
  mMouseY = y;
  // While a popup is shown, it alone gets motion, and the hover state of other controls is frozen.
  if (mPopupMenu && mPopupMenu->IsShown())
  {
    mPopupMenu->OnMouseOver(x, y, mod);
    return;
  }
  UpdateMouseOver(x, y, mod);
}

void IGraphics::UpdateMouseOver(float x, float y, const IMouseMod& mod)
{
  int idx = -1;
  IControl* over = nullptr;
  if (mCornerResizer && !mCornerResizer->IsDisabled() && mCornerResizer->IsHit(x, y))
    over = mCornerResizer.get();
  else
    over = HitListControl(x, y, &idx);
  if (over == mMouseOverControl)
    return;
  // The pointer moved onto another control, so any tooltip is hidden.
  HideTooltip();
  IControl* previous = mMouseOverControl;
  mMouseOverControl = over;
  // With mouse-over off, the hovered control is still tracked, because tooltips need it, but no
  // control is told.
  if (!mEnableMouseOver)
    return;
  // The resizer is not in the list, so it has no index.
  mMouseOverIdx = over == mCornerResizer.get() ? -1 : idx;
  if (previous)
    previous->OnMouseOut();
  if (over)
    over->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  HideTooltip();
  // OnMouseOut is only sent while mouse-over is on, matching the OnMouseOver calls it pairs with.
  if (mEnableMouseOver && mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = nullptr;
  mMouseOverIdx = -1;
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* target = PressAt(x, y);
  if (!target)
    return;
  // A double-click presses and captures like a click. Controls with GetDoubleClickAsClick, such as
  // switches, see it as a second mouse-down.
  if (target->GetDoubleClickAsClick())
    target->OnMouseDown(x, y, mod);
  else
    target->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta)
{
  HideTooltip();
  // The wheel is ignored while a prompt is shown.
  if ((mPopupMenu && mPopupMenu->IsShown()) || (mTextEntry && mTextEntry->IsShown()))
    return;
  IControl* target = nullptr;
  if (mCornerResizer && !mCornerResizer->IsDisabled() && mCornerResizer->IsHit(x, y))
    target = mCornerResizer.get();
  else
    target = HitListControl(x, y);
  if (target)
    target->OnMouseWheel(x, y, mod, delta);
}

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
  if (mTextEntry && mTextEntry->IsShown())
    return mTextEntry->OnKeyDown(x, y, key);
  if (mPopupMenu && mPopupMenu->IsShown() && key.VK == kVK_ESCAPE)
  {
    mPopupMenu->Dismiss();
    return true;
  }
  bool handled = false;
  int idx = -1;
  IControl* under = HitListControl(x, y, &idx);
  if (under && idx > 0)
    handled = under->OnKeyDown(x, y, key);
  if (!handled && mKeyHandlerFunc)
    handled = mKeyHandlerFunc(key, false);
  return handled;
}

bool IGraphics::OnKeyUp(float x, float y, const IKeyPress& key)
{
  // Key-ups are consumed while the text entry is shown.
  if (mTextEntry && mTextEntry->IsShown())
    return true;
  bool handled = false;
  int idx = -1;
  IControl* under = HitListControl(x, y, &idx);
  if (under && idx > 0)
    handled = under->OnKeyUp(x, y, key);
  if (!handled && mKeyHandlerFunc)
    handled = mKeyHandlerFunc(key, true);
  return handled;
}

// ---- Tooltips ----------------------------------------------------------------------------------

void IGraphics::HideTooltip()
{
  if (mTooltipShown)
    InvalidateRect(mTooltipRect);
  mTooltipShown = false;
  mTooltipControl = nullptr;
}

void IGraphics::UpdateTooltip(double now)
{
  // Only one tooltip at a time, never during a drag, and only for a hovered control.
  if (mTooltipShown || !mEnableTooltips || mCapturedControl || !mMouseOverControl)
    return;
  if ((mPopupMenu && mPopupMenu->IsShown()) || (mTextEntry && mTextEntry->IsShown()))
    return;
  const char* tip = mMouseOverControl->GetTooltip();
  // The tooltip waits until the pointer has rested for kTooltipDelayMs since its last movement.
  if (!tip || !*tip || now - mLastMotionTime < kTooltipDelayMs)
    return;
  IRECT size;
  MeasureText(kTooltipText, tip, size);
  // The box is 4 units of padding on each side (DrawTooltip insets the text by 4), and at least
  // the font size tall plus 6.
  const float w = size.W() + 8.0f;
  const float h = std::max(size.H(), kTooltipText.mSize) + 6.0f;
  // Beside the pointer, inside the editor.
  float l = std::clamp(mMouseX + 12.0f, 0.0f, std::max(0.0f, static_cast<float>(mWidth) - w));
  float t = mMouseY + 16.0f;
  if (t + h > static_cast<float>(mHeight))
    t = mMouseY - 4.0f - h;
  t = std::clamp(t, 0.0f, std::max(0.0f, static_cast<float>(mHeight) - h));
  mTooltipRect = IRECT(l, t, l + w, t + h);
  mTooltipControl = mMouseOverControl;
  mTooltipShown = true;
  InvalidateRect(mTooltipRect);
}

void IGraphics::DrawTooltip()
{
  if (!mTooltipShown || !mTooltipControl)
    return;
  const IRECT& r = mTooltipRect;
  mRenderer->FillRect(kTooltipBorder, r, 1.0f);
  // The border colour fills the box; the background inset by one leaves a one-unit border.
  mRenderer->FillRect(kTooltipBackground, IRECT(r.L + 1, r.T + 1, r.R - 1, r.B - 1), 1.0f);
  mRenderer->DrawText(kTooltipText, mTooltipControl->GetTooltip(), IRECT(r.L + 4, r.T, r.R - 4, r.B), 1.0f);
}

// ---- Frames ------------------------------------------------------------------------------------

bool IGraphics::Draw()
{
  // The union of every dirty control's rectangle plus the extra area. The text entry and popup
  // count even when hidden, so hiding one repaints its area.
  IRECT dirty = mExtraDirty;
  auto collect = [&dirty](IControl& c)
  {
    if (c.mDirty)
      dirty = dirty.Union(c.GetRECT());
  };
  ForEveryControl(collect);
  if (mTextEntry)
    collect(*mTextEntry);
  if (mPopupMenu)
    collect(*mPopupMenu);
  auto clean = [](IControl& c) { c.mDirty = false; };
  // Marks are cleared before painting, so a control marked during Draw is painted on the next
  // frame.
  ForEveryControl(clean);
  if (mTextEntry)
    clean(*mTextEntry);
  if (mPopupMenu)
    clean(*mPopupMenu);
  mExtraDirty = IRECT();
  // With nothing to repaint it returns false, and OnTimer presents nothing.
  if (dirty.Empty() || dirty.W() <= 0.0f || dirty.H() <= 0.0f)
    return false;

  mRenderer->BeginDraw(dirty, mDrawScale);
  auto paint = [this, &dirty](IControl& c)
  {
    if (c.GetRECT().Intersects(dirty))
      c.Draw(*this);
  };
  ForEveryControl(paint);
  if (mTextEntry && mTextEntry->IsShown())
    paint(*mTextEntry);
  if (mPopupMenu && mPopupMenu->IsShown())
    paint(*mPopupMenu);
  // The tooltip goes last, so it sits above every control.
  DrawTooltip();
  mRenderer->EndDraw();
  mExtraDirty = IRECT();
  // OnTimer presents this rectangle.
  mLastDrawn = dirty;
  return true;
}

void IGraphics::OnTimer()
{
  ReapOpeners();
  const double now = Now();
  // Tooltips are updated every tick, whatever the frame pacing.
  UpdateTooltip(now);
  // At 60 fps a frame needs 16.67 - 0.5 = 16.17 ms since the last one, so a tick arriving slightly
  // early still draws. With fps 0 or less, every tick draws.
  if (mFPS > 0 && now - mLastFrameTime < 1000.0 / mFPS - 0.5)
    return;
  mLastFrameTime = now;
  if (Draw())
    PlatformPresent(mLastDrawn);
}

uint32_t IGraphics::GetPixel(int px, int py) const
{
  // Pixels outside the surface read as 0.
  if (px < 0 || py < 0 || px >= mRenderer->SurfaceWidth() || py >= mRenderer->SurfaceHeight())
    return 0;
  // Each pixel is 4 bytes at its row's stride, read as one 32-bit word with alpha in the top byte.
  const uint32_t word = *reinterpret_cast<const uint32_t*>(
      mRenderer->SurfaceData() + static_cast<size_t>(py) * mRenderer->SurfaceStride() +
      static_cast<size_t>(px) * 4);
  const uint32_t a = word >> 24;
  if (a == 0)
    return 0;
  // Divides the premultiplied colour by alpha with rounding, capped at 255: alpha 128 and channel
  // 64 give (16320 + 64) / 128 = 128.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((word >> 16) & 0xFF) << 16) | (un((word >> 8) & 0xFF) << 8) | un(word & 0xFF);
}

bool IGraphics::WritePNG(const char* path) const
{
  // The renderer writes its own surface.
  return mRenderer->WritePNG(path);
}
} // namespace iplug
