// The editor in a real X11 window: a display server of the test's own (Xvfb, which picks a free
// display with -displayfd), a parent window made here as a host would, the editor opened as its
// child, real pointer and key events sent with XTest, and the window's pixels read back.
#include "tests/support/EditorRig.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool...) clash with gtest's names.
#include "tests/support/XTools.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace iplug;

extern char** environ;

namespace
{
using talvo_test::Server;

// The host's side: its own connection, a top-level window the editor goes into.
struct Host
{
  Host()
  {
    dpy = XOpenDisplay(Server().Display().c_str());
    if (!dpy)
      return;
    const int screen = DefaultScreen(dpy);
    parent = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 600, 560, 0, 0, WhitePixel(dpy, screen));
    XMapWindow(dpy, parent);
    XSync(dpy, False);
  }
  ~Host()
  {
    if (dpy)
      XCloseDisplay(dpy);
  }
  uint32_t Pixel(Window w, int x, int y) { return talvo_test::XPixelAt(dpy, w, x, y); }
  void MoveTo(Window w, int x, int y)
  {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XSync(dpy, False);
  }
  void Click(bool shift = false)
  {
    const KeyCode shiftKey = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shift)
      XTestFakeKeyEvent(dpy, shiftKey, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    if (shift)
      XTestFakeKeyEvent(dpy, shiftKey, False, CurrentTime);
    XSync(dpy, False);
  }
  void Key(KeySym sym) { talvo_test::XTapKey(dpy, sym); }

  Display* dpy = nullptr;
  Window parent = 0;
};

// Ticks the plug-in's timer (as the host's main loop does, every 20 ms) until done() or about
// five seconds have passed; whether done() came true.
bool TickUntil(TALVO& plug, const std::function<bool()>& done)
{
  for (int i = 0; i < 250; ++i)
  {
    plug.OnTimerTick();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleTimerMs));
  }
  return false;
}
} // namespace

TEST(X11Editor, RealEventsReachTheSwitchesAndTheWindowShowsTheNewFrame)
{
  ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
  Host host;
  ASSERT_NE(host.dpy, nullptr);

  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  std::vector<std::string> keys;
  auto* ui = rig.Open(host.parent);
  ASSERT_NE(ui, nullptr);
  ASSERT_FALSE(ui->IsHeadless());
  ui->SetKeyHandlerFunc(
      [&keys](const IKeyPress& key, bool isUp)
      {
        if (!isUp)
          keys.push_back(key.utf8);
        return true;
      });
  const Window win = static_cast<Window>(ui->GetWindow());
  XSync(host.dpy, False);
  // Frame 1 (red) of the LF mute switch on the screen.
  ASSERT_TRUE(TickUntil(plug, [&] { return host.Pixel(win, 30, 105) == 0xFF0000; }));

  host.MoveTo(win, 30, 105);
  host.Click();
  ASSERT_TRUE(TickUntil(plug, [&] { return plug.GetParam(kLFMute)->Value() == 1.0; }));
  EXPECT_TRUE(TickUntil(plug, [&] { return host.Pixel(win, 30, 105) == 0x00FF00; })) << "frame 2 shown";

  // A shift-click on HF solo switches LF mute off again.
  host.MoveTo(win, 290, 105);
  host.Click(true);
  ASSERT_TRUE(TickUntil(plug, [&] { return plug.GetParam(kHFSolo)->Value() == 1.0; }));
  EXPECT_EQ(plug.GetParam(kLFMute)->Value(), 0.0);
  EXPECT_TRUE(TickUntil(plug, [&] { return host.Pixel(win, 30, 105) == 0xFF0000; }));

  // Keys reach the key handler as the text they type (the click gave the editor the focus; the
  // Shift of the shift-click was a key too, with no text).
  EXPECT_EQ(keys, std::vector<std::string>{""});
  keys.clear();
  host.Key(XK_q);
  host.Key(XK_Left);
  EXPECT_TRUE(TickUntil(plug, [&] { return keys.size() >= 2; }));
  EXPECT_EQ(keys, (std::vector<std::string>{"q", ""}));

  // A rescale resizes the window.
  ui->Resize(kEditorWidth / 2, kEditorHeight / 2, 1.0f);
  XSync(host.dpy, False);
  XWindowAttributes attr;
  ASSERT_TRUE(TickUntil(plug,
                        [&]
                        {
                          XGetWindowAttributes(host.dpy, win, &attr);
                          return attr.width == kEditorWidth / 2;
                        }));
  EXPECT_EQ(attr.height, kEditorHeight / 2);

  plug.CloseEditor();
  XSync(host.dpy, False);
}

