// `talvo editor` for real: a display server of the test's own, the command started as a person
// starts it, real pointer and key events sent with XTest into its window, the window closed with
// the message a window manager sends (WM_DELETE_WINDOW), and the saved state read back.

#include "host/OfflineHost.h"
#include "tests/host/ChildTalvo.h"
#include "tests/host/StateFileValue.h"
#include "tests/support/EditorRig.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TiedChild.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool...) clash with gtest's names.
#include "tests/support/XTools.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

using namespace iplug;

#ifndef TALVO_EXECUTABLE
#error "the window test needs the path of the talvo executable"
#endif
#ifndef TALVO_BUNDLE
#error "the window test needs the path of the bundle"
#endif

namespace
{
using talvo_test::Server;

bool WaitFor(const std::function<bool()>& done, int ms = 8000)
{
  for (int waited = 0; waited < ms; waited += 20)
  {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Where the plug-in's own editor, laid out headless in this process on the same resources, draws
// a menu item: the pointer targets for the real window. Each path lists the items to open first.
IRECT ItemBounds(const std::vector<const char*>& path)
{
  EditorRig rig;
  rig.ClickMenuButton();
  for (size_t i = 0; i + 1 < path.size(); ++i)
    rig.Choose(path[i]);
  IRECT r;
  EXPECT_TRUE(rig.Popup()->FindItem(path.back(), r)) << path.back();
  return r;
}

// The colour LF solo's switch shows at (x, y) once a click has switched it on with the pointer
// still over it, as the plug-in's own editor draws it (0xRRGGBB). Waiting for this colour in the
// window waits for the click to have been taken, whatever else the window draws meanwhile.
uint32_t LookAfterClick(float x, float y)
{
  EditorRig rig;
  rig.ui->OnMouseOver(x, y, IMouseMod());
  rig.ui->OnMouseDown(x, y, IMouseMod(true, false));
  rig.ui->OnMouseUp(x, y, IMouseMod(true, false));
  rig.ui->Draw();
  return rig.ui->GetPixel(static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
}

// The person at the display: a connection of their own, the pointer, the keyboard, their eyes.
struct Person
{
  Person() : dpy(XOpenDisplay(Server().Display().c_str())) {}
  ~Person()
  {
    if (dpy)
      XCloseDisplay(dpy);
  }

  // The top-level window named "TALVO" that holds a child (the plug-in's view), once mapped.
  Window FindEditor()
  {
    Window found = 0;
    WaitFor(
        [&]
        {
          Window root = 0, parent = 0, *children = nullptr;
          unsigned n = 0;
          XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
          for (unsigned k = 0; k < n && !found; ++k)
          {
            char* name = nullptr;
            if (!XFetchName(dpy, children[k], &name) || !name)
              continue;
            const bool match = std::string(name) == "TALVO";
            XFree(name);
            XWindowAttributes a;
            Window r2 = 0, p2 = 0, *kids = nullptr;
            unsigned nKids = 0;
            if (match && XGetWindowAttributes(dpy, children[k], &a) && a.map_state == IsViewable &&
                XQueryTree(dpy, children[k], &r2, &p2, &kids, &nKids) && nKids > 0)
              found = children[k];
            if (kids)
              XFree(kids);
          }
          if (children)
            XFree(children);
          return found != 0;
        });
    return found;
  }
  uint32_t Pixel(Window w, int x, int y) { return talvo_test::XPixelAt(dpy, w, x, y); }
  XWindowAttributes Attributes(Window w)
  {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    return a;
  }
  void MoveTo(Window w, float x, float y)
  {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), static_cast<int>(x), static_cast<int>(y), &rx, &ry,
                          &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XSync(dpy, False);
  }
  // A click of its own: long enough after the last one not to be the second of a double-click.
  void Click(Window w, float x, float y)
  {
    MoveTo(w, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
  }
  void Key(KeySym sym) { talvo_test::XTapKey(dpy, sym); }
  // The next event on this connection for which match() is true, waiting up to ms for it; false
  // when none came. Events that do not match are dropped.
  bool NextEvent(const std::function<bool(const XEvent&)>& match, XEvent& ev, int ms = 8000)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
      while (XPending(dpy) > 0)
      {
        XNextEvent(dpy, &ev);
        if (match(ev))
          return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
    }
  }
  std::string Name(Window w)
  {
    char* name = nullptr;
    std::string result;
    if (XFetchName(dpy, w, &name) && name)
    {
      result = name;
      XFree(name);
    }
    return result;
  }
  // The rectangle of window w in window to's coordinates.
  IRECT Place(Window w, Window to)
  {
    const XWindowAttributes a = Attributes(w);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, to, 0, 0, &x, &y, &child);
    return IRECT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + a.width),
                 static_cast<float>(y + a.height));
  }
  // What a window manager sends when the person closes the window.
  void Close(Window w)
  {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
  }

