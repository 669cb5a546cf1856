/*
 * Drives a headless IGraphicsLinux editor through its direct event entries and through
 * HandlePlatformEvent. The tests check which control receives each call, how resizing is clamped
 * and ordered, and how the menu, text-entry and tooltip overlays behave. Rec appends "<name>
 * <call>" to a shared log, so a test can compare the exact sequence of calls; RecResizer logs the
 * resizer's rescale and resize. The fixture builds a 200 x 100 context at scale 1 with an
 * injectable clock and four Recs attached in the order bg, A, B, C. Platform packs its arguments
 * into a PlatformEvent.
 */
#include "kit/IControls.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "tests/support/KitTestPlug.h"
#include "tests/support/MenuBorder.h"
#include "tests/support/TestResources.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace iplug;

// Event delivery, resizing and the overlays of the editor context, through its event entries and
// through the platform events a window would give (headless).

namespace
{
using Log = std::vector<std::string>;

// Writes "<name> <call>" for every call the context makes.
class Rec : public IControl
{
public:
  // dblAsClick sets the IControl flag that turns a double-click into a second down, as the S
  // control in the double-click test shows.
  Rec(Log& log, const char* name, const IRECT& r, int param = kNoParameter, bool dblAsClick = false)
      : IControl(r, param), mLog(log), mName(name)
  {
    mDoubleClickAsClick = dblAsClick;
  }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    Put(mod.S ? "down+S" : "down");
    // Calls on to the base so its default behaviour still runs; the enum prompt test relies on
    // this.
    IControl::OnMouseDown(x, y, mod); // a right-click opens the value prompt
  }
  void OnMouseUp(float, float, const IMouseMod&) override { Put("up"); }
  void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override
  {
    Put("drag " + std::to_string(static_cast<int>(dX)) + " " + std::to_string(static_cast<int>(dY)));
  }
  void OnMouseDblClick(float, float, const IMouseMod&) override { Put("dbl"); }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override
  {
    Put("wheel " + std::to_string(static_cast<int>(d)));
  }
  void OnMouseOver(float, float, const IMouseMod&) override { Put("over"); }
  void OnMouseOut() override { Put("out"); }
  bool OnKeyDown(float, float, const IKeyPress& key) override
  {
    Put(std::string("key ") + key.utf8);
    // The return tells the context whether the key was taken; false lets the key go on to the key
    // handler.
    return mTakesKeys;
  }
  void OnRescale() override { Put("rescale"); }
  void OnResize() override { Put("resize"); }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override
  {
    mSelected = menu;
    // -2 marks a dismissal with no menu passed, which tells it apart from the -3 the field starts
    // at.
    mChosen = menu ? menu->GetChosenItemIdx() : -2;
    // Read while the selection is being delivered, so a test can see the overlay has not yet
    // returned to state 0.
    mStateDuring = GetUI()->GetPopupMenuControl()->GetState();
    Put("selection");
    IControl::OnPopupMenuSelection(menu, valIdx);
  }
  void SetValueFromUserInput(double v, int valIdx) override
  {
    Put("user input");
    IControl::SetValueFromUserInput(v, valIdx);
  }
  void Put(const std::string& s) { mLog.push_back(mName + " " + s); }

  Log& mLog;
  std::string mName;
  bool mTakesKeys = false;
  IPopupMenu* mSelected = nullptr;
  int mChosen = -3;
  int mStateDuring = -1;
};

class RecResizer : public ICornerResizerControl
{
public:
  RecResizer(Log& log, const IRECT& bounds) : ICornerResizerControl(bounds, 20.0f), mLog(log) {}
  void OnRescale() override
  {
    mLog.push_back("resizer rescale at " + std::to_string(GetUI()->GetDrawScale()));
  }
  void OnResize() override
  {
    mLog.push_back("resizer resize");
    ICornerResizerControl::OnResize();
  }
  Log& mLog;
};

class GraphicsEvents : public ::testing::Test
{
protected:
  void SetUp() override
  {
    res.CopyFont("font.ttf");
    ui = std::make_unique<IGraphicsLinux>(plug, 200, 100, 60, 1.0f);
    ui->SetResourcePath(res.Folder().c_str());
    ui->LoadFont("font", "font.ttf");
    // Tooltip timing reads now, so a test sets the time directly instead of waiting.
    ui->SetClock([this] { return now; });
    // index 0 covers everything (as a background would), A and B overlap, C is an empty one.
    bg = Add("bg", IRECT(0, 0, 200, 100));
    a = Add("A", IRECT(0, 0, 100, 60));
    b = Add("B", IRECT(50, 30, 150, 90));
    c = Add("C", IRECT());
    // Cleared so that nothing logged while attaching counts in a test.
    log.clear();
  }
  Rec* Add(const char* name, const IRECT& r, int param = kNoParameter, bool dblAsClick = false)
  {
    return static_cast<Rec*>(ui->AttachControl(new Rec(log, name, r, param, dblAsClick)));
  }
  bool Platform(IGraphicsLinux::PlatformEvent::Type type, int x, int y, int button = 0, unsigned state = 0,
                unsigned long time = 0, unsigned long keysym = 0)
  {
    IGraphicsLinux::PlatformEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.state = state;
    e.timeMs = time;
    e.keysym = keysym;
    return ui->HandlePlatformEvent(e);
  }

