#pragma once

#include "kit/IGraphics.h"

#include <cstdint>
#include <memory>

namespace iplug
{
// The editor context on Linux. Opened with a host's window handle it makes an X11 child window of
// it (as plug-in editors are embedded), puts the context's pixels into it, and turns the window's
// events into the context's events on each timer tick. Opened without a parent, or where no
// display can be reached, it runs headless: the same drawing into the same pixels, no window.
//
// Window events, X11 or injected (HandlePlatformEvent): button 1 and 3 are the left and right
// button, 4 and 5 the wheel (+1 / -1), 6 and 7 (horizontal wheel) and 2 are ignored; motion with a
// button held drags, without it moves over; Shift, Control and Alt (Mod1) give S, C and A. A
// second press of the same button within kDoubleClickMs and kDoubleClickDistance pixels is a
// double-click. A key gives the text it types with no modifier but Shift (and Num Lock on the
// keypad) when that is exactly one character, else empty; the keypad types its digits, decimal
// mark, separator and signs as the main keys do, and its Enter is Return.
//
// In a window a message box is a dialog of its own centred over the editor, modal until OK: the
// editor is drawn up to date before it shows and repaints what it uncovers while it is open; the
// editor's other events wait until it closes. Headless, the editor starts no program: an address
// OpenURL would open goes to standard error as "OpenURL: <address>", as a message box does
// (caption and text).
//
// [main-thread] Every member.
class IGraphicsLinux : public IGraphics
{
public:
  // What this toolkit is made with: the drawing library and the window system.
  static constexpr const char* kDrawingAPIName = "CAIRO";
  static constexpr const char* kWindowSystemName = "X11";

  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistance = 4;

  // X11's modifier and button masks, as PlatformEvent::state carries them.
  static constexpr unsigned kShiftMask = 1u << 0;
  static constexpr unsigned kControlMask = 1u << 2;
  static constexpr unsigned kAltMask = 1u << 3;
  static constexpr unsigned kButton1Mask = 1u << 8;
  static constexpr unsigned kButton3Mask = 1u << 10;

  // One window event as the window system gives it: positions in the window's pixels, the
  // modifier and button state before the event, the key's keysym, a time in milliseconds.
  struct PlatformEvent
  {
    enum Type
    {
      kButtonPress,
      kButtonRelease,
      kMotion,
      kLeave,
      kKeyPress,
      kKeyRelease
    };
    Type type = kMotion;
    int x = 0;
    int y = 0;
    int button = 0;
    unsigned state = 0;
    unsigned long keysym = 0;
    unsigned long timeMs = 0;
  };

  IGraphicsLinux(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.0f);
  ~IGraphicsLinux() override;

  // parentWindow: an X11 window id on the display $DISPLAY names, or 0 for headless. A parent that
  // does not exist, or no display, gives headless.
  void OpenWindow(uintptr_t parentWindow) override;
  void CloseWindow() override;
  void ProcessPlatformEvents() override;
  bool IsHeadless() const;
  // The child window's id, or 0 headless.
  uintptr_t GetWindow() const;

  // Handles one event as the window would; true when the context took it (an unhandled key may go
  // on to the host).
  bool HandlePlatformEvent(const PlatformEvent& event);
  // The IKeyPress a keysym gives (Shift as the keysym already shows it).
  static IKeyPress MakeKeyPress(unsigned long keysym, unsigned state);

protected:
  void PlatformResize() override;
  void PlatformPresent(const IRECT& logicalArea) override;
  void PlatformHideCursor(bool hide, bool lock) override;
  void PlatformSetCursor(ECursor cursor) override;
  EMsgBoxResult PlatformMessageBox(const char* text, const char* caption, EMessageBoxType type) override;
  bool PlatformOpenURL(const char* url) override;

private:
  struct X11;
  std::unique_ptr<X11> mX;

  // Pointer state between events.
  bool mHasLastPress = false;
  int mLastPressButton = 0;
  int mLastPressX = 0;
  int mLastPressY = 0;
  unsigned long mLastPressTime = 0;
  int mLastX = 0;
  int mLastY = 0;
  // While the pointer is locked: where it was locked and where the drag would be.
  int mLockX = 0;
  int mLockY = 0;
  float mVirtualX = 0.0f;
  float mVirtualY = 0.0f;
};
} // namespace iplug