  Display* dpy;
};

// talvo editor started with args, its standard error to a file; variables ("NAME=VALUE") replace
// those of this process's environment of the same name.
class Command
{
public:
  explicit Command(const std::vector<std::string>& args, const std::string& errors,
                   const std::vector<std::string>& variables = {})
  {
    std::vector<std::string> all = {TALVO_EXECUTABLE, "editor"};
    all.insert(all.end(), args.begin(), args.end());
    // With variables, through env(1), which sets them and becomes the editor.
    if (!variables.empty())
    {
      all.insert(all.begin(), variables.begin(), variables.end());
      all.insert(all.begin(), "env");
    }
    // Tied to the test: a crashed test leaves no editor behind (tests/support/TiedChild.h).
    mPid = talvo_test::SpawnTied(all, errors);
  }
  ~Command()
  {
    if (mPid > 0 && !mDone)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  bool Started() const { return mPid > 0; }
  // The exit status once it ended within ms, or -1.
  int Wait(int ms)
  {
    int status = 0;
    if (!WaitFor([&] { return mDone || (mDone = waitpid(mPid, &status, WNOHANG) == mPid); }, ms))
      return -1;
    mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return mStatus;
  }

private:
  pid_t mPid = 0;
  bool mDone = false;
  int mStatus = -1;
};

double StateValue(const std::string& path, int paramIdx)
{
  return StateFileValue(path, paramIdx);
}
} // namespace

TEST(EditorWindow, APersonUsesTheEditorAndClosingTheWindowSavesTheState)
{
  ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
  const talvo_test::TempFolder temp("talvo-window");
  const std::string& dir = temp.Path();
  const std::string state = dir + "/session.state";
  mkdir((dir + "/data").c_str(), 0755);
  const IRECT tooltips = ItemBounds({"Tooltips"});
  const IRECT fixedScale = ItemBounds({"Fixed GUI Scale"});
  const IRECT scale150 = ItemBounds({"Fixed GUI Scale", "150%"});
  const IRECT keyboard = ItemBounds({"Enable Keyboard Control"});
  const IRECT keyboardOn = ItemBounds({"Enable Keyboard Control", "On"});

  Command talvo({"--state-out", state, "--data-home", dir + "/data"}, dir + "/errors.txt");
  ASSERT_TRUE(talvo.Started());
  Person person;
  ASSERT_NE(person.dpy, nullptr);
  const Window win = person.FindEditor();
  ASSERT_NE(win, 0u) << talvo_test::FileText(dir + "/errors.txt");
  EXPECT_EQ(person.Attributes(win).width, 548);
  EXPECT_EQ(person.Attributes(win).height, 520);
  // The editor drawn in the window (which starts black): the background where the menu's
  // "Tooltips" will be, and the menu button.
  ASSERT_TRUE(WaitFor(
      [&]
      { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != 0 && person.Pixel(win, 47, 108) != 0; }));
  const uint32_t background = person.Pixel(win, tooltips.MW(), tooltips.MH());

  // Open the menu, close it with Escape; open it again and switch tooltips off.
  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != background; }))
      << "the menu is shown";
  person.Key(XK_Escape);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) == background; }))
      << "Escape closed it";
  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != background; }));
  person.Click(win, tooltips.MW(), tooltips.MH());
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) == background; }))
      << "the choice closed the menu";

  // Keyboard control on from the menu's submenu, then "q" mutes LF.
  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != background; }));
  person.MoveTo(win, keyboard.MW(), keyboard.MH());
  const uint32_t besideMenu = person.Pixel(win, keyboardOn.MW(), keyboardOn.MH());
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, keyboardOn.MW(), keyboardOn.MH()) != besideMenu; }))
      << "the submenu opened";
  person.Click(win, keyboardOn.MW(), keyboardOn.MH());
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) == background; }));
  person.Key(XK_q);

  // A click on the LF solo switch: its face lights up.
  const uint32_t soloOn = LookAfterClick(88, 272);
  person.Click(win, 88, 272);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, 88, 272) == soloOn; })) << "LF solo drawn on";

  // The fixed scale from the menu: the window follows the view's new size.
  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != background; }));
  person.MoveTo(win, fixedScale.MW(), fixedScale.MH());
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, scale150.MW(), scale150.MH()) != background; }))
      << "the submenu opened";
  person.Click(win, scale150.MW(), scale150.MH());
  ASSERT_TRUE(WaitFor([&] { return person.Attributes(win).width == 822; }));
  EXPECT_EQ(person.Attributes(win).height, 780);

  // The corner handle dragged back to where it was at scale 1: the window follows again.
  person.MoveTo(win, 539 * 1.5f, 511 * 1.5f);
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  XTestFakeButtonEvent(person.dpy, 1, True, CurrentTime);
  XSync(person.dpy, False);
  for (int step = 1; step <= 10; ++step)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const float t = static_cast<float>(step) / 10.0f;
    person.MoveTo(win, 539 * (1.5f - 0.5f * t), 511 * (1.5f - 0.5f * t));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  XTestFakeButtonEvent(person.dpy, 1, False, CurrentTime);
  XSync(person.dpy, False);
  // The drag's end is a whole pixel: the scale lands within a pixel or two of 1.
  ASSERT_TRUE(WaitFor([&] { return std::abs(person.Attributes(win).width - 548) <= 2; }))
      << person.Attributes(win).width;
  EXPECT_LE(std::abs(person.Attributes(win).height - 520), 2);

  person.Close(win);
  ASSERT_EQ(talvo.Wait(8000), 0) << talvo_test::FileText(dir + "/errors.txt");
  EXPECT_EQ(StateValue(state, kToggleTooltips), 0.0);
  EXPECT_EQ(StateValue(state, kEnableKeyboardControl), 1.0);
  EXPECT_EQ(StateValue(state, kLFMute), 1.0) << "the key reached the shortcuts";
  EXPECT_EQ(StateValue(state, kLFSolo), 1.0) << "the click reached the switch";
  EXPECT_NEAR(StateValue(state, kGUIScale), 1.0, 0.01);
}