  TestResources res;
  KitTestPlug plug;
  std::unique_ptr<IGraphicsLinux> ui;
  Log log;
  double now = 0.0;
  Rec* bg = nullptr;
  Rec* a = nullptr;
  Rec* b = nullptr;
  Rec* c = nullptr;
};

using PE = IGraphicsLinux::PlatformEvent;
} // namespace

TEST_F(GraphicsEvents, MouseDownGoesToTheTopmostControlThatTakesInput)
{
  struct Case
  {
    const char* what;
    float x, y;
    bool disableB;
    const char* expected;
  };
  // At (100,20), A spans x 0 to 100 with its right edge excluded, and B begins at y 30, so only bg
  // contains the point.
  const Case cases[] = {
      {"overlap: the later control", 75, 45, false, "B down"},
      {"only A", 25, 10, false, "A down"},
      {"B disabled: A below it", 75, 45, true, "A down"},
      {"B disabled, outside A: the background", 120, 80, true, "bg down"},
      {"right and bottom edges are out", 100, 20, false, "bg down"},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    b->SetDisabled(k.disableB);
    log.clear();
    ui->OnMouseDown(k.x, k.y, IMouseMod(true, false));
    ui->OnMouseUp(k.x, k.y, IMouseMod(true, false));
    // Two entries: the down, and the matching up delivered to the same control.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], k.expected);
  }
  EXPECT_FALSE(c->IsHit(0, 0)) << "an empty rectangle is never hit";
}

TEST_F(GraphicsEvents, TheControlThatTookTheMouseDownHoldsItUntilTheMouseUp)
{
  ui->OnMouseDown(25, 10, IMouseMod(true, false));
  EXPECT_EQ(ui->GetCapturedControl(), a);
  // The drag goes to A even though the pointer is now outside it, carrying the deltas as passed.
  ui->OnMouseDrag(120, 80, 95, 70, IMouseMod(true, false));
  ui->OnMouseUp(120, 80, IMouseMod(true, false));
  EXPECT_EQ(log, (Log{"A down", "A drag 95 70", "A up"}));
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
  // Values from the plug-in pass over the holder only.
  ui->OnMouseDown(25, 10, IMouseMod(true, false));
  a->SetValueFromDelegate(0.5);
  // While A holds the mouse, a value from the plug-in is ignored, so a drag in progress is not
  // overridden.
  EXPECT_EQ(a->GetValue(), 0.0);
  ui->OnMouseUp(25, 10, IMouseMod(true, false));
  a->SetValueFromDelegate(0.5);
  EXPECT_EQ(a->GetValue(), 0.5);
  // A control disabled during its drag gets no more drags.
  log.clear();
  ui->OnMouseDown(25, 10, IMouseMod(true, false));
  a->SetDisabled(true);
  ui->OnMouseDrag(30, 10, 5, 0, IMouseMod(true, false));
  EXPECT_EQ(log, (Log{"A down"}));
  // Clears the hold without a mouse-up, so nothing stays captured for the next step.
  ui->ReleaseMouseCapture();
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
}

TEST_F(GraphicsEvents, MouseOverFollowsThePointerWhenEnabled)
{
  ui->OnMouseOver(25, 10, IMouseMod());
  EXPECT_TRUE(log.empty()) << "mouse-over is off";
  // -1 means no listed control is under the pointer for mouse-over.
  EXPECT_EQ(ui->mMouseOverIdx, -1);
  ui->EnableMouseOver(true);
  struct Step
  {
    float x, y;
    Log calls;
    int idx;
  };
  // (30,12) stays inside A, so nothing is logged. (160,95) is outside both A and B, and (160,96)
  // stays over bg.
  const Step steps[] = {
      {25, 10, {"A over"}, 1},
      {30, 12, {}, 1},
      {75, 45, {"A out", "B over"}, 2},
      {160, 95, {"B out", "bg over"}, 0},
      {160, 96, {}, 0},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    log.clear();
    ui->OnMouseOver(s.x, s.y, IMouseMod());
    EXPECT_EQ(log, s.calls);
    EXPECT_EQ(ui->mMouseOverIdx, s.idx);
  }
  log.clear();
  ui->OnMouseOut();
  EXPECT_EQ(log, (Log{"bg out"}));
  EXPECT_EQ(ui->mMouseOverIdx, -1);
  // Through the window: motion without a button moves over, leaving goes out.
  log.clear();
  // Motion with no button held counts as mouse-over, and kLeave becomes OnMouseOut.
  Platform(PE::kMotion, 25, 10);
  Platform(PE::kLeave, 0, 0);
  EXPECT_EQ(log, (Log{"A over", "A out"}));
}

