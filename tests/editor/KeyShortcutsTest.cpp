/*
 * Tests the editor's single-letter shortcuts on a fully built rig. Key presses go in through the
 * context's key dispatch and through the Linux platform event path, and the tests then check
 * parameter values, handler calls, host notifications and redrawn controls. Every test first turns
 * on kEnableKeyboardControl with EnableKeys, because no key acts while it is 0. KeyHandlerFunction
 * is also called directly, as a copy and converted to the kit's handler type.
 */
#include "tests/editor/ProductLook.h"
#include "tests/support/EditorRig.h"
#include "tests/support/KitTestPlug.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace iplug;

// The keyboard shortcuts, through the context's key dispatch on the product's editor: keys go to
// the control under the pointer first, which takes none, then to the key handler the editor
// installs.

namespace
{
// Returns whether any receiver took the key. The default point (5, 5) lies over the background, as
// the platform-event test's first row shows.
bool KeyDown(EditorRig& rig, const char* text, float x = 5, float y = 5)
{
  return rig.ui->OnKeyDown(x, y, IKeyPress(text, 0));
}

// Every shortcut is gated on this parameter, so each test sets it before pressing and the clears
// that follow drop the records this set leaves.
void EnableKeys(EditorRig& rig, bool on = true)
{
  rig.plug.GetParam(kEnableKeyboardControl)->Set(on ? 1.0 : 0.0);
}
} // namespace

TEST(KeyShortcuts, EveryKeySwitchesItsParameterOnceWithoutTellingTheHost)
{
  struct Case
  {
    const char* key;
    int paramIdx;
    double start;
    double expected;
  };
  // Each row gives a key, the parameter it drives, the value the host sets first, and the value
  // after one press. On/off parameters flip between 0 and 1. On kMonitorMode, i, o, k and l each
  // pick their own mode and return it to 0 when it is already set: "k" from 4 gives 3, "k" from 3
  // gives 0, "i" from 3 gives 1.
  const Case cases[] = {
      {"q", kLFMute, 0, 1},        {"q", kLFMute, 1, 0},           {"w", kLMFMute, 0, 1},
      {"e", kMFMute, 0, 1},        {"r", kHMFMute, 1, 0},          {"t", kHFMute, 0, 1},
      {"a", kLFSolo, 0, 1},        {"s", kLMFSolo, 1, 0},          {"d", kMFSolo, 0, 1},
      {"f", kHMFSolo, 0, 1},       {"g", kHFSolo, 1, 0},           {"p", kDimOnOff, 0, 1},
      {"p", kDimOnOff, 1, 0},      {"m", kByPass, 0, 1},           {"m", kByPass, 1, 0},
      {"n", kSwapLeftRight, 0, 1}, {"h", kMonitorSideChain, 0, 1}, {"h", kMonitorSideChain, 1, 0},
      {"i", kMonitorMode, 0, 1},   {"i", kMonitorMode, 3, 1},      {"i", kMonitorMode, 1, 0},
      {"o", kMonitorMode, 1, 2},   {"o", kMonitorMode, 2, 0},      {"k", kMonitorMode, 4, 3},
      {"k", kMonitorMode, 3, 0},   {"l", kMonitorMode, 0, 4},      {"l", kMonitorMode, 4, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.start));
    // A fresh rig for each row keeps one press from leaking into the next. Clear runs after the
    // host's set so that only the press's own calls are counted.
    EditorRig rig;
    EnableKeys(rig);
    rig.HostSets(c.paramIdx, c.start);
    rig.Clear();
    EXPECT_TRUE(KeyDown(rig, c.key));
    EXPECT_EQ(rig.plug.GetParam(c.paramIdx)->Value(), c.expected);
    // The previous value equal to the start shows the press was one change made from the host's
    // value.
    EXPECT_EQ(rig.plug.GetParam(c.paramIdx)->GetPrevious(), c.start);
    ASSERT_EQ(rig.plug.mCalls.size(), 1u) << "one handler call per press";
    EXPECT_EQ(rig.plug.mCalls[0].idx, c.paramIdx);
    EXPECT_EQ(rig.plug.mCalls[0].source, kSourceUI);
    EXPECT_EQ(rig.plug.mCalls[0].value, c.expected) << "stored before the handler runs";
    EXPECT_TRUE(rig.host.Params().empty()) << "the host is not told";
    // Every control of the parameter shows it at once, before any timer tick.
    int controls = 0;
    // Visits each control bound to the parameter. Each must hold the normalized form of the new
    // value and be marked dirty. The count check keeps the loop from passing with no controls at
    // all.
    rig.ui->ForControlWithParam(c.paramIdx,
                                [&](IControl* control, int)
                                {
                                  ++controls;
                                  EXPECT_EQ(control->GetValue(),
                                            rig.plug.GetParam(c.paramIdx)->ToNormalizedForm(c.expected));
                                  EXPECT_TRUE(control->IsDirty());
                                });
    EXPECT_GE(controls, 1);
  }
}