TEST(EditorWindow, ClosingWithoutAStateFileWritesNothing)
{
  ASSERT_FALSE(Server().Display().empty());
  const talvo_test::TempFolder temp("talvo-window");
  const std::string& dir = temp.Path();
  mkdir((dir + "/data").c_str(), 0755);
  Command talvo({"--data-home", dir + "/data"}, dir + "/errors.txt");
  ASSERT_TRUE(talvo.Started());
  Person person;
  const Window win = person.FindEditor();
  ASSERT_NE(win, 0u) << talvo_test::FileText(dir + "/errors.txt");
  person.Close(win);
  EXPECT_EQ(talvo.Wait(8000), 0);
  EXPECT_EQ(talvo_test::FileText(dir + "/errors.txt"), "");
}

TEST(EditorWindow, AnAddressThatCannotBeOpenedForWantOfXdgOpenGetsOneLine)
{
  ASSERT_FALSE(Server().Display().empty());
  const talvo_test::TempFolder temp("talvo-window");
  const std::string& dir = temp.Path();
  const IRECT tooltips = ItemBounds({"Tooltips"});
  const IRECT changelog = ItemBounds({"Changelog ..."});
  // A PATH that holds no program at all: xdg-open is not to be found.
  ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  Command talvo({"--data-home", dir + "/data"}, dir + "/errors.txt", {"PATH=" + dir + "/bin"});
  ASSERT_TRUE(talvo.Started());
  Person person;
  const Window win = person.FindEditor();
  ASSERT_NE(win, 0u) << talvo_test::FileText(dir + "/errors.txt");
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, 47, 108) != 0; }));
  const uint32_t background = person.Pixel(win, tooltips.MW(), tooltips.MH());
  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) != background; }))
      << "the menu is shown";
  person.Click(win, changelog.MW(), changelog.MH());
  const std::string said =
      "OpenURL: cannot open https://quillmarsh.example/products/TALVO#Changelog: xdg-open "
      "is not installed (Debian's xdg-utils has it)\n";
  EXPECT_TRUE(WaitFor([&] { return talvo_test::FileText(dir + "/errors.txt") == said; }))
      << talvo_test::FileText(dir + "/errors.txt");
  // The editor goes on: the menu closed, and the window closes as ever.
  EXPECT_TRUE(WaitFor([&] { return person.Pixel(win, tooltips.MW(), tooltips.MH()) == background; }));
  person.Close(win);
  EXPECT_EQ(talvo.Wait(8000), 0);
  EXPECT_EQ(talvo_test::FileText(dir + "/errors.txt"), said);
}