TEST_F(GraphicsEvents, DoubleClickIsAClickForControlsThatAskForIt)
{
  Rec* sw = Add("S", IRECT(160, 0, 200, 20), kNoParameter, true);
  struct Case
  {
    int x, y;
    unsigned long secondPressMs;
    int secondX;
    Log expected;
  };
  // A second press counts as a double-click within 400 ms of the first and no more than 4 units
  // away; 401 ms or 5 units makes two separate clicks.
  const Case cases[] = {
      {25, 10, 300, 25, {"A down", "A up", "A dbl", "A up"}},
      {170, 10, 300, 170, {"S down", "S up", "S down", "S up"}},
      {25, 10, 401, 25, {"A down", "A up", "A down", "A up"}}, // too late
      {25, 10, 300, 30, {"A down", "A up", "A down", "A up"}}, // too far
      {25, 10, 400, 29, {"A down", "A up", "A dbl", "A up"}},  // at both limits
  };
  unsigned long t = 10000;
  for (const Case& k : cases)
  {
    SCOPED_TRACE(testing::Message() << k.x << " +" << k.secondPressMs << "ms");
    log.clear();
    // Cases are 5000 ms apart, so no press can pair with one from the previous case.
    t += 5000;
    Platform(PE::kButtonPress, k.x, k.y, 1, 0, t);
    Platform(PE::kButtonRelease, k.x, k.y, 1, IGraphicsLinux::kButton1Mask, t + 50);
    Platform(PE::kButtonPress, k.secondX, k.y, 1, 0, t + k.secondPressMs);
    Platform(PE::kButtonRelease, k.secondX, k.y, 1, IGraphicsLinux::kButton1Mask, t + k.secondPressMs + 50);
    EXPECT_EQ(log, k.expected);
  }
  (void)sw;
}

TEST_F(GraphicsEvents, WindowEventsBecomeContextEvents)
{
  struct Case
  {
    const char* what;
    std::vector<PE> events;
    Log expected;
  };
  unsigned long time = 100000;
  auto ev = [&time](PE::Type type, int x, int y, int button, unsigned state)
  {
    PE e;
    e.timeMs = time += 1000; // far apart: no double-clicks
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.state = state;
    return e;
  };
  // The button-1 mask marks the button as held, which turns motion into a drag: (25,10) to (35,4)
  // gives deltas of 10 and -6.
  const unsigned b1 = IGraphicsLinux::kButton1Mask;
  // Buttons 4 and 5 become wheel steps of +1 and -1; buttons 6, 7 and the middle button 2 produce
  // nothing.
  const Case cases[] = {
      {"wheel up and down",
       {ev(PE::kButtonPress, 25, 10, 4, 0), ev(PE::kButtonPress, 25, 10, 5, 0)},
       {"A wheel 1", "A wheel -1"}},
      {"horizontal wheel and middle button ignored",
       {ev(PE::kButtonPress, 25, 10, 6, 0), ev(PE::kButtonPress, 25, 10, 7, 0),
        ev(PE::kButtonPress, 25, 10, 2, 0)},
       {}},
      {"shift-click", {ev(PE::kButtonPress, 25, 10, 1, IGraphicsLinux::kShiftMask)}, {"A down+S"}},
      {"drag with the button held",
       {ev(PE::kButtonPress, 25, 10, 1, 0), ev(PE::kMotion, 35, 4, 0, b1),
        ev(PE::kButtonRelease, 35, 4, 1, b1)},
       {"A down", "A drag 10 -6", "A up"}},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    log.clear();
    for (const PE& e : k.events)
      ui->HandlePlatformEvent(e);
    EXPECT_EQ(log, k.expected);
    // Clears any hold a case leaves behind, such as the shift-click that has no release.
    ui->ReleaseMouseCapture();
  }
}

TEST_F(GraphicsEvents, KeysGoToTheControlUnderThePointerThenTheKeyHandler)
{
  std::vector<std::string> handled;
  // Captured by reference so each case can change what the handler returns.
  bool handlerTakes = true;
  ui->SetKeyHandlerFunc(
      [&](const IKeyPress& key, bool isUp)
      {
        handled.push_back(std::string(key.utf8) + (isUp ? " up" : " down"));
        return handlerTakes;
      });
  struct Case
  {
    const char* what;
    float x, y;
    bool aTakes;
    bool handlerTakes;
    Log controls;
    std::vector<std::string> handler;
    bool result;
  };
  // (180,95) lies only in bg, which never gets keys, so the key goes straight to the handler. The
  // result is true when either a control or the handler takes the key.
  const Case cases[] = {
      {"over A, A does not take it", 25, 10, false, true, {"A key q"}, {"q down"}, true},
      {"over A, A takes it", 25, 10, true, true, {"A key q"}, {}, true},
      {"over the list's first control: skipped", 180, 95, false, true, {}, {"q down"}, true},
      {"nobody takes it: goes on to the host", 180, 95, false, false, {}, {"q down"}, false},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    log.clear();
    handled.clear();
    a->mTakesKeys = k.aTakes;
    handlerTakes = k.handlerTakes;
    EXPECT_EQ(ui->OnKeyDown(k.x, k.y, IKeyPress("q", 'Q')), k.result);
    EXPECT_EQ(log, k.controls);
    EXPECT_EQ(handled, k.handler);
  }
  handled.clear();
  // A key-up reaches the handler with isUp set.
  ui->OnKeyUp(180, 95, IKeyPress("q", 'Q'));
  EXPECT_EQ(handled, std::vector<std::string>{"q up"});
}