TEST(KeyShortcuts, ASecondPressSwitchesBackAndTheSwitchShowsItsFrame)
{
  // A bare rig, so the LF mute switch's rectangle can be compared pixel for pixel with
  // ProductFrame's frames 1 and 2 of lfmute.png.
  EditorRig rig(EditorRig::Bare());
  EnableKeys(rig);
  const IRECT lfMute(43, 132, 133, 204);
  rig.Redraw();
  EXPECT_EQ(rig.Pixels(lfMute), ProductFrame("lfmute.png", 2, 1));
  EXPECT_TRUE(KeyDown(rig, "q"));
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(lfMute), ProductFrame("lfmute.png", 2, 2));
  EXPECT_EQ(rig.plug.mBandMute[kBandLF], 1);
  // Muting LF zeroes the first of the five band gains the rig reports and leaves the others at 1.
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 1, 1, 1, 1}));
  EXPECT_TRUE(KeyDown(rig, "q"));
  rig.ui->Draw();
  EXPECT_EQ(rig.Pixels(lfMute), ProductFrame("lfmute.png", 2, 1));
  EXPECT_EQ(rig.plug.NCalls(kLFMute), 2);
  EXPECT_TRUE(rig.host.Params().empty());
}

TEST(KeyShortcuts, NothingActsWithKeyboardControlOffOnKeyUpOrForOtherTexts)
{
  // The same eighteen letters the first test maps, so every shortcut is tried.
  const char* letters[] = {"q", "w", "e", "r", "t", "a", "s", "d", "f",
                           "g", "p", "m", "n", "h", "i", "o", "k", "l"};
  {
    SCOPED_TRACE("keyboard control off");
    EditorRig rig;
    // With the switch off, neither key-down nor key-up of any shortcut letter is taken.
    EnableKeys(rig, false);
    rig.Clear();
    for (const char* k : letters)
    {
      EXPECT_FALSE(KeyDown(rig, k)) << k;
      EXPECT_FALSE(rig.ui->OnKeyUp(5, 5, IKeyPress(k, 0))) << k;
    }
    EXPECT_TRUE(rig.plug.mCalls.empty());
    EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  }
  EditorRig rig;
  EnableKeys(rig);
  rig.Clear();
  for (const char* k : letters)
    EXPECT_FALSE(rig.ui->OnKeyUp(5, 5, IKeyPress(k, 0))) << "key-up of " << k;
  // Upper case, doubled or empty text, a digit, unmapped letters, a space and multi-byte texts are
  // each refused, even with keyboard control on.
  for (const char* k : {"Q", "M", "I", "qq", "", "1", "z", "b", " ", "\xC3\xA9", "q\x01"})
    EXPECT_FALSE(KeyDown(rig, k)) << "'" << k << "'";
  EXPECT_TRUE(rig.plug.mCalls.empty());
  // Every parameter but the enable switch must still sit at its default, so no refused key changed
  // a value without a handler call.
  for (int p = 0; p < kNumParams; ++p)
  {
    if (p == kEnableKeyboardControl)
      continue;
    EXPECT_EQ(rig.plug.GetParam(p)->Value(), rig.plug.GetParam(p)->GetDefault()) << p;
  }
}

