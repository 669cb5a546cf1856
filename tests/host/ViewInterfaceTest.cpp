// The editor view and the main-thread tick through the bundle's plug-in interface, as a host
// drives them: headless, with the plug-in's own layout and resources.

#include "tests/support/AUTestClient.h"
#include "tests/support/TestDataHome.h"

#include "host/PluginBundle.h"
#include "tests/support/ScopedProcessState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

#ifndef TALVO_BUNDLE
#error "the view tests need the path of the bundle"
#endif

namespace
{
// The plug-in menu button's middle (the layout puts it at 34, 95; its bitmap is 26 x 26).
constexpr float kMenuX = 47.0f;
// 95 + 26 / 2 = 108 down, as 34 + 13 = 47 across.
constexpr float kMenuY = 108.0f;

// The bundle is static, so its library stays loaded for the whole test run. The lambda runs only
// at the first call, so every ViewHost shares one load. A failed load gives a null factory and
// drops the error text.
TalvoFactoryFunction Factory()
{
  static IPluginBundle bundle;
  static TalvoFactoryFunction factory = []
  {
    std::string error;
    return bundle.Load(TALVO_BUNDLE, error) ? bundle.Factory() : nullptr;
  }();
  return factory;
}

// An opened, initialised stereo instance of the bundle.
struct ViewHost
{
  // ok is true only when each step succeeds in order: open, the format, a 512-frame maximum slice,
  // then initialise. && stops at the first failure.
  ViewHost() : au(Factory())
  {
    ok = au.Open() == kTalvoNoErr && au.Format(2, 0, 2, 48000.0) == kTalvoNoErr &&
         au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 512) == kTalvoNoErr &&
         au.Initialize() == kTalvoNoErr;
  }
  // w and h are zeroed first, so a failed open does not leave the sizes of an earlier one.
  TalvoStatus Open(uint64_t parent = 0)
  {
    w = h = 0;
    return au.openView(au.Self(), parent, &w, &h);
  }
  // The centre of a shown menu item, or a status.
  TalvoStatus Find(const char* text, float& x, float& y)
  {
    return au.findViewMenuItem(au.Self(), text, &x, &y);
  }
  // Clicks the shown menu's item with text; false when there is none.
  bool Choose(const char* text)
  {
    float x = 0.0f, y = 0.0f;
    // The click happens only when the item was found, and it lands at the centre Find reports.
    return Find(text, x, y) == kTalvoNoErr && au.Click(x, y) == kTalvoNoErr;
  }
  // The host's main-thread tick. The tests below rely on it for deferred work such as a rescale,
  // the About text and the update check.
  TalvoStatus Tick() { return au.idle(au.Self()); }

  AUTestClient au;
  // The result of the constructor's setup; every test asserts it before going on.
  bool ok = false;
  // Sizes reported by the last Open.
  uint32_t w = 0;
  uint32_t h = 0;
};