TEST_F(GraphicsEvents, AKeyGivesTheTextItTypesWithShiftAlone)
{
  struct Case
  {
    unsigned long keysym;
    unsigned state;
    const char* text;
    int vk;
  };
  // Shift selects the keysym's own text, while Control leaves the text alone and sets C. Keys
  // without text give an empty string, with a VK only for the keys the kit maps.
  const Case cases[] = {
      {XK_q, 0, "q", 'Q'},
      {XK_Q, IGraphicsLinux::kShiftMask, "Q", 'Q'},
      {XK_q, IGraphicsLinux::kControlMask, "q", 'Q'}, // Control does not change the text
      {XK_5, 0, "5", '5'},
      {XK_adiaeresis, 0, "\xC3\xA4", 0},
      {XK_Left, 0, "", kVK_LEFT},
      {XK_F1, 0, "", 0},
      {XK_Return, 0, "\r", kVK_RETURN},
      {XK_Escape, 0, "\x1B", kVK_ESCAPE},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.keysym);
    const IKeyPress key = IGraphicsLinux::MakeKeyPress(k.keysym, k.state);
    EXPECT_STREQ(key.utf8, k.text);
    EXPECT_EQ(key.VK, k.vk);
    // C reflects only the Control bit of the state.
    EXPECT_EQ(key.C, (k.state & IGraphicsLinux::kControlMask) != 0);
  }
}

// ---- Resize --------------------------------------------------------------------------------------

TEST_F(GraphicsEvents, ResizeClampsDoesNothingWhenUnchangedAndRunsItsStepsInOrder)
{
  // In kResizeScale mode, dragging the resizer changes the draw scale, not the logical size.
  ui->AttachCornerResizer(new RecResizer(log, IRECT(0, 0, 200, 100)), kResizeScale);
  ui->SetScaleConstraints(3.0f, 0.5f);
  ui->Draw();
  // With mLog set, the test plug records the host resize as "host WxH" in pixels.
  plug.mLog = &log;
  log.clear();
  ui->Resize(200, 100, 1.5f);
  // The order is the resizer's rescale, the host resize to 200 x 100 times 1.5, each listed
  // control's resize in attachment order, and finally the resizer's resize.
  EXPECT_EQ(log, (Log{"resizer rescale at 1.500000", "host 300x150", "bg resize", "A resize", "B resize",
                      "C resize", "resizer resize"}));
  EXPECT_TRUE(a->IsDirty());
  EXPECT_EQ(ui->WindowWidth(), 300);
  EXPECT_EQ(ui->GetCornerResizer()->GetRECT(), IRECT(180, 80, 200, 100)) << "back in the corner";

  log.clear();
  ui->Resize(200, 100, 1.5f);
  EXPECT_TRUE(log.empty()) << "unchanged";
  // Scales outside the constraints are clamped: 7 becomes 3 and 0.1 becomes 0.5.
  ui->Resize(200, 100, 7.0f);
  EXPECT_EQ(ui->GetDrawScale(), 3.0f);
  ui->Resize(200, 100, 0.1f);
  EXPECT_EQ(ui->GetDrawScale(), 0.5f);
  log.clear();
  // 0.2 clamps to 0.5, the current scale, and the size is unchanged, so nothing happens; false
  // skips the platform resize step.
  ui->Resize(200, 100, 0.2f, false);
  EXPECT_TRUE(log.empty()) << "clamped to the scale it has";
  ui->Resize(210, 100, 0.5f, false);
  EXPECT_EQ(log.size(), 6u) << "no host resize without the platform resize";
  plug.mLog = nullptr;
}

TEST_F(GraphicsEvents, ACornerDragScalesFromTheScaleAtMouseDownAndEndsWithARescaleOfEveryControl)
{
  ui->AttachCornerResizer(new RecResizer(log, IRECT(0, 0, 200, 100)), kResizeScale);
  ui->SetScaleConstraints(0.5f, 3.0f);
  ui->Draw();
  log.clear();
  const unsigned b1 = IGraphicsLinux::kButton1Mask;
  // The resizer's default mouse-down starts the drag; pixels as the window gives them.
  Platform(PE::kButtonPress, 190, 90, 1, 0, 1000);
  EXPECT_TRUE(ui->mDragResizing);
  // 228 / 190 and 108 / 90 are both 1.2.
  Platform(PE::kMotion, 228, 108, 0, b1);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.2f);
  // The pointer at 1.3 x the mouse-down pixels: 1.3, not 1.2 x 1.3.
  Platform(PE::kMotion, 247, 117, 0, b1);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.3f);
  Platform(PE::kMotion, 2000, 2000, 0, b1);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 3.0f) << "clamped";
  // 247 / 190 is 1.3 and 99 / 90 is 1.1; the smaller of the two ratios sets the scale.
  Platform(PE::kMotion, 247, 99, 0, b1);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.1f) << "the smaller of the two";
  EXPECT_EQ(log.back(), "resizer resize");
  log.clear();
  // The release ends the drag, and only then is every control rescaled, in attachment order, with
  // the resizer last.
  Platform(PE::kButtonRelease, 247, 99, 1, b1, 1100);
  EXPECT_FALSE(ui->mDragResizing);
  EXPECT_EQ(log, (Log{"bg rescale", "A rescale", "B rescale", "C rescale", "resizer rescale at 1.100000"}));
  EXPECT_TRUE(b->IsDirty());
  EXPECT_EQ(ui->Width(), 200) << "the logical size stays";

  // Size mode: the logical size follows the pointer at the current scale.
  ui->Resize(200, 100, 1.0f);
  ui->mResizeMode = kResizeSize;
  ui->OnMouseDown(190, 90, IMouseMod(true, false));
  // In size mode the pointer's logical position sets the size, cut to whole units: 250.7 by 120.2
  // gives 250 by 120.
  ui->OnMouseDrag(250.7f, 120.2f, 0, 0, IMouseMod(true, false));
  EXPECT_EQ(ui->Width(), 250);
  EXPECT_EQ(ui->Height(), 120);
  log.clear();
  ui->OnMouseUp(250, 120, IMouseMod(true, false));
  EXPECT_EQ(std::count(log.begin(), log.end(), "A rescale"), 0) << "no rescale after a size drag";
}