// Raw keysyms with a modifier state go through HandlePlatformEvent. The pointer is moved over the
// background, the volume knob or a crossover box, to show the control under it never keeps the
// key.
TEST(KeyShortcuts, KeysFromTheWindowReachTheHandlerWhateverIsUnderThePointer)
{
  EditorRig rig;
  EnableKeys(rig);
  struct Case
  {
    const char* what;
    unsigned long keysym;
    unsigned state;
    float x, y; // the pointer
    bool handled;
  };
  const Case cases[] = {
      {"m over the background", XK_m, 0, 5, 5, true},
      {"m over the volume knob", XK_m, 0, 350, 423, true},
      {"m over a crossover box", XK_m, 0, 130, 109, true},
      {"Shift-m types M: nothing", XK_M, IGraphicsLinux::kShiftMask, 5, 5, false},
      {"Escape: nothing, the host gets it", XK_Escape, 0, 5, 5, false},
  };
  // The expected kByPass value: each handled "m" flips it, so it reads 0, 1, 0 after the handled
  // rows, and Shift-m and Escape leave it alone.
  double bypass = 0.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    rig.MoveTo(c.x, c.y);
    IGraphicsLinux::PlatformEvent e;
    e.type = IGraphicsLinux::PlatformEvent::kKeyPress;
    e.keysym = c.keysym;
    e.state = c.state;
    EXPECT_EQ(rig.ui->HandlePlatformEvent(e), c.handled);
    if (c.handled)
      bypass = 1.0 - bypass;
    EXPECT_EQ(rig.plug.GetParam(kByPass)->Value(), bypass);
    e.type = IGraphicsLinux::PlatformEvent::kKeyRelease;
    // Every release is refused, even of a key whose press was taken.
    EXPECT_FALSE(rig.ui->HandlePlatformEvent(e));
  }
  // A value prompt that is open takes the keys instead.
  rig.Clear();
  // Double-clicking the "Dim val" box's centre opens its text entry. While the entry is shown, "m"
  // becomes its text and no parameter handler runs.
  rig.ui->OnMouseDblClick(product::kDimValRect.MW(), product::kDimValRect.MH(), IMouseMod(true, false));
  ASSERT_TRUE(rig.ui->GetTextEntryControl()->IsShown());
  EXPECT_TRUE(KeyDown(rig, "m"));
  EXPECT_EQ(rig.ui->GetTextEntryControl()->GetEditText(), "m");
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(KeyShortcuts, TheKeyHandlerReachesThePlugInThroughItsContext)
{
  EditorRig rig;
  EnableKeys(rig);
  // A second argument of true is refused. "d" toggles kMFSolo: the copy sets it to 1, and the
  // converted kit-type handler sets it back to 0, so both reach the same plug-in.
  KeyHandlerFunction handler(rig.ui);
  const KeyHandlerFunction copy = handler;
  EXPECT_TRUE(copy(IKeyPress("d", 0), false));
  EXPECT_EQ(rig.plug.GetParam(kMFSolo)->Value(), 1.0);
  EXPECT_FALSE(copy(IKeyPress("d", 0), true));
  IKeyHandlerFunc asKitType = handler;
  EXPECT_TRUE(asKitType(IKeyPress("d", 0), false));
  EXPECT_EQ(rig.plug.GetParam(kMFSolo)->Value(), 0.0);

  // A context of another plug-in, or none, takes no key.
  KitTestPlug kit;
  // A context built for a different plug-in class, or a null one, makes the handler return false
  // and leaves that plug-in's call list empty.
  IGraphicsLinux other(kit, 60, 40, 60, 1.0f);
  EXPECT_FALSE(KeyHandlerFunction(&other)(IKeyPress("d", 0), false));
  EXPECT_FALSE(KeyHandlerFunction(nullptr)(IKeyPress("d", 0), false));
  EXPECT_TRUE(kit.mCalls.empty());
}
