#pragma once

// Include it after <gtest/gtest.h>: Xlib's macros (None, Bool...) clash with gtest's names.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>

namespace talvo_test
{
// The colour (0xRRGGBB) of one pixel of a window as the display server shows it; 0 when it cannot
// be read.
inline uint32_t XPixelAt(Display* dpy, Window w, int x, int y)
{
  XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

// Presses and releases the key that types sym, as a person's keyboard would, and waits until the
// display server has the events.
inline void XTapKey(Display* dpy, KeySym sym)
{
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XSync(dpy, False);
}
} // namespace talvo_test