// ---- Overlays ------------------------------------------------------------------------------------

TEST_F(GraphicsEvents, AMenuItemClickedWhereItIsDrawnReachesTheCaller)
{
  // The overlay draws menus in this text style and takes the mouse while a menu is shown.
  ui->AttachPopupMenuControl(IText(14.0f, IColor(255, 0, 0, 0), "font"));
  IPopupMenuControl* overlay = ui->GetPopupMenuControl();
  IPopupMenu menu;
  menu.AddItem("First");
  menu.AddSeparator();
  menu.AddItem("Checked", IPopupMenu::Item::kChecked);
  auto* sub = new IPopupMenu;
  sub->AddItem("X");
  sub->AddItem("Y");
  menu.AddItem("More", sub);

  struct Case
  {
    const char* what;
    bool inSubmenu;
    int item;
  };
  const Case cases[] = {
      {"a plain item", false, 2}, {"the first item", false, 0}, {"in the submenu", true, 1}};
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(overlay->GetState(), 0);
    // State 0 means no menu is shown; any other state means one is open.
    ui->CreatePopupMenu(*a, menu, a->GetRECT());
    EXPECT_NE(overlay->GetState(), 0);
    ui->Draw();
    IPopupMenu* target = &menu;
    if (k.inSubmenu)
    {
      // Item 3 is "More", because the separator counts as item 1.
      const IRECT more = overlay->GetItemBounds(&menu, 3);
      // Hovering "More" opens its submenu as a second panel.
      ui->OnMouseOver(more.MW(), more.MH(), IMouseMod());
      ASSERT_EQ(overlay->NPanels(), 2);
      target = sub;
      ui->Draw();
    }
    const IRECT r = overlay->GetItemBounds(target, k.item);
    ASSERT_FALSE(r.Empty());
    // Drawn there: the menu's own opaque pixels inside the editor.
    EXPECT_EQ(Alpha(ui->GetPixel(static_cast<int>(r.R) - 3, static_cast<int>(r.MH()))), 255);
    EXPECT_GE(r.L, 0.0f);
    EXPECT_LE(r.R, 200.0f);
    ui->OnMouseDown(r.MW(), r.MH(), IMouseMod(true, false));
    ui->OnMouseUp(r.MW(), r.MH(), IMouseMod(true, false));
    EXPECT_EQ(a->mSelected, target);
    EXPECT_EQ(a->mChosen, k.item);
    EXPECT_NE(a->mStateDuring, 0) << "closing while the caller runs";
    EXPECT_EQ(overlay->GetState(), 0);
    // The overlay lies above A and takes the click, so A's own OnMouseDown never runs.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A down"), 0) << "the menu took the mouse";
  }

  // Dismissed: a click outside, or Escape.
  for (int way = 0; way < 2; ++way)
  {
    SCOPED_TRACE(way);
    ui->CreatePopupMenu(*a, menu, a->GetRECT());
    if (way == 0)
      ui->OnMouseDown(199, 99, IMouseMod(true, false));
    else
      EXPECT_TRUE(ui->OnKeyDown(199, 99, IKeyPress("\x1B", kVK_ESCAPE)));
    EXPECT_EQ(a->mSelected, nullptr);
    EXPECT_EQ(a->mChosen, -2);
    EXPECT_EQ(overlay->GetState(), 0);
  }
  // A separator chooses nothing and keeps the menu.
  ui->CreatePopupMenu(*a, menu, a->GetRECT());
  // Item 1 is the separator between "First" and "Checked".
  const IRECT sep = overlay->GetItemBounds(&menu, 1);
  ui->OnMouseDown(sep.MW(), sep.MH(), IMouseMod(true, false));
  EXPECT_NE(overlay->GetState(), 0);
  // Closes the menu left open, so the test ends with no overlay shown.
  overlay->Dismiss();
}