// Everything written to standard error while it lives.
class StderrCapture
{
public:
  StderrCapture()
  {
    // Flushing first sends anything still buffered to the real standard error before descriptor 2
    // is swapped.
    std::fflush(stderr);
    const int fd = open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A copy of the original descriptor 2, kept for the destructor. After dup2 the file holds
    // descriptor 2, so its own descriptor can be closed.
    mSaved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture()
  {
    // Flushes the captured text into the file before descriptor 2 is put back and the copy is
    // closed.
    std::fflush(stderr);
    dup2(mSaved, 2);
    close(mSaved);
  }
  std::string Text() const
  {
    // Flushing puts text written since the last call into the file. Each call reads the whole
    // file, so the text builds up from construction on.
    std::fflush(stderr);
    std::ifstream in(mPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  // Declared before mPath because members initialise in declaration order and mPath asks the
  // folder for a file name.
  talvo_test::TempFolder mFolder{"talvo-stderr"};
  const std::string mPath = mFolder.File("stderr.txt");
  int mSaved = -1;
};

using talvo_test::ScopedEnv;

// A property listener that collects the parameter notifications.
void CollectParams(void* user, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement element)
{
  // user is the vector handed to addPropertyListener; each notification appends the parameter
  // index that arrives as the element.
  static_cast<std::vector<uint32_t>*>(user)->push_back(element);
}
} // namespace

TEST(ViewInterface, TheViewOpensHeadlessAtItsSizeAndOpeningOrClosingTwiceChangesNothing)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  ASSERT_NE(v.au.openView, nullptr);
  uint32_t w = 0, h = 0;
  // Before any open, the size query fails with ViewNotOpen.
  EXPECT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoErr_ViewNotOpen);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  // The editor's logical size, 548 by 520.
  EXPECT_EQ(v.w, 548u);
  EXPECT_EQ(v.h, 520u);
  // A second open of an open view succeeds and keeps the size.
  EXPECT_EQ(v.Open(0), kTalvoNoErr);
  EXPECT_EQ(v.w, 548u);
  EXPECT_EQ(v.au.openView(v.au.Self(), 0, nullptr, nullptr), kTalvoNoErr) << "the sizes are optional";
  ASSERT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoNoErr);
  EXPECT_EQ(w, 548u);
  EXPECT_EQ(h, 520u);
  // Closing twice is accepted, and afterwards the size query fails again.
  EXPECT_EQ(v.au.closeView(v.au.Self()), kTalvoNoErr);
  EXPECT_EQ(v.au.closeView(v.au.Self()), kTalvoNoErr);
  EXPECT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoErr_ViewNotOpen);
  // And again: a new view.
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  // A view opened after a close works, and the tick succeeds on it.
  EXPECT_EQ(v.Tick(), kTalvoNoErr);
}

TEST(ViewInterface, EveryCallChecksItsArguments)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  void* self = v.au.Self();
  uint32_t w = 0, h = 0;
  float x = 0.0f, y = 0.0f;
  TalvoViewEvent e{};
  e.type = kTalvoViewEvent_MouseMove;
  uint32_t pixel = 0;

  // Before the view is open.
  EXPECT_EQ(v.au.viewEvent(self, &e), kTalvoErr_ViewNotOpen);
  EXPECT_EQ(v.au.readViewPixels(self, nullptr, 0, &w, &h), kTalvoErr_ViewNotOpen);
  // Finding a menu item needs an open view.
  EXPECT_EQ(v.Find("Tooltips", x, y), kTalvoErr_ViewNotOpen);
  // A null instance.
  EXPECT_EQ(v.au.openView(nullptr, 0, &w, &h), kTalvoErr_NullPointer);
  EXPECT_EQ(v.au.idle(nullptr), kTalvoErr_NullPointer);

  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  EXPECT_EQ(v.au.viewEvent(self, nullptr), kTalvoErr_NullPointer);
  EXPECT_EQ(v.au.getViewSize(self, nullptr, &h), kTalvoErr_NullPointer);
  EXPECT_EQ(v.au.readViewPixels(self, &pixel, 1, nullptr, &h), kTalvoErr_NullPointer);
  EXPECT_EQ(v.au.findViewMenuItem(self, nullptr, &x, &y), kTalvoErr_NullPointer);
  EXPECT_EQ(v.au.findViewMenuItem(self, "Tooltips", nullptr, &y), kTalvoErr_NullPointer);

  struct Case
  {
    const char* what;
    TalvoViewEvent event;
  };
  const float nan = std::nanf("");
  // Each event breaks one rule: a type outside the known ones, an undefined modifier bit, a NaN
  // coordinate, an infinite wheel value, a press or drag without a mouse button, or a key without
  // a keysym.
  const Case bad[] = {
      {"type 0", {0, 0, 1, 1, 0, 0, 0, 0}},
      {"type 10", {10, 0, 1, 1, 0, 0, 0, 0}},
      {"unknown modifier", {kTalvoViewEvent_MouseMove, 1u << 5, 1, 1, 0, 0, 0, 0}},
      {"x not a number", {kTalvoViewEvent_MouseMove, 0, nan, 1, 0, 0, 0, 0}},
      {"infinite delta", {kTalvoViewEvent_MouseWheel, 0, 1, 1, 0, 0, INFINITY, 0}},
      {"down without a button", {kTalvoViewEvent_MouseDown, kTalvoViewModifier_Shift, 1, 1, 0, 0, 0, 0}},
      {"drag without a button", {kTalvoViewEvent_MouseDrag, 0, 1, 1, 1, 1, 0, 0}},
      {"key without a keysym", {kTalvoViewEvent_KeyDown, 0, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : bad)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(v.au.viewEvent(self, &c.event), kTalvoErr_InvalidViewEvent);
  }
  // 600, -5 lies outside the 548 by 520 view, yet it is accepted.
  const TalvoViewEvent fine = {kTalvoViewEvent_MouseUp, kTalvoViewModifier_Right, 600, -5, 0, 0, 0, 0};
  EXPECT_EQ(v.au.viewEvent(self, &fine), kTalvoNoErr) << "outside the view is still a place";

  // Pixels: the size always, the copy only into room enough.
  w = h = 0;
  // A null buffer of size 0 only asks for the size.
  EXPECT_EQ(v.au.readViewPixels(self, nullptr, 0, &w, &h), kTalvoNoErr);
  EXPECT_EQ(w, 548u);
  EXPECT_EQ(h, 520u);
  // 548 * 520 - 1 = 284959 pixels is one short, so the call fails and writes nothing, though it
  // still reports the size.
  std::vector<uint32_t> few(548 * 520 - 1, 0xDEADBEEFu);
  EXPECT_EQ(v.au.readViewPixels(self, few.data(), static_cast<uint32_t>(few.size()), &w, &h),
            kTalvoErr_InvalidPropertySize);
  EXPECT_EQ(few[0], 0xDEADBEEFu) << "nothing copied";
  EXPECT_EQ(w, 548u);

  // No menu shown, then a menu without the item.
  EXPECT_EQ(v.Find("Tooltips", x, y), kTalvoErr_NoSuchMenuItem);
  // A click on the menu button opens the plug-in menu.
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  EXPECT_EQ(v.Find("Tooltips", x, y), kTalvoNoErr);
  // Matching is exact and case-sensitive.
  EXPECT_EQ(v.Find("tooltips", x, y), kTalvoErr_NoSuchMenuItem) << "byte for byte";
  // An empty text would match separators, which are never offered.
  EXPECT_EQ(v.Find("", x, y), kTalvoErr_NoSuchMenuItem) << "separators cannot be chosen";
  // "50%" lives in a submenu that has not been opened.
  EXPECT_EQ(v.Find("50%", x, y), kTalvoErr_NoSuchMenuItem) << "its submenu is not open";
}

