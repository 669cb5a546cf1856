/*
 * Runs the editor inside an X11 child window of the host's parent window, or headless when none
 * could be opened. OpenWindow opens its own display connection and creates the window and its
 * cursors. ProcessPlatformEvents turns queued X events into PlatformEvent records, and
 * HandlePlatformEvent turns those into the base class's logical-unit mouse and key calls.
 * PlatformPresent copies the renderer's pixels into the window. Cursor hiding and locking share
 * the lock point with the drag code, and the message box is a modal dialog drawn with a renderer
 * of its own. Whether mX is null decides headless behaviour everywhere: most platform calls then
 * return at once.
 */
#include "kit/IGraphicsLinux.h"

#include "kit/IGraphicsRenderer.h"
#include "kit/IPlugEditorDelegate.h"
#include "kit/Utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Xlib last: its macros (None, True, Status...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace iplug
{
// The display connection and the resources of one opened window; mX owns it, and a null mX means
// headless.
struct IGraphicsLinux::X11
{
  Display* dpy = nullptr;
  Window win = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Cursor blank = 0;
  Cursor arrow = 0;
  Cursor sizeNWSE = 0;
  Atom wmDelete = 0;
  unsigned numLockMask = 0; // the modifier Num_Lock is on, 0 when none
};

namespace
{
// Shared by every XErrorTrap; each trap's constructor resets it, so only the innermost trap's
// count is meaningful.
int gXErrors = 0;

// Installed by XErrorTrap in place of the default handler; Xlib ignores the return value.
int RecordXError(Display*, XErrorEvent*)
{
  ++gXErrors;
  return 0;
}

// X errors during a step are counted instead of ending the process.
class XErrorTrap
{
public:
  // Keeps the previous handler so the destructor can put it back when the step's scope ends.
  explicit XErrorTrap(Display* dpy) : mDpy(dpy), mOld(XSetErrorHandler(RecordXError)) { gXErrors = 0; }
  ~XErrorTrap() { XSetErrorHandler(mOld); }
  // XSync makes the server process every buffered request first, so errors they cause are counted
  // before the check rather than arriving after the trap is gone.
  bool Failed()
  {
    XSync(mDpy, False);
    return gXErrors != 0;
  }

private:
  Display* mDpy;
  int (*mOld)(Display*, XErrorEvent*);
};

// The modifier mask the Num_Lock key sets on this display (usually Mod2), or 0.
unsigned NumLockMask(Display* dpy)
{
  // A keycode of 0 means the display has no Num_Lock key; the mask then stays 0 and the keypad
  // branch in ProcessPlatformEvents never runs.
  const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(dpy);
  unsigned mask = 0;
  // The map has 8 rows (Shift, Lock, Control, Mod1 to Mod5) of max_keypermod keycodes; the row
  // holding Num_Lock gives the bit, so row 4 gives 1 << 4, which is 0x10.
  if (map && numLock != 0)
    for (int mod = 0; mod < 8; ++mod)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
          mask = 1u << mod;
  if (map)
    XFreeModifiermap(map);
  return mask;
}
} // namespace

// Opens no window; the context stays headless until OpenWindow gets a nonzero parent.
IGraphicsLinux::IGraphicsLinux(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
    : IGraphics(delegate, width, height, fps, scale)
{
}

// Frees the X resources while the derived part still exists.
IGraphicsLinux::~IGraphicsLinux()
{
  CloseWindow();
}

bool IGraphicsLinux::IsHeadless() const
{
  return !mX;
}

uintptr_t IGraphicsLinux::GetWindow() const
{
  return mX ? static_cast<uintptr_t>(mX->win) : 0;
}

// Any earlier window is closed first. A zero parent, or a display that cannot be opened, leaves
// the context headless, but the initial full redraw below still runs.
void IGraphicsLinux::OpenWindow(uintptr_t parentWindow)
{
  CloseWindow();
  if (parentWindow != 0)
  {
    // A connection of its own, taken from the DISPLAY environment variable.
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy)
    {
      auto x = std::make_unique<X11>();
      x->dpy = dpy;
      bool ok = false;
      {
        XErrorTrap trap(dpy);
        XWindowAttributes parent;
        // A parent id that does not name a window raises an X error, which the trap catches,
        // instead of the window being created under it.
        if (XGetWindowAttributes(dpy, static_cast<Window>(parentWindow), &parent) != 0 && !trap.Failed())
        {
          const int screen = DefaultScreen(dpy);
          x->visual = DefaultVisual(dpy, screen);
          x->depth = DefaultDepth(dpy, screen);
          // Sized in pixels (logical size times the draw scale), placed at the parent's origin,
          // with no border.
          x->win = XCreateSimpleWindow(dpy, static_cast<Window>(parentWindow), 0, 0,
                                       static_cast<unsigned>(WindowWidth()),
                                       static_cast<unsigned>(WindowHeight()), 0, 0, BlackPixel(dpy, screen));
          XSelectInput(dpy, x->win,
                       ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                           LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
          x->gc = XCreateGC(dpy, x->win, 0, nullptr);
          // A 1x1 bitmap with every bit clear, used as both source and mask, makes a cursor with
          // no visible pixel; PlatformHideCursor uses it.
          char empty[1] = {0};
          Pixmap pixmap = XCreateBitmapFromData(dpy, x->win, empty, 1, 1);
          XColor black{};
          x->blank = XCreatePixmapCursor(dpy, pixmap, pixmap, &black, &black, 0, 0);
          XFreePixmap(dpy, pixmap);
          x->arrow = XCreateFontCursor(dpy, XC_left_ptr);
          x->sizeNWSE = XCreateFontCursor(dpy, XC_bottom_right_corner);
          // Lets the message box notice its window manager close button.
          x->wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
          x->numLockMask = NumLockMask(dpy);
          XMapWindow(dpy, x->win);
          // Depth 24 or more is required because PlatformPresent sends the surface as 32-bit words
          // to a 24-bit image.
          ok = !trap.Failed() && x->depth >= 24;
        }
      }
      // On failure the partly made window is destroyed; closing the connection also releases the
      // cursors and GC created on it.
      if (ok)
        mX = std::move(x);
      else
      {
        if (x->win)
          XDestroyWindow(dpy, x->win);
        XCloseDisplay(dpy);
      }
    }
  }
  // Paints the whole editor; headless, PlatformPresent returns without doing anything.
  SetAllControlsDirty();
  Draw();
  PlatformPresent(IRECT(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
}

// Frees the cursors and GC before destroying the window and closing the connection. Clearing mX
// makes a second call return at once.
void IGraphicsLinux::CloseWindow()
{
  if (!mX)
    return;
  Display* dpy = mX->dpy;
  XFreeCursor(dpy, mX->blank);
  XFreeCursor(dpy, mX->arrow);
  XFreeCursor(dpy, mX->sizeNWSE);
  XFreeGC(dpy, mX->gc);
  XDestroyWindow(dpy, mX->win);
  XCloseDisplay(dpy);
  mX.reset();
}

// Handles every event already queued without blocking; events for other windows are skipped.
void IGraphicsLinux::ProcessPlatformEvents()
{
  if (!mX)
    return;
  Display* dpy = mX->dpy;
  // mX is tested on each pass so the loop ends if the window was closed while an event was
  // handled.
  while (mX && XPending(dpy) > 0)
  {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.xany.window != mX->win)
      continue;
    PlatformEvent e;
    switch (ev.type)
    {
    case Expose:
      // Count 0 marks the last Expose of a series, so the whole editor is copied once per series
      // rather than once per rectangle.
      if (ev.xexpose.count == 0)
        PlatformPresent(IRECT(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
      continue;
    case ButtonPress:
    case ButtonRelease:
      e.type = ev.type == ButtonPress ? PlatformEvent::kButtonPress : PlatformEvent::kButtonRelease;
      e.x = ev.xbutton.x;
      e.y = ev.xbutton.y;
      e.button = static_cast<int>(ev.xbutton.button);
      e.state = ev.xbutton.state;
      e.timeMs = ev.xbutton.time;
      if (ev.type == ButtonPress)
        XSetInputFocus(dpy, mX->win, RevertToParent, CurrentTime);
      break;
    case MotionNotify:
      e.type = PlatformEvent::kMotion;
      e.x = ev.xmotion.x;
      e.y = ev.xmotion.y;
      e.state = ev.xmotion.state;
      e.timeMs = ev.xmotion.time;
      break;
    case LeaveNotify:
      e.type = PlatformEvent::kLeave;
      e.state = ev.xcrossing.state;
      break;
    case KeyPress:
    case KeyRelease:
    {
      e.type = ev.type == KeyPress ? PlatformEvent::kKeyPress : PlatformEvent::kKeyRelease;
      // Only Shift counts for the text, as a key types it without other modifiers; and Num Lock
      // on the keypad, as X defines it: with Num Lock on, a key whose second keysym is a keypad
      // one types that (a digit, the decimal mark), or its first with Shift (End, Delete...).
      const bool shift = (ev.xkey.state & ShiftMask) != 0;
      // The key's second keysym, the one Num Lock selects on keypad keys.
      const KeySym keypad = XLookupKeysym(&ev.xkey, 1);
      KeySym sym = NoSymbol;
      if ((ev.xkey.state & mX->numLockMask) != 0 && IsKeypadKey(keypad))
        sym = shift ? XLookupKeysym(&ev.xkey, 0) : keypad;
      else
        sym = XLookupKeysym(&ev.xkey, shift ? 1 : 0);
      // Falls back to the unshifted keysym when the shifted level has none.
      if (sym == NoSymbol)
        sym = XLookupKeysym(&ev.xkey, 0);
      e.keysym = sym;
      e.state = ev.xkey.state;
      e.timeMs = ev.xkey.time;
      break;
    }
    default:
      continue;
    }
    HandlePlatformEvent(e);
  }
}

// Text and virtual key are derived separately. Latin-1 keysyms equal their code points. Unicode
// keysyms are 0x01000000 plus the code point, so 0x010020AC gives U+20AC. Keypad operators are
// consecutive like their ASCII characters: XK_KP_Subtract is XK_KP_Multiply + 3, giving '*' + 3,
// which is '-'.
IKeyPress IGraphicsLinux::MakeKeyPress(unsigned long keysym, unsigned state)
{
  IKeyPress key;
  key.S = (state & kShiftMask) != 0;
  key.C = (state & kControlMask) != 0;
  key.A = (state & kAltMask) != 0;
  uint32_t cp = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    cp = static_cast<uint32_t>(keysym);
  else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
    cp = static_cast<uint32_t>(keysym - 0x01000000);
  else if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    cp = static_cast<uint32_t>('0' + (keysym - XK_KP_0));
  else if (keysym >= XK_KP_Multiply && keysym <= XK_KP_Divide)
    cp = static_cast<uint32_t>(keysym - XK_KP_Multiply + '*'); // * + , - . /
  else if (keysym == XK_Return || keysym == XK_KP_Enter)
    cp = '\r';
  else if (keysym == XK_Tab)
    cp = '\t';
  else if (keysym == XK_BackSpace)
    cp = '\b';
  else if (keysym == XK_Escape)
    cp = 0x1B;
  else if (keysym == XK_Delete)
    cp = 0x7F;
  if (cp)
    Utf8Encode(cp, key.utf8);

  // Letters become upper-case ASCII whatever the shift state, e.g. XK_a gives 'A'. Digit and
  // capital-letter keysyms already equal their ASCII codes. Keysyms not listed leave VK as
  // IKeyPress initialises it.
  switch (keysym)
  {
  case XK_BackSpace:
    key.VK = kVK_BACK;
    break;
  case XK_Tab:
    key.VK = kVK_TAB;
    break;
  case XK_Return:
  case XK_KP_Enter:
    key.VK = kVK_RETURN;
    break;
  case XK_Escape:
    key.VK = kVK_ESCAPE;
    break;
  case XK_space:
    key.VK = kVK_SPACE;
    break;
  case XK_Home:
    key.VK = kVK_HOME;
    break;
  case XK_End:
    key.VK = kVK_END;
    break;
  case XK_Left:
    key.VK = kVK_LEFT;
    break;
  case XK_Right:
    key.VK = kVK_RIGHT;
    break;
  case XK_Up:
    key.VK = kVK_UP;
    break;
  case XK_Down:
    key.VK = kVK_DOWN;
    break;
  case XK_Delete:
    key.VK = kVK_DELETE;
    break;
  case XK_Shift_L:
  case XK_Shift_R:
    key.VK = kVK_SHIFT;
    break;
  case XK_Control_L:
  case XK_Control_R:
    key.VK = kVK_CONTROL;
    break;
  case XK_Alt_L:
  case XK_Alt_R:
    key.VK = kVK_MENU;
    break;
  default:
    if (keysym >= XK_a && keysym <= XK_z)
      key.VK = static_cast<int>('A' + (keysym - XK_a));
    else if (keysym >= XK_A && keysym <= XK_Z)
      key.VK = static_cast<int>(keysym);
    else if (keysym >= XK_0 && keysym <= XK_9)
      key.VK = static_cast<int>(keysym);
    break;
  }
  return key;
}

// Pixel positions become logical ones by dividing by the draw scale, e.g. x 300 at scale 1.5 gives
// 200. Returns whether the event was used.
bool IGraphicsLinux::HandlePlatformEvent(const PlatformEvent& e)
{
  const float scale = GetDrawScale();
  const float x = static_cast<float>(e.x) / scale;
  const float y = static_cast<float>(e.y) / scale;
  IMouseMod mod;
  mod.S = (e.state & kShiftMask) != 0;
  mod.C = (e.state & kControlMask) != 0;
  mod.A = (e.state & kAltMask) != 0;

  switch (e.type)
  {
  case PlatformEvent::kButtonPress:
  {
    // X reports wheel steps as presses of buttons 4 (up, +1) and 5 (down, -1), one step per press.
    if (e.button == 4 || e.button == 5)
    {
      OnMouseWheel(x, y, mod, e.button == 4 ? 1.0f : -1.0f);
      return true;
    }
    // Only the left and right buttons reach the controls; the middle button and others are
    // ignored.
    if (e.button != 1 && e.button != 3)
      return false;
    mod.L = e.button == 1;
    mod.R = e.button == 3;
    // A double-click is a press of the same button within kDoubleClickMs and within
    // kDoubleClickDistance pixels on each axis of the previous press.
    const bool dbl = mHasLastPress && e.button == mLastPressButton &&
                     e.timeMs - mLastPressTime <= kDoubleClickMs &&
                     std::abs(e.x - mLastPressX) <= kDoubleClickDistance &&
                     std::abs(e.y - mLastPressY) <= kDoubleClickDistance;
    // A third press starts a new click.
    mHasLastPress = !dbl;
    mLastPressButton = e.button;
    mLastPressX = e.x;
    mLastPressY = e.y;
    mLastPressTime = e.timeMs;
    mLastX = e.x;
    mLastY = e.y;
    // The virtual position starts at the press, so a locked drag and its mouse-up are measured
    // from there.
    mVirtualX = x;
    mVirtualY = y;
    if (dbl)
      OnMouseDblClick(x, y, mod);
    else
      OnMouseDown(x, y, mod);
    return true;
  }
  case PlatformEvent::kButtonRelease:
    if (e.button != 1 && e.button != 3)
      return false;
    mod.L = e.button == 1;
    mod.R = e.button == 3;
    // While locked, the real pointer sits at the lock point, so the mouse-up is reported where the
    // drag has taken the virtual position.
    OnMouseUp(IsCursorLocked() ? mVirtualX : x, IsCursorLocked() ? mVirtualY : y, mod);
    mLastX = e.x;
    mLastY = e.y;
    return true;
  case PlatformEvent::kMotion:
  {
    // Motion with neither the left nor the right button held is hover.
    const bool held = (e.state & (kButton1Mask | kButton3Mask)) != 0;
    if (!held)
    {
      OnMouseOver(x, y, mod);
      mLastX = e.x;
      mLastY = e.y;
      return true;
    }
    mod.L = (e.state & kButton1Mask) != 0;
    mod.R = (e.state & kButton3Mask) != 0;
    if (IsCursorLocked() && mX)
    {
      // The pointer is warped back after each motion; the drag goes on from where it would be.
      if (e.x == mLockX && e.y == mLockY)
        return true;
      const float dX = static_cast<float>(e.x - mLockX) / scale;
      const float dY = static_cast<float>(e.y - mLockY) / scale;
      mVirtualX += dX;
      mVirtualY += dY;
      OnMouseDrag(mVirtualX, mVirtualY, dX, dY, mod);
      // Tested again because OnMouseDrag can lead to the window being closed.
      if (mX)
      {
        XWarpPointer(mX->dpy, 0, mX->win, 0, 0, 0, 0, mLockX, mLockY);
        XFlush(mX->dpy);
      }
      return true;
    }
    // Deltas are taken from the last pixel position seen; a motion that does not move gives no
    // drag.
    const float dX = static_cast<float>(e.x - mLastX) / scale;
    const float dY = static_cast<float>(e.y - mLastY) / scale;
    mLastX = e.x;
    mLastY = e.y;
    mVirtualX = x;
    mVirtualY = y;
    if (dX != 0.0f || dY != 0.0f)
      OnMouseDrag(x, y, dX, dY, mod);
    return true;
  }
  case PlatformEvent::kLeave:
    // Leaving with a button held sends no OnMouseOut, so the control keeps the drag.
    if (!(e.state & (kButton1Mask | kButton3Mask)))
      OnMouseOut();
    return true;
  case PlatformEvent::kKeyPress:
  case PlatformEvent::kKeyRelease:
  {
    const IKeyPress key = MakeKeyPress(e.keysym, e.state);
    // Keys use the last known pointer position, not the key event's own coordinates.
    return e.type == PlatformEvent::kKeyPress ? OnKeyDown(mMouseX, mMouseY, key)
                                              : OnKeyUp(mMouseX, mMouseY, key);
  }
  }
  return false;
}

// Resizes the X window to the new pixel size; headless, it does nothing.
void IGraphicsLinux::PlatformResize()
{
  if (!mX)
    return;
  XResizeWindow(mX->dpy, mX->win, static_cast<unsigned>(WindowWidth()),
                static_cast<unsigned>(WindowHeight()));
  XFlush(mX->dpy);
}

void IGraphicsLinux::PlatformPresent(const IRECT& area)
{
  if (!mX)
    return;
  IGraphicsRenderer& r = Renderer();
  const float s = GetDrawScale();
  const int l = std::max(0, static_cast<int>(std::floor(area.L * s)));
  const int t = std::max(0, static_cast<int>(std::floor(area.T * s)));
  const int rgt = std::min(r.SurfaceWidth(), static_cast<int>(std::ceil(area.R * s)));
  const int b = std::min(r.SurfaceHeight(), static_cast<int>(std::ceil(area.B * s)));
  if (rgt <= l || b <= t)
    return;
  // The surface's 0xAARRGGBB words are what a 24-bit TrueColor window takes (alpha ignored).
  XImage* image = XCreateImage(mX->dpy, mX->visual, static_cast<unsigned>(mX->depth), ZPixmap, 0,
                               const_cast<char*>(reinterpret_cast<const char*>(r.SurfaceData())),
                               static_cast<unsigned>(r.SurfaceWidth()),
                               static_cast<unsigned>(r.SurfaceHeight()), 32, r.SurfaceStride());
  if (!image)
    return;
  XPutImage(mX->dpy, mX->win, mX->gc, image, l, t, l, t, static_cast<unsigned>(rgt - l),
            static_cast<unsigned>(b - t));
  // Cleared so XDestroyImage does not free the renderer's memory.
  image->data = nullptr; // the surface's, not the image's
  XDestroyImage(image);
  XFlush(mX->dpy);
}

// Hiding shows the blank cursor; with lock it also records the pointer's window position as the
// lock point that motion handling warps back to. Showing restores the current shape and warps the
// pointer to the last lock point.
void IGraphicsLinux::PlatformHideCursor(bool hide, bool lock)
{
  if (!mX)
    return;
  if (hide)
  {
    XDefineCursor(mX->dpy, mX->win, mX->blank);
    if (lock)
    {
      Window root = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      if (XQueryPointer(mX->dpy, mX->win, &root, &child, &rx, &ry, &wx, &wy, &mask))
      {
        mLockX = wx;
        mLockY = wy;
      }
    }
  }
  else
  {
    XDefineCursor(mX->dpy, mX->win, GetMouseCursor() == ECursor::kSizeNWSE ? mX->sizeNWSE : mX->arrow);
    XWarpPointer(mX->dpy, 0, mX->win, 0, 0, 0, 0, mLockX, mLockY);
  }
  XFlush(mX->dpy);
}

// While the pointer is hidden the shape is only recorded, and showing it again applies it. Every
// cursor except kSizeNWSE shows as the arrow.
void IGraphicsLinux::PlatformSetCursor(ECursor cursor)
{
  if (!mX || IsCursorHidden())
    return;
  XDefineCursor(mX->dpy, mX->win, cursor == ECursor::kSizeNWSE ? mX->sizeNWSE : mX->arrow);
  XFlush(mX->dpy);
}

// With a window, the base class's opener is used; headless, the address is only printed and false
// returned.
bool IGraphicsLinux::PlatformOpenURL(const char* url)
{
  if (mX)
    return IGraphics::PlatformOpenURL(url);
  std::fprintf(stderr, "OpenURL: %s\n", url);
  return false;
}

// With a window, the type is ignored: the box has one OK button and the result is always kOK.
EMsgBoxResult IGraphicsLinux::PlatformMessageBox(const char* text, const char* caption, EMessageBoxType type)
{
  if (!mX)
    return IGraphics::PlatformMessageBox(text, caption, type);
  Display* dpy = mX->dpy;

  // The editor as it stands now (a menu just closed is gone) before the box goes over it: the
  // tick that would redraw it waits until the box is closed.
  if (Draw())
    PlatformPresent(GetLastDrawnRect());

  // The dialog is drawn with the editor's renderer and fonts on a surface of its own.
  IGraphicsRenderer r;
  // Copies the editor's loaded fonts so the dialog can draw with them.
  r.CopyFontsFrom(Renderer());
  const IText style(13.0f, IColor(255, 0, 0, 0), "", kAlignNear, kVAlignTop);
  std::vector<std::string> lines;
  // One row of text per line of the message.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  float textW = 0.0f, lineH = 16.0f;
  for (const std::string& line : lines)
  {
    float w = 0.0f, h = 0.0f;
    r.MeasureText(style, line.c_str(), w, h);
    textW = std::max(textW, w);
    lineH = std::max(lineH, h);
  }
  // At least 240 pixels wide, with 20-pixel margins beside the text. The height is the text rows
  // plus 76: two lines of 16 give 108, putting OK at y 68 to 94, and at x 80 to 160 when w is 240.
  const int w = std::max(240, static_cast<int>(std::ceil(textW)) + 40);
  const int h = static_cast<int>(std::ceil(lineH * static_cast<float>(lines.size()))) + 76;
  const IRECT ok(static_cast<float>(w) / 2.0f - 40.0f, static_cast<float>(h) - 40.0f,
                 static_cast<float>(w) / 2.0f + 40.0f, static_cast<float>(h) - 14.0f);
  r.SetSurfaceSize(w, h);
  r.BeginDraw(IRECT(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), 1.0f);
  r.FillRect(IColor(255, 236, 236, 236), IRECT(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)),
             1.0f);
  float y = 20.0f;
  for (const std::string& line : lines)
  {
    r.DrawText(style, line.c_str(), IRECT(20.0f, y, static_cast<float>(w) - 20.0f, y + lineH), 1.0f);
    y += lineH;
  }
  // A grey rectangle with a lighter one inset by 1 gives the button a 1-pixel border.
  r.FillRect(IColor(255, 110, 110, 110), ok, 1.0f);
  r.FillRect(IColor(255, 250, 250, 250), IRECT(ok.L + 1, ok.T + 1, ok.R - 1, ok.B - 1), 1.0f);
  IText okStyle = style;
  okStyle.mAlign = kAlignCenter;
  okStyle.mVAlign = kVAlignMiddle;
  r.DrawText(okStyle, "OK", ok, 1.0f);
  r.EndDraw();

  // Centred over the editor, transient for the host's top-level window.
  Window root = 0, child = 0, parent = 0, top = mX->win;
  Window* children = nullptr;
  unsigned nChildren = 0;
  int ex = 0, ey = 0;
  // The editor's position on the root window, used to centre the dialog over it.
  XTranslateCoordinates(dpy, mX->win, DefaultRootWindow(dpy), 0, 0, &ex, &ey, &child);
  for (Window cur = mX->win; XQueryTree(dpy, cur, &root, &parent, &children, &nChildren);)
  {
    if (children)
      XFree(children);
    if (parent == root || parent == 0)
      break;
    top = cur = parent;
  }
  const int dx = ex + (WindowWidth() - w) / 2;
  const int dy = ey + (WindowHeight() - h) / 2;
  const int screen = DefaultScreen(dpy);
  // Centred over the editor, but never placed at a negative position.
  Window dlg = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), std::max(0, dx), std::max(0, dy),
                                   static_cast<unsigned>(w), static_cast<unsigned>(h), 1,
                                   BlackPixel(dpy, screen), WhitePixel(dpy, screen));
  XStoreName(dpy, dlg, caption);
  XSetTransientForHint(dpy, dlg, top);
  // Makes the window manager's close button arrive as a ClientMessage carrying wmDelete.
  XSetWMProtocols(dpy, dlg, &mX->wmDelete, 1);
  XSelectInput(dpy, dlg,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask);
  XMapRaised(dpy, dlg);
  XFlush(dpy);

  // Copies the whole dialog surface into the dialog window, as PlatformPresent does for the
  // editor.
  auto present = [&]
  {
    XImage* image = XCreateImage(dpy, mX->visual, static_cast<unsigned>(mX->depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(r.SurfaceData())),
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, r.SurfaceStride());
    if (!image)
      return;
    XPutImage(dpy, dlg, mX->gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(dpy);
  };

  // A nested loop on the dialog's events and the editor's exposures, so the editor repaints
  // beneath the box while it is open; the editor's other events wait in the queue until it closes.
  struct Windows
  {
    Window dialog;
    Window editor;
    static Bool Match(Display*, XEvent* ev, XPointer arg)
    {
      const Windows* w = reinterpret_cast<const Windows*>(arg);
      return ev->xany.window == w->dialog || (ev->xany.window == w->editor && ev->type == Expose) ? True
                                                                                                  : False;
    }
  };
  Windows windows{dlg, mX->win};
  for (bool done = false; !done;)
  {
    XEvent ev;
    XIfEvent(dpy, &ev, &Windows::Match, reinterpret_cast<XPointer>(&windows));
    // The editor is repainted from its existing surface, drawn just before the box opened; nothing
    // is redrawn while the box is up.
    if (ev.xany.window == mX->win)
    {
      if (ev.xexpose.count == 0)
        PlatformPresent(IRECT(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
      continue;
    }
    switch (ev.type)
    {
    case Expose:
      if (ev.xexpose.count == 0)
        present();
      break;
    case MapNotify:
      // Focus is given only once the dialog is mapped, since X refuses focus for a window that is
      // not viewable.
      XSetInputFocus(dpy, dlg, RevertToParent, CurrentTime);
      present();
      break;
    case ButtonRelease:
      // Only a release inside OK closes the box; dialog pixels and surface units match at scale 1.
      done = ok.Contains(static_cast<float>(ev.xbutton.x), static_cast<float>(ev.xbutton.y));
      break;
    case KeyPress:
    {
      const KeySym sym = XLookupKeysym(&ev.xkey, 0);
      // Return, keypad Enter, Escape or space close the box.
      done = sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space;
      break;
    }
    case ClientMessage:
      // The window manager's close also closes the box.
      done = static_cast<Atom>(ev.xclient.data.l[0]) == mX->wmDelete;
      break;
    default:
      break;
    }
  }
  XDestroyWindow(dpy, dlg);
  XFlush(dpy);
  return kOK;
}
} // namespace iplug