TEST_F(GraphicsEvents, MenusOpenWhereTheyFitAndShowTheirWholeBorderAtEveryScale)
{
  ui->AttachPopupMenuControl(IText(14.0f, IColor(255, 0, 0, 0), "font"));
  IPopupMenuControl* overlay = ui->GetPopupMenuControl();
  IPopupMenu menu;
  for (const char* text : {"One", "Two", "Three", "Four", "Five"})
    menu.AddItem(text);
  menu.AddSeparator();
  auto* sub = new IPopupMenu;
  for (const char* text : {"A", "B", "C", "D"})
    sub->AddItem(text);
  menu.AddItem("More", sub);

  // In a 300 x 200 editor the menu is about 130 high and 100 wide, its submenu about 80 high.
  enum Where
  {
    kBelow,
    kAbove,
    kMovedUp
  };
  struct Case
  {
    const char* what;
    IRECT anchor;
    Where where;
    bool submenuOnTheLeft;
  };
  const Case cases[] = {
      {"room below", IRECT(10, 10, 40, 30), kBelow, false},
      {"room above only", IRECT(10, 170, 40, 190), kAbove, false},
      {"room neither below nor above", IRECT(10, 60, 40, 80), kMovedUp, false},
      {"at the right edge", IRECT(250, 10, 290, 30), kBelow, true},
  };
  for (float scale : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      // Skips the platform step, so only the scale changes and the logical size stays 300 x 200.
      ui->Resize(300, 200, scale, false);
      // One pixel expressed in logical units, used as the tolerance for edge positions: 0.5 at
      // scale 2, 2 at scale 0.5.
      const float pixel = 1.0f / scale;
      ui->CreatePopupMenu(*a, menu, c.anchor);
      ASSERT_TRUE(overlay->IsShown());
      // Item 6 is "More": five items come first, then the separator at index 5.
      const IRECT more = overlay->GetItemBounds(&menu, 6);
      ui->OnMouseOver(more.MW(), more.MH(), IMouseMod());
      ASSERT_EQ(overlay->NPanels(), 2);
      // Marks everything for redraw, so the border check sees a full frame rather than only the
      // changed area.
      ui->SetAllControlsDirty();
      ui->Draw();
      const IRECT root = overlay->GetPanelBounds(0);
      const IRECT child = overlay->GetPanelBounds(1);
      EXPECT_EQ(talvo_test::BorderFault(*ui, root), "") << "the menu";
      EXPECT_EQ(talvo_test::BorderFault(*ui, child), "") << "the submenu";
      EXPECT_GT(root.H(), 120.0f);
      EXPECT_GT(child.H(), 70.0f);
      switch (c.where)
      {
      case kBelow:
        EXPECT_NEAR(root.T, c.anchor.B, pixel);
        break;
      case kAbove:
        EXPECT_NEAR(root.B, c.anchor.T, pixel);
        break;
      case kMovedUp:
        // An anchor at y 60 to 80 leaves 120 units below and 60 above, and neither fits a menu
        // about 130 high in 200, so the menu is moved up over its anchor.
        EXPECT_LT(root.T, c.anchor.B) << "moved up over its anchor";
        EXPECT_GT(root.T, c.anchor.T - root.H()) << "not opened above it";
        break;
      }
      // An anchor at 250 leaves about 50 units to its right, so the menu, about 100 wide, moves
      // left and its submenu opens on the left side.
      if (c.submenuOnTheLeft)
      {
        EXPECT_NEAR(child.R, root.L, pixel) << "beside the parent's left edge";
        EXPECT_LE(root.R, 300.0f - pixel) << "the menu moved left to fit";
      }
      else
        EXPECT_NEAR(child.L, root.R, pixel) << "beside the parent's right edge";
      // Beside the item that opened it unless it had to move up.
      EXPECT_LE(child.T, overlay->GetItemBounds(&menu, 6).T);
      overlay->Dismiss();
    }
}

