/*
 * Holds the X11 connection and window behind IEditorWindow, keeping Xlib's types out of the header
 * through the X11 struct that mX owns. Create opens the display and builds the window. Each method
 * except Create and the destructor returns at once or gives 0 while mX is null, and the destructor
 * frees only what Create made. Wait is the only place events are read, and it sets mCloseRequested
 * when the window manager's delete message for this window arrives.
 */
#include "host/EditorWindow.h"

#include <poll.h>

// Xlib last: its macros (None, True, Status...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct IEditorWindow::X11
{
  Display* dpy = nullptr;
  Window win = 0;
  Atom wmProtocols = 0;
  Atom wmDelete = 0;
};

IEditorWindow::IEditorWindow() = default;

IEditorWindow::~IEditorWindow()
{
  if (!mX)
    return;
  if (mX->win)
    XDestroyWindow(mX->dpy, mX->win);
  XCloseDisplay(mX->dpy);
}

bool IEditorWindow::Create(int width, int height, std::string& error)
{
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy)
  {
    const char* name = XDisplayName(nullptr);
    error = name && *name ? std::string("cannot open the X display '") + name + "'"
                          : std::string("no X display (DISPLAY is not set)");
    error += "; the editor's window needs one (use --png OUT for a picture of the editor without a display)";
    return false;
  }
  mX = std::make_unique<X11>();
  mX->dpy = dpy;
  const int screen = DefaultScreen(dpy);
  mX->win =
      XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, BlackPixel(dpy, screen), BlackPixel(dpy, screen));
  XStoreName(dpy, mX->win, "TALVO");
  XClassHint* hint = XAllocClassHint();
  if (hint)
  {
    // res_name and res_class take non-const char pointers, hence writable arrays rather than
    // string literals.
    char resName[] = "talvo";
    char resClass[] = "TALVO";
    hint->res_name = resName;
    hint->res_class = resClass;
    XSetClassHint(dpy, mX->win, hint);
    XFree(hint);
  }
  mX->wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  mX->wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  // Listing WM_DELETE_WINDOW makes the window manager send a ClientMessage on close, which Wait
  // looks for.
  XSetWMProtocols(dpy, mX->win, &mX->wmDelete, 1);
  XSelectInput(dpy, mX->win, StructureNotifyMask);
  SetSize(width, height);
  return true;
}

uint64_t IEditorWindow::Id() const
{
  return mX ? static_cast<uint64_t>(mX->win) : 0;
}

void IEditorWindow::SetSize(int width, int height)
{
  if (!mX)
    return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints)
  {
    // Equal minimum and maximum sizes keep the window at the view's size.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(mX->dpy, mX->win, hints);
    XFree(hints);
  }
  XResizeWindow(mX->dpy, mX->win, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Sends the queued requests now instead of at the next event read.
  XFlush(mX->dpy);
}

void IEditorWindow::Show()
{
  if (!mX)
    return;
  XMapRaised(mX->dpy, mX->win);
  XFlush(mX->dpy);
}

void IEditorWindow::Wait(int timeoutMs, int wakeFd)
{
  if (!mX)
    return;
  Display* dpy = mX->dpy;
  // Events already in Xlib's queue would not wake poll on the socket, so the wait happens only
  // when that queue is empty.
  if (XPending(dpy) == 0)
  {
    pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A negative timeout becomes 0, so that poll returns at once instead of blocking with no
    // limit.
    poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? 0 : timeoutMs);
  }
  // Drains every queued event; all but the close message are dropped.
  while (XPending(dpy) > 0)
  {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == ClientMessage && ev.xclient.window == mX->win &&
        ev.xclient.message_type == mX->wmProtocols && ev.xclient.format == 32 &&
        static_cast<Atom>(ev.xclient.data.l[0]) == mX->wmDelete)
      mCloseRequested = true;
  }
}