TEST(ViewInterface, AParentThatIsNoWindowGivesNoView)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  {
    // DISPLAY is unset for this open only, and the nonzero parent is refused.
    ScopedEnv noDisplay("DISPLAY", nullptr);
    EXPECT_EQ(v.Open(0x7FFFF0), kTalvoErr_InvalidParentWindow);
  }
  // A parent of 2^40 is refused as well, with DISPLAY back in place.
  EXPECT_EQ(v.Open(uint64_t{1} << 40), kTalvoErr_InvalidParentWindow);
  uint32_t w = 0, h = 0;
  // Failed opens leave no view behind, while an open with parent 0 still works.
  EXPECT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoErr_ViewNotOpen);
  EXPECT_EQ(v.Open(0), kTalvoNoErr);
}

TEST(ViewInterface, CallsFromAnotherThreadAreRefused)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  TalvoStatus open = kTalvoNoErr, idle = kTalvoNoErr, close = kTalvoNoErr;
  std::thread other(
      [&]
      {
        uint32_t w = 0, h = 0;
        // Each of the three calls made off the main thread fails with NotMainThread.
        open = v.au.openView(v.au.Self(), 0, &w, &h);
        idle = v.au.idle(v.au.Self());
        close = v.au.closeView(v.au.Self());
      });
  other.join();
  EXPECT_EQ(open, kTalvoErr_NotMainThread);
  EXPECT_EQ(idle, kTalvoErr_NotMainThread);
  EXPECT_EQ(close, kTalvoErr_NotMainThread);
  uint32_t w = 0, h = 0;
  // The refused open left no view behind.
  EXPECT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoErr_ViewNotOpen);
}