TEST_F(GraphicsEvents, TheValuePromptOfAnEnumIsAMenuOfItsTexts)
{
  // Parameter 1 of the test plug is the enum whose prompt becomes a menu.
  Rec* mode = Add("mode", IRECT(0, 70, 40, 90), 1);
  mode->DisablePrompt(false);
  // Value 3 is the item expected to be checked when the menu opens.
  plug.GetParam(1)->Set(3.0);
  ui->AttachPopupMenuControl(IText(14.0f, IColor(255, 0, 0, 0), "font"));
  log.clear();
  ui->OnMouseDown(10, 80, IMouseMod(false, true)); // the default right-click prompt
  IPopupMenuControl* overlay = ui->GetPopupMenuControl();
  ASSERT_TRUE(overlay->IsShown());
  ASSERT_EQ(overlay->NPanels(), 1);
  // Items "A".."E", the current one checked; choose "B".
  const IRECT panel = overlay->GetPanelBounds(0);
  // Releasing the right button leaves the menu open; the choice comes with the next press.
  ui->OnMouseUp(10, 80, IMouseMod(false, true));
  // The prompt's menu belongs to the context; find item 1 by its place in the panel.
  const float rowH = (panel.H() - 4.0f) / 5.0f;
  ui->OnMouseDown(panel.MW(), panel.T + 2.0f + 1.5f * rowH, IMouseMod(true, false));
  EXPECT_EQ(mode->mChosen, 1);
  // Choosing the item sets the parameter to 1 and reaches OnParamChange as a UI change, and the
  // host once.
  EXPECT_EQ(plug.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(plug.mCalls.back(), std::make_pair(1, kSourceUI));
  EXPECT_EQ(plug.mHostParams, std::vector<int>{1});
  // The menu passed back still has item 3 checked, the value the parameter had when the menu
  // opened.
  EXPECT_EQ(mode->mSelected->GetItem(3)->GetChecked(), true);
}

TEST_F(GraphicsEvents, TextEntryCommitsANumberOnceAndChangesNothingOtherwise)
{
  struct Case
  {
    const char* what;
    std::vector<IKeyPress> keys;
    int length;
    bool clickOutside;
    double expected;
    int userInputs;
  };
  auto k = [](const char* t) { return IKeyPress(t, 0); };
  const IKeyPress enter("\r", kVK_RETURN), esc("\x1B", kVK_ESCAPE), back("\b", kVK_BACK), left("", kVK_LEFT),
      end("", kVK_END);
  // The entry opens showing "1000.0", and typing replaces it. The length caps how many characters
  // fit, so "12345" at length 3 gives 123. End, two Backspaces and Left leave the cursor in
  // "100|0", so typing 7 gives 10070. 99999 clamps to 20000, the top of the range.
  const Case cases[] = {
      {"typing replaces the selected text", {k("5"), k("0"), enter}, 7, false, 50.0, 1},
      {"a click outside commits", {k("2"), k("0"), k("1"), k("."), k("5")}, 7, true, 201.5, 1},
      {"comma as decimal mark, unit ignored",
       {k(" "), k("6"), k("0"), k(","), k("2"), k("5"), k(" "), k("H"), k("z"), enter},
       12,
       false,
       60.25,
       1},
      {"escape cancels", {k("5"), k("0"), esc}, 7, false, 1000.0, 0},
      {"not a number", {k("a"), k("b"), k("c"), enter}, 7, false, 1000.0, 0},
      {"clamped to the range", {k("9"), k("9"), k("9"), k("9"), k("9"), enter}, 7, false, 20000.0, 1},
      {"the entry length", {k("1"), k("2"), k("3"), k("4"), k("5"), enter}, 3, false, 123.0, 1},
      {"editing keys", {end, back, back, left, k("7"), enter}, 7, false, 10070.0, 1},
      {"the same value applies nothing", {enter}, 7, false, 1000.0, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    plug.GetParam(2)->Set(1000.0);
    // A fresh box for each case, attached last so it is the topmost control at that rectangle.
    Rec* box = Add("box", IRECT(120, 0, 180, 20), 2);
    box->SetValue(plug.GetParam(2)->GetNormalized());
    box->DisablePrompt(false);
    box->SetText(IText(12.0f, IColor(255, 0, 0, 0), "font"));
    box->SetTextEntryLength(c.length);
    // Opens the text entry over the box, filled with the parameter's current text.
    ui->PromptUserInput(*box, box->GetRECT(), 0);
    ITextEntryControl* entry = ui->GetTextEntryControl();
    ASSERT_TRUE(entry && entry->IsShown());
    EXPECT_EQ(entry->GetEditText(), "1000.0");
    ui->Draw();
    EXPECT_EQ(ui->GetPixel(150, 2), 0xFFFFFFFFu) << "the entry's background over the box";
    log.clear();
    plug.mCalls.clear();
    for (const IKeyPress& key : c.keys)
      EXPECT_TRUE(ui->OnKeyDown(150, 10, key));
    if (c.clickOutside)
      ui->OnMouseDown(10, 90, IMouseMod(true, false));
    EXPECT_FALSE(entry->IsShown());
    EXPECT_NEAR(plug.GetParam(2)->Value(), c.expected, 1e-9);
    // A commit with an unchanged value still calls SetValueFromUserInput once, but OnParamChange
    // runs only when the value differs from 1000.
    EXPECT_EQ(std::count(log.begin(), log.end(), "box user input"), c.userInputs);
    EXPECT_EQ(plug.mCalls.size(), c.expected != 1000.0 ? 1u : 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "bg down"), 0) << "the committing click goes no further";
  }
}

TEST(TextEntry, ParseNumber)
{
  struct Case
  {
    const char* text;
    bool ok;
    double value;
  };
  // Parsing skips leading spaces and stops at the first character that cannot continue the number:
  // "1.2.3" gives 1.2, "1e5" gives 1 since exponents are not read, and a comma counts as a decimal
  // mark. Text without digits, "nan" and "inf" fail.
  const Case cases[] = {{"50", true, 50},     {"201.5", true, 201.5}, {" 60 Hz", true, 60},
                        {"2,5", true, 2.5},   {"-18 dB", true, -18},  {"+3", true, 3},
                        {".5", true, 0.5},    {"abc", false, 0},      {"", false, 0},
                        {"-", false, 0},      {"nan", false, 0},      {"inf", false, 0},
                        {"1.2.3", true, 1.2}, {"1e5", true, 1},       {"  ,", false, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    double v = -999;
    EXPECT_EQ(ITextEntryControl::ParseNumber(c.text, v), c.ok);
    if (c.ok)
    {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST_F(GraphicsEvents, ATooltipShowsAfterTheRestAndGoesOnMoveOrPress)
{
  ui->EnableMouseOver(true);
  a->SetTooltip("Tip of A");
  b->SetTooltip("Tip of B");
  ui->OnMouseOver(25, 10, IMouseMod());
  // Hovering A began at time 0, so at 400 the rest has not lasted long enough.
  now = 400;
  ui->OnTimer();
  EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "not yet";
  // At 501 the tip shows, so the required rest lies between 400 and 501.
  now = 501;
  ui->OnTimer();
  EXPECT_EQ(ui->GetTooltipControl(), a);
  const IRECT tip = ui->GetTooltipBounds();
  EXPECT_GE(tip.L, 25.0f);
  EXPECT_GE(tip.T, 10.0f);
  // A pixel just inside the tip's left edge has the tooltip's background colour.
  EXPECT_EQ(ui->GetPixel(static_cast<int>(tip.L) + 2, static_cast<int>(tip.MH())), 0xFFFFFCDCu) << "drawn";

  // Moving onto B hides A's tip at once.
  ui->OnMouseOver(75, 45, IMouseMod());
  EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "moved to another control";
  now = 1100;
  ui->OnTimer();
  EXPECT_EQ(ui->GetTooltipControl(), b);
  EXPECT_LE(ui->GetTooltipBounds().R, 200.0f);
  EXPECT_LE(ui->GetTooltipBounds().B, 100.0f) << "kept inside the editor";
  ui->OnMouseDown(75, 45, IMouseMod(true, false));
  EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "a press";
  ui->OnMouseUp(75, 45, IMouseMod(true, false));

  ui->EnableTooltips(false);
  now = 5000;
  ui->OnTimer();
  EXPECT_EQ(ui->GetTooltipControl(), nullptr) << "switched off";
}

TEST_F(GraphicsEvents, CursorURLAndMessageBoxGoToTheirRecorders)
{
  // The second argument locks the cursor; showing it again also releases the lock.
  ui->HideMouseCursor(true, true);
  EXPECT_TRUE(ui->IsCursorHidden());
  EXPECT_TRUE(ui->IsCursorLocked());
  ui->HideMouseCursor(false, true);
  EXPECT_FALSE(ui->IsCursorHidden());
  EXPECT_FALSE(ui->IsCursorLocked());

  auto* resizer = new ICornerResizerControl(IRECT(0, 0, 200, 100), 20.0f);
  ui->AttachCornerResizer(resizer, kResizeScale);
  // The resizer is placed in the editor's bottom-right corner.
  EXPECT_EQ(resizer->GetRECT(), IRECT(181, 81, 199, 99));
  ui->EnableMouseOver(true);
  ui->OnMouseOver(190, 90, IMouseMod());
  EXPECT_EQ(ui->GetMouseCursor(), ECursor::kSizeNWSE);
  EXPECT_TRUE(resizer->GetMouseIsOver());
  // Over the resizer the cursor changes and the resizer tracks mouse-over itself, outside the
  // control list, so the list's index stays -1.
  EXPECT_EQ(ui->mMouseOverIdx, -1) << "the resizer is not in the list";
  ui->OnMouseOver(25, 10, IMouseMod());
  EXPECT_EQ(ui->GetMouseCursor(), ECursor::kArrow);

  std::vector<std::string> opened;
  // The recorder replaces the platform's URL opener; an empty URL is refused before it reaches the
  // recorder.
  ui->SetOpenURLFunc(
      [&opened](const char* url)
      {
        opened.push_back(url);
        return true;
      });
  EXPECT_TRUE(ui->OpenURL("https://example.invalid/a b; rm -rf x"));
  EXPECT_FALSE(ui->OpenURL(""));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/a b; rm -rf x"});

  std::vector<std::string> boxes;
  // The text and caption go to the recorder, and the completion callback receives the same result
  // that ShowMessageBox returns, kOK for kMB_OK.
  ui->SetMessageBoxFunc([&boxes](const char* text, const char* caption)
                        { boxes.push_back(std::string(caption) + ": " + text); });
  EMsgBoxResult completed = kNoResult;
  EXPECT_EQ(ui->ShowMessageBox("Hello\n", "About", kMB_OK, [&completed](EMsgBoxResult r) { completed = r; }),
            kOK);
  EXPECT_EQ(boxes, std::vector<std::string>{"About: Hello\n"});
  EXPECT_EQ(completed, kOK);
}

TEST_F(GraphicsEvents, AttachingRefusesADuplicateTagAndRunsOnInit)
{
  class Init : public IControl
  {
  public:
    Init() : IControl(IRECT()) {}
    // OnInit runs inside AttachControl, with the context and delegate already set.
    void OnInit() override { mInited = GetUI() != nullptr && GetDelegate() != nullptr; }
    bool mInited = false;
  };
  auto* first = static_cast<Init*>(ui->AttachControl(new Init, 7));
  EXPECT_TRUE(first->mInited);
  EXPECT_EQ(ui->AttachControl(new Init, 7), nullptr) << "refused (and deleted: no leak)";
  EXPECT_EQ(ui->GetControlWithTag(7), first);
  EXPECT_NE(ui->AttachControl(new Init, kNoTag), nullptr);
  EXPECT_NE(ui->AttachControl(new Init, kNoTag), nullptr) << "untagged controls are never refused";
  // Four controls from SetUp plus the three accepted here.
  EXPECT_EQ(ui->NControls(), 7);
  EXPECT_FALSE(ui->MultiTouchEnabled());
  ui->EnableMultiTouch(true);
  EXPECT_FALSE(ui->MultiTouchEnabled()) << "not supported";
}