TEST(X11Editor, AMissingParentGivesAHeadlessEditor)
{
  ASSERT_FALSE(Server().Display().empty());
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  auto* ui = rig.Open(0x7FFFFFF0); // no such window
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(ui->IsHeadless());
  EXPECT_EQ(ui->GetPixel(30, 105), 0xFFFF0000u) << "drawn all the same";
  plug.CloseEditor();
}

TEST(X11Editor, TheMessageBoxIsModalUntilItsOKIsClicked)
{
  ASSERT_FALSE(Server().Display().empty());
  Host host;
  ASSERT_NE(host.dpy, nullptr);
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  auto* ui = rig.Open(host.parent);
  ASSERT_NE(ui, nullptr);
  ui->SetMessageBoxFunc(nullptr); // the platform's own dialog, not the rig's record of it
  // The user: waits for the dialog, presses Return on it.
  std::atomic<bool> answered{false};
  std::thread user(
      [&]
      {
        Display* dpy = XOpenDisplay(Server().Display().c_str());
        for (int i = 0; i < 250 && !answered; ++i)
        {
          Window root, parent, *children = nullptr;
          unsigned n = 0;
          XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
          for (unsigned k = 0; k < n; ++k)
          {
            char* name = nullptr;
            if (XFetchName(dpy, children[k], &name) && name)
            {
              const bool match = std::string(name) == "About";
              XFree(name);
              XWindowAttributes a;
              if (match && XGetWindowAttributes(dpy, children[k], &a) && a.map_state == IsViewable)
              {
                int rx = 0, ry = 0;
                Window child;
                XTranslateCoordinates(dpy, children[k], root, a.width / 2, a.height - 27, &rx, &ry, &child);
                XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
                XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
                XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
                XSync(dpy, False);
                answered = true;
              }
            }
          }
          if (children)
            XFree(children);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(dpy);
      });
  EXPECT_EQ(ui->ShowMessageBox("Manufacturer: Quillmarsh\nPlugin name: TALVO\n", "About"), kOK);
  user.join();
  EXPECT_TRUE(answered) << "returned only after the click";
  plug.CloseEditor();
}

TEST(X11Editor, TheKeypadTypesIntoAValueBoxWithNumLockOn)
{
  ASSERT_FALSE(Server().Display().empty());
  Host host;
  ASSERT_NE(host.dpy, nullptr);
  EditorTALVO plug;
  auto* ui = static_cast<IGraphicsLinux*>(plug.OpenEditor(host.parent));
  ASSERT_NE(ui, nullptr);
  ASSERT_FALSE(ui->IsHeadless());
  const Window win = static_cast<Window>(ui->GetWindow());
  XSync(host.dpy, False);
  // The "Dim val" box, (430, 445, 488, 465): a double-click opens its text entry.
  ASSERT_TRUE(TickUntil(plug, [&] { return host.Pixel(win, 459, 455) != 0; })) << "the editor is drawn";
  host.MoveTo(win, 459, 455);
  host.Click();
  host.Click();
  ASSERT_TRUE(TickUntil(plug, [&] { return ui->GetTextEntryControl()->IsShown(); }));

  // Num Lock on: the keypad's keys that also move (1 is End, 2 Down, the decimal mark Delete...)
  // type their digits.
  host.Key(XK_Num_Lock);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(host.dpy, win, &root, &child, &rx, &ry, &wx, &wy, &mask);
  ASSERT_NE(mask & Mod2Mask, 0u) << "Num Lock is on (Mod2 on the display server's keyboard)";
  for (KeySym key : {XK_KP_Subtract, XK_KP_1, XK_KP_2, XK_KP_Delete, XK_KP_5})
    host.Key(key);
  ASSERT_TRUE(TickUntil(plug, [&] { return ui->GetTextEntryControl()->GetEditText() == "-12.5"; }))
      << "typed: " << ui->GetTextEntryControl()->GetEditText();
  host.Key(XK_KP_Enter);
  EXPECT_TRUE(TickUntil(plug, [&] { return plug.GetParam(kDimVal)->Value() == -12.5; }));
  EXPECT_FALSE(ui->GetTextEntryControl()->IsShown());
  host.Key(XK_Num_Lock);
  plug.CloseEditor();
  XSync(host.dpy, False);
}