TEST(ViewInterface, WithHasUIOffThereIsNoViewButTheTickRuns)
{
  // The data home with HasUI=0 is set up before the ViewHost, so the instance sees it.
  talvo_test::ScopedDataHome home;
  home.WriteFile("TALVO/plugin.ini", "HasUI=0\n");
  ViewHost v;
  ASSERT_TRUE(v.ok);
  void* self = v.au.Self();
  uint32_t w = 0, h = 0;
  float x = 0, y = 0;
  TalvoViewEvent e{};
  e.type = kTalvoViewEvent_MouseMove;
  // Every view call answers NoEditor rather than ViewNotOpen.
  EXPECT_EQ(v.Open(0), kTalvoErr_NoEditor);
  EXPECT_EQ(v.au.closeView(self), kTalvoErr_NoEditor);
  EXPECT_EQ(v.au.getViewSize(self, &w, &h), kTalvoErr_NoEditor);
  EXPECT_EQ(v.au.viewEvent(self, &e), kTalvoErr_NoEditor);
  EXPECT_EQ(v.au.readViewPixels(self, nullptr, 0, &w, &h), kTalvoErr_NoEditor);
  EXPECT_EQ(v.Find("Tooltips", x, y), kTalvoErr_NoEditor);
  uint32_t size = 0;
  // The view class name property is not offered at all.
  EXPECT_EQ(v.au.getPropertyInfo(self, kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, &size, nullptr),
            kTalvoErr_InvalidProperty);
  // The tick still runs without an editor.
  EXPECT_EQ(v.Tick(), kTalvoNoErr);
}

TEST(ViewInterface, EventsReachTheViewAndItsPixelsShowThem)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> before = v.au.Pixels(w, h);
  ASSERT_EQ(v.au.lastStatus, kTalvoNoErr);
  ASSERT_EQ(before.size(), 548u * 520u);
  // Pixels are stored in rows of w, so the pixel at x, y is at index y * w + x.
  const auto at = [&](const std::vector<uint32_t>& px, int x, int y)
  { return px[static_cast<size_t>(y) * w + x]; };
  // The top byte of the pixel at the button's centre is non-zero once the button is drawn.
  EXPECT_NE(at(before, 47, 108) >> 24, 0u) << "the menu button is drawn";

  // The pointer over the button: its hover frame.
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseMove, kMenuX, kMenuY), kTalvoNoErr);
  const std::vector<uint32_t> hovered = v.au.Pixels(w, h);
  int changed = 0;
  // The 26 by 26 square from 34, 95 is the button's bitmap, and more than 20 of its 676 pixels
  // must change on hover.
  for (int y = 95; y < 121; ++y)
    for (int x = 34; x < 60; ++x)
      changed += at(before, x, y) != at(hovered, x, y);
  EXPECT_GT(changed, 20);
  // Moving the pointer out must restore every pixel.
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseOut, 0, 0), kTalvoNoErr);
  EXPECT_EQ(v.au.Pixels(w, h), before);

  // A click opens the menu, drawn over the editor; Escape closes it again.
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  float x = 0, y = 0;
  ASSERT_EQ(v.Find("Save to default", x, y), kTalvoNoErr);
  // The pixel at 150, 300 lies under the open menu.
  EXPECT_NE(at(v.au.Pixels(w, h), 150, 300), at(before, 150, 300)) << "the menu is drawn over the editor";
  // Key down then key up with keysym 0xFF1B, the key the comment above calls Escape.
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyDown, kMenuX, kMenuY, 0, 0xFF1B), kTalvoNoErr);
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyUp, kMenuX, kMenuY, 0, 0xFF1B), kTalvoNoErr);
  EXPECT_EQ(v.Find("Save to default", x, y), kTalvoErr_NoSuchMenuItem);
  // The view shows the hovered button again because the pointer never left it.
  EXPECT_EQ(v.au.Pixels(w, h), hovered) << "the menu is gone, the pointer still over the button";
}