TEST(EditorWindow, TheAboutBoxShowsOverTheEditorWithoutTheMenuAndTheEditorRepaintsBeneathIt)
{
  ASSERT_FALSE(Server().Display().empty());
  const talvo_test::TempFolder temp("talvo-window");
  const std::string& dir = temp.Path();
  const IRECT about = ItemBounds({"About ..."});
  // A point inside the open menu, on its last entry, left of where the box will be.
  const IRECT last = ItemBounds({"Save to default"});
  const float menuX = last.L + 4.0f;
  const float menuY = last.MH();

  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  Command talvo({"--data-home", dir + "/data"}, dir + "/errors.txt");
  ASSERT_TRUE(talvo.Started());
  Person person;
  const Window win = person.FindEditor();
  ASSERT_NE(win, 0u) << talvo_test::FileText(dir + "/errors.txt");
  ASSERT_TRUE(
      WaitFor([&] { return person.Pixel(win, menuX, menuY) != 0 && person.Pixel(win, 47, 108) != 0; }));
  // The editor as it is, without the menu: at the point in the menu and over the middle.
  const uint32_t editorAtMenu = person.Pixel(win, menuX, menuY);
  std::vector<std::pair<int, int>> middle;
  for (int x : {200, 274, 350})
    for (int y : {200, 260, 320})
      middle.emplace_back(x, y);
  std::vector<uint32_t> editorInMiddle;
  for (const auto& p : middle)
    editorInMiddle.push_back(person.Pixel(win, p.first, p.second));

  person.Click(win, 47, 108);
  ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, menuX, menuY) != editorAtMenu; }))
      << "the menu is shown";
  // Every window mapped from now on is reported to the person.
  XSelectInput(person.dpy, DefaultRootWindow(person.dpy), SubstructureNotifyMask);
  XSync(person.dpy, False);
  person.Click(win, about.MW(), about.MH());
  XEvent ev;
  ASSERT_TRUE(person.NextEvent(
      [&](const XEvent& e) { return e.type == MapNotify && person.Name(e.xmap.window) == "About"; }, ev))
      << "the about box opened";
  const Window box = ev.xmap.window;

  // The box is up: the editor beside it was redrawn first, without the menu.
  const IRECT boxPlace = person.Place(box, win);
  ASSERT_FALSE(boxPlace.Contains(menuX, menuY)) << "the point in the menu is beside the box";
  EXPECT_EQ(person.Pixel(win, menuX, menuY), editorAtMenu) << "the closed menu is gone";

  // The box moved away from the editor: what it covered is the editor again, while it is open.
  XMoveWindow(person.dpy, box, 700, 0);
  XSync(person.dpy, False);
  ASSERT_TRUE(person.Place(box, win).L >= 548.0f);
  auto repainted = [&]
  {
    for (size_t k = 0; k < middle.size(); ++k)
      if (person.Pixel(win, middle[k].first, middle[k].second) != editorInMiddle[k])
        return false;
    return true;
  };
  WaitFor(repainted);
  for (size_t k = 0; k < middle.size(); ++k)
  {
    SCOPED_TRACE(testing::Message() << "at " << middle[k].first << ", " << middle[k].second);
    EXPECT_TRUE(boxPlace.Contains(middle[k].first, middle[k].second)) << "the box covered it";
    EXPECT_EQ(person.Pixel(win, middle[k].first, middle[k].second), editorInMiddle[k]);
  }

  // OK closes it; the editor goes on and closes as it should.
  const XWindowAttributes boxSize = person.Attributes(box);
  person.Click(box, boxSize.width / 2.0f, boxSize.height - 27.0f);
  ASSERT_TRUE(person.NextEvent(
      [&](const XEvent& e) { return e.type == DestroyNotify && e.xdestroywindow.window == box; }, ev))
      << "OK closed the box";
  person.Close(win);
  EXPECT_EQ(talvo.Wait(8000), 0) << talvo_test::FileText(dir + "/errors.txt");
}

TEST(EditorWindow, ASignalClosesTheViewAndSavesTheStateAsClosingTheWindowDoes)
{
  ASSERT_FALSE(Server().Display().empty());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
  {
    SCOPED_TRACE(strsignal(signal));
    const talvo_test::TempFolder temp("talvo-window");
    const std::string& dir = temp.Path();
    mkdir((dir + "/data").c_str(), 0755);
    const std::string state = dir + "/session.state";
    talvo_test::ChildTalvo talvo({"editor", "--state-out", state, "--data-home", dir + "/data"},
                                 dir + "/errors.txt");
    ASSERT_TRUE(talvo.Started());
    Person person;
    const Window win = person.FindEditor();
    ASSERT_NE(win, 0u) << talvo_test::FileText(dir + "/errors.txt");
    // A setting made in the window: LF solo, drawn on once the editor has taken it.
    ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, 47, 108) != 0; }));
    const uint32_t soloOn = LookAfterClick(88, 272);
    person.Click(win, 88, 272);
    ASSERT_TRUE(WaitFor([&] { return person.Pixel(win, 88, 272) == soloOn; })) << "LF solo drawn on";

    ASSERT_TRUE(talvo.Signal(signal));
    const talvo_test::ChildEnd end = talvo.Wait();
    EXPECT_EQ(end.exitStatus, 128 + signal) << "ended by signal " << end.signal;
    EXPECT_EQ(StateValue(state, kLFSolo), 1.0) << "the setting made is saved";
    EXPECT_EQ(talvo_test::FileText(dir + "/errors.txt"), "");
  }
}