TEST(ViewInterface, AMenuChoiceReachesTheHostAndTheSavedState)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  std::vector<uint32_t> told;
  // Every parameter value notification appends its index to told.
  ASSERT_EQ(v.au.addPropertyListener(v.au.Self(), kTalvoProperty_ParameterValue, &CollectParams, &told),
            kTalvoNoErr);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Tooltips"));
  // Tooltips is parameter 1. Choosing it turns the value to 0, and the host is told once.
  EXPECT_EQ(told, (std::vector<uint32_t>{1}));
  EXPECT_EQ(v.au.GetParam(1), 0.0);
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Enable Keyboard Control"));
  // Enable Keyboard Control opens a submenu, and choosing On there sets parameter 29.
  ASSERT_TRUE(v.Choose("On"));
  EXPECT_EQ(told, (std::vector<uint32_t>{1, 29}));
  ASSERT_EQ(v.au.closeView(v.au.Self()), kTalvoNoErr);

  // The state taken after the view closed must carry both menu choices to a new instance.
  const std::vector<uint8_t> state = v.au.GetState();
  ViewHost other;
  ASSERT_TRUE(other.ok);
  ASSERT_EQ(other.au.SetState(state), kTalvoNoErr);
  EXPECT_EQ(other.au.GetParam(1), 0.0);
  EXPECT_EQ(other.au.GetParam(29), 1.0);
}

TEST(ViewInterface, TheTickRunsTheIdleTasksAndTheHeadlessViewStartsNoProgram)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  // One block rendered: the channels are connected.
  v.au.input[0] = {std::vector<float>(512, 0.1f), std::vector<float>(512, 0.1f)};
  ASSERT_EQ(v.au.RenderBlock(512), kTalvoNoErr);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  // Capture starts after the open, so only text from the menu choices is checked.
  StderrCapture err;
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("About ..."));
  // Choosing About writes nothing yet; its text appears only after the tick.
  EXPECT_EQ(err.Text(), "") << "the handler only asks for the box";
  ASSERT_EQ(v.Tick(), kTalvoNoErr);
  EXPECT_EQ(err.Text().rfind("About\nManufacturer: Quillmarsh\nPlugin name: TALVO\n", 0), 0u) << err.Text();
  EXPECT_NE(err.Text().find("Channels: 2-2 (4-2)\n"), std::string::npos) << err.Text();

  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Changelog ..."));
  // The changelog line appears without a tick; the view is headless, so only the link's text is
  // written.
  EXPECT_NE(err.Text().find("OpenURL: https://quillmarsh.example/products/TALVO#Changelog\n"),
            std::string::npos);
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Check for update ..."));
  // The update check's line appears only after a tick.
  ASSERT_EQ(v.Tick(), kTalvoNoErr);
  EXPECT_NE(err.Text().find(
                "OpenURL: https://quillmarsh.example/productversioncheck?product=TALVO&version=2.7.7\n"),
            std::string::npos)
      << err.Text();
}

TEST(ViewInterface, ARescaleFromTheMenuHappensOnTheTickAndTheSizeFollows)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Fixed GUI Scale"));
  // 200% lives in the Fixed GUI Scale submenu.
  ASSERT_TRUE(v.Choose("200%"));
  uint32_t w = 0, h = 0;
  ASSERT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoNoErr);
  // Before the tick, the view keeps its old size.
  EXPECT_EQ(w, 548u) << "not before the tick";
  ASSERT_EQ(v.Tick(), kTalvoNoErr);
  ASSERT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoNoErr);
  // After the tick the size is 548 * 2 = 1096 by 520 * 2 = 1040, and the pixel buffer follows.
  EXPECT_EQ(w, 1096u);
  EXPECT_EQ(h, 1040u);
  EXPECT_EQ(v.au.Pixels(w, h).size(), 1096u * 1040u);
  // Parameter 0 holds the scale, here 2.0.
  EXPECT_EQ(v.au.GetParam(0), 2.0) << "the host hears of the new GUI scale";
  // Events stay logical: the button is where it was.
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  float x = 0, y = 0;
  EXPECT_EQ(v.Find("Tooltips", x, y), kTalvoNoErr);

  // A new view opens at the scale.
  ASSERT_EQ(v.au.closeView(v.au.Self()), kTalvoNoErr);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  // A view opened again keeps the scale.
  EXPECT_EQ(v.w, 1096u);
}

TEST(ViewInterface, AHeadlessSessionReachesTheHostAndTheSavedState)
{
  ViewHost v;
  ASSERT_TRUE(v.ok);
  std::vector<uint32_t> told;
  ASSERT_EQ(v.au.addPropertyListener(v.au.Self(), kTalvoProperty_ParameterValue, &CollectParams, &told),
            kTalvoNoErr);
  ASSERT_EQ(v.Open(0), kTalvoNoErr);
  // Returns the indices told since a given count, so each step is checked on its own.
  const auto toldSince = [&told](size_t from)
  { return std::vector<uint32_t>(told.begin() + static_cast<std::ptrdiff_t>(from), told.end()); };

  // Keyboard control on from the menu.
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Enable Keyboard Control"));
  ASSERT_TRUE(v.Choose("On"));
  EXPECT_EQ(told, (std::vector<uint32_t>{29})) << "Enable Keyboard Control";

  // MF solo on, then a shift-click on LF solo: LF solo on, and every other band switch off, each
  // with a word to the host (LF Solo 14, then MF Solo 16).
  ASSERT_EQ(v.au.Click(274, 275), kTalvoNoErr);
  EXPECT_EQ(v.au.GetParam(16), 1.0) << "MF Solo";
  size_t mark = told.size();
  // A shift-click on LF solo turns LF solo on and MF solo off, and the host is told in that order,
  // 14 then 16.
  ASSERT_EQ(v.au.Click(88, 275, kTalvoViewModifier_Shift), kTalvoNoErr);
  EXPECT_EQ(v.au.GetParam(14), 1.0) << "LF Solo";
  EXPECT_EQ(v.au.GetParam(16), 0.0) << "MF Solo";
  EXPECT_EQ(toldSince(mark), (std::vector<uint32_t>{14, 16}));

  // "q" mutes LF: a shortcut the host does not hear of.
  mark = told.size();
  // 'q' changes LF Mute, parameter 9, without any notification.
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyDown, 300, 300, 0, 'q'), kTalvoNoErr);
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyUp, 300, 300, 0, 'q'), kTalvoNoErr);
  EXPECT_EQ(v.au.GetParam(9), 1.0) << "LF Mute";
  EXPECT_TRUE(toldSince(mark).empty());

  // The XOver2 knob dragged far down stops 1 Hz above XOver1.
  mark = told.size();
  // Forty drags of 10 each move 400 down from the XOver2 knob, and the value stops at XOver1's 200
  // plus 1.
  const float kx = 227.0f, ky = 58.0f;
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseMove, kx, ky), kTalvoNoErr);
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseDown, kx, ky, kTalvoViewModifier_Left), kTalvoNoErr);
  for (int i = 1; i <= 40; ++i)
  {
    TalvoViewEvent step{
        kTalvoViewEvent_MouseDrag, kTalvoViewModifier_Left, kx, ky + 10.0f * i, 0.0f, 10.0f, 0, 0};
    ASSERT_EQ(v.au.viewEvent(v.au.Self(), &step), kTalvoNoErr);
  }
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseUp, kx, ky + 400.0f, kTalvoViewModifier_Left), kTalvoNoErr);
  EXPECT_EQ(v.au.GetParam(4), 200.0) << "XOver1 untouched";
  EXPECT_NEAR(v.au.GetParam(5), 201.0, 1e-9);
  {
    const std::vector<uint32_t> drag = toldSince(mark);
    ASSERT_FALSE(drag.empty());
    // Every notification of the drag names parameter 5.
    EXPECT_EQ(std::count(drag.begin(), drag.end(), 5u), static_cast<std::ptrdiff_t>(drag.size()))
        << "only XOver2 Freq.";
  }

  // A value typed into the Dim val box: a double-click opens its entry with the text selected.
  mark = told.size();
  const float dx = 459.0f, dy = 455.0f;
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseMove, dx, dy), kTalvoNoErr);
  // Press, release, double click and release on the Dim Val box open its entry.
  for (uint32_t type : {kTalvoViewEvent_MouseDown, kTalvoViewEvent_MouseUp, kTalvoViewEvent_DoubleClick,
                        kTalvoViewEvent_MouseUp})
    ASSERT_EQ(v.au.Event(type, dx, dy, kTalvoViewModifier_Left), kTalvoNoErr);
  // '-', '3' and '0', then keysym 0xFF0D. Dim Val, parameter 21, ends at -30 with a single
  // notification.
  for (uint32_t key : {uint32_t('-'), uint32_t('3'), uint32_t('0'), 0xFF0Du})
  {
    ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyDown, dx, dy, 0, key), kTalvoNoErr);
    ASSERT_EQ(v.au.Event(kTalvoViewEvent_KeyUp, dx, dy, 0, key), kTalvoNoErr);
  }
  EXPECT_NEAR(v.au.GetParam(21), -30.0, 1e-9) << "Dim Val";
  EXPECT_EQ(toldSince(mark), (std::vector<uint32_t>{21}));

  // Tooltips off from the menu.
  mark = told.size();
  ASSERT_EQ(v.au.Click(kMenuX, kMenuY), kTalvoNoErr);
  ASSERT_TRUE(v.Choose("Tooltips"));
  // Tooltips goes back to 0 through the menu, told as parameter 1.
  EXPECT_EQ(toldSince(mark), (std::vector<uint32_t>{1})) << "Toggle Tooltips";

  // A drag on the corner handle rescales the editor by half again.
  mark = told.size();
  // The corner handle near the bottom right of the 548 by 520 view.
  const float x0 = 539.0f, y0 = 511.0f;
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseMove, x0, y0), kTalvoNoErr);
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseDown, x0, y0, kTalvoViewModifier_Left), kTalvoNoErr);
  // One drag to 1.5 times the press point, 808.5 by 766.5, with half the press point as its
  // movement.
  TalvoViewEvent drag{
      kTalvoViewEvent_MouseDrag, kTalvoViewModifier_Left, x0 * 1.5f, y0 * 1.5f, x0 * 0.5f, y0 * 0.5f, 0, 0};
  ASSERT_EQ(v.au.viewEvent(v.au.Self(), &drag), kTalvoNoErr);
  ASSERT_EQ(v.au.Event(kTalvoViewEvent_MouseUp, x0 * 1.5f, y0 * 1.5f, kTalvoViewModifier_Left), kTalvoNoErr);
  uint32_t w = 0, h = 0;
  ASSERT_EQ(v.au.getViewSize(v.au.Self(), &w, &h), kTalvoNoErr);
  // 548 * 1.5 = 822 and 520 * 1.5 = 780. The size here is checked before any tick, unlike the menu
  // rescale.
  EXPECT_EQ(w, 822u);
  EXPECT_EQ(h, 780u);
  ASSERT_EQ(v.Tick(), kTalvoNoErr);
  {
    // After the tick, every notification since the press names parameter 0, the GUI scale.
    const std::vector<uint32_t> rescale = toldSince(mark);
    ASSERT_FALSE(rescale.empty());
    for (uint32_t idx : rescale)
      EXPECT_EQ(idx, 0u) << "GUI Scale, at each rescale of the drag";
  }
  // The 'q' shortcut set LF Mute without the host ever being told.
  EXPECT_EQ(std::count(told.begin(), told.end(), 9u), 0) << "never LF Mute";

  ASSERT_EQ(v.au.closeView(v.au.Self()), kTalvoNoErr);
  // The state from the closed view, restored into a new instance, must hold each value the session
  // set.
  const std::vector<uint8_t> state = v.au.GetState();
  ViewHost other;
  ASSERT_TRUE(other.ok);
  ASSERT_EQ(other.au.SetState(state), kTalvoNoErr);
  struct Saved
  {
    const char* name;
    uint32_t idx;
    double value;
  };
  const Saved saved[] = {{"LF Mute", 9, 1.0},         {"LF Solo", 14, 1.0},
                         {"MF Solo", 16, 0.0},        {"XOver1 Freq.", 4, 200.0},
                         {"XOver2 Freq.", 5, 201.0},  {"Dim Val", 21, -30.0},
                         {"Toggle Tooltips", 1, 0.0}, {"Enable Keyboard Control", 29, 1.0},
                         {"GUI Scale", 0, 1.5}};
  for (const Saved& s : saved)
  {
    SCOPED_TRACE(s.name);
    EXPECT_NEAR(other.au.GetParam(s.idx), s.value, 1e-6);
  }
  ASSERT_EQ(other.Open(0), kTalvoNoErr);
  // The restored GUI scale of 1.5 opens the new view at 822.
  EXPECT_EQ(other.w, 822u) << "the restored state opens the editor at its scale";
}
