/*
 * Tests the editor's branches on a real Linux graphics context built by the rig's test layout,
 * driving it through mouse, key, timer and raw platform events. Each test builds an EditorRig,
 * acts on its context or plug-in, and then checks parameters, control values, the band gain copies
 * and the calls the host saw. Changes made on another thread only reach the controls when
 * OnTimerTick runs, so the tests call it where they expect the controls to catch up. The Event
 * helper builds raw window events for the corner-drag test.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace iplug;

// The plug-in's editor branches on a real context: the shift-click lookup, tooltips, disabled
// controls, values pushed to the controls, the open/close sequence, the main-thread route with a
// real 20 ms timer, and the rescale command after a corner drag.

namespace
{
using PE = IGraphicsLinux::PlatformEvent;

// Builds a raw platform event at window pixel (x, y) with the given modifier state and time in
// milliseconds; the button is always 1, so every event made here is a left-button event.
PE Event(PE::Type type, int x, int y, unsigned state, unsigned long timeMs)
{
  PE e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = 1;
  e.state = state;
  e.timeMs = timeMs;
  return e;
}
} // namespace

TEST(EditorBranches, AShiftClickNeedsTheMakersSwitchOnTheTag)
{
  // The rig starts closed, so the custom layout below is the one run when Open makes the context.
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  // A layout whose LF mute tag sits on a plain control.
  plug.SetLayoutFunc(
      [&plug](IGraphics* ui)
      {
        // Only the LF mute tag is attached, and to a bare IControl rather than a switch, so a
        // lookup by that tag finds a control that carries no shift-click modifier.
        ui->AttachControl(new IControl(IRECT(0, 0, 10, 10), kLFMute), kCtrlTagLFMute);
        for (int p = kLMFMute; p <= kHFSolo; ++p)
          ui->AttachControl(new IControl(IRECT(), p));
        // Marks the controls as built so the plug-in's steps that need the layout's controls are
        // not skipped for that reason alone.
        plug.mControlsBuilt = true;
      });
  IGraphics* ui = rig.Open();
  ASSERT_NE(ui, nullptr);
  // HF solo goes on first; the LF mute change that follows would clear it only if a shift-click
  // were found on the tagged control.
  plug.SendParameterValueFromUI(kHFSolo, 1.0, true);
  plug.SendParameterValueFromUI(kLFMute, 1.0, true);
  EXPECT_EQ(plug.GetParam(kHFSolo)->Value(), 1.0) << "no switch, no shift-click";
  // The HF band gain copy stays at 1, so the handler's clear step did not run either.
  EXPECT_EQ(plug.mBandGain[kBandHF].load(), 1.0);
}

TEST(EditorBranches, TooltipsFollowToggleTooltipsAlsoAfterReopening)
{
  EditorRig rig(EditorRig::TestLayout());
  double now = 0.0;
  // Hovers over the LF mute switch and moves the fake clock on by 600, so the next timer call
  // treats the mouse as resting there and picks the control under it for a tooltip, if tooltips
  // are on.
  auto rest = [&](IGraphics* ui)
  {
    ui->SetClock([&now] { return now; });
    ui->OnMouseOver(30, 105, IMouseMod());
    now += 600.0;
    ui->OnTimer();
    return ui->GetTooltipControl();
  };
  EXPECT_EQ(rest(rig.ui), rig.Switch(kLFMute));
  EXPECT_STREQ(rig.Switch(kLFMute)->GetTooltip(), "LF Mute tip");

  // Switching the parameter off also drops any tooltip already being shown.
  rig.plug.SendParameterValueFromUI(kToggleTooltips, 0.0, true); // the menu's "Tooltips"
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
  EXPECT_EQ(rig.ui->GetTooltipControl(), nullptr);
  // Clears the hover so the next rest starts from a fresh mouse-over instead of the old one.
  rig.ui->OnMouseOut();
  EXPECT_EQ(rest(rig.ui), nullptr);

  rig.plug.CloseEditor();
  // Close then open builds a new context, which has to read the tooltip state from the parameter
  // rather than carry it over.
  auto* reopened = static_cast<IGraphicsLinux*>(rig.plug.OpenEditor());
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->TooltipsEnabled()) << "the new context starts as the parameter says";
  EXPECT_EQ(rest(reopened), nullptr);
  rig.plug.SendParameterValueFromUI(kToggleTooltips, 1.0, true);
  reopened->OnMouseOut();
  // With the parameter back on, the same rest finds the LF mute switch on the new context.
  EXPECT_EQ(rest(reopened), reopened->GetControlWithTag(kCtrlTagLFMute));
}

TEST(EditorBranches, DisabledControlsDrawAtAQuarterAndTakeNoInput)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.ui->Draw();
  const IRECT route = SwitchRect(kCHRoute1);
  const int px = static_cast<int>(route.MW()), py = static_cast<int>(route.MH());
  // An alpha near 64 is a quarter of 255, the drawing of a disabled control; the default stereo
  // mode disables the channel routes and the side-chain monitor.
  EXPECT_NEAR(Alpha(rig.ui->GetPixel(px, py)), 64, 1) << "stereo mode: routes disabled";
  EXPECT_NEAR(Alpha(rig.ui->GetPixel(static_cast<int>(SwitchRect(kMonitorSideChain).MW()), py)), 64, 1);
  rig.ui->OnMouseDown(route.MW(), route.MH(), IMouseMod(true, false));
  rig.ui->OnMouseUp(route.MW(), route.MH(), IMouseMod(true, false));
  // A click on a disabled control leaves its parameter at 0.
  EXPECT_EQ(rig.plug.GetParam(kCHRoute1)->Value(), 0.0);

  // Normalised 1.0 puts processing mode at multichannel, which enables the routes, so they draw
  // fully opaque and take the click.
  rig.plug.SendParameterValueFromUI(kProcessingMode, 1.0, true); // multichannel
  rig.ui->Draw();
  EXPECT_EQ(Alpha(rig.ui->GetPixel(px, py)), 255);
  rig.ui->OnMouseDown(route.MW(), route.MH(), IMouseMod(true, false));
  rig.ui->OnMouseUp(route.MW(), route.MH(), IMouseMod(true, false));
  EXPECT_GT(rig.plug.GetParam(kCHRoute1)->Value(), 0.0);
}

TEST(EditorBranches, PushedValuesPassOverTheControlHoldingTheMouse)
{
  EditorRig rig(EditorRig::TestLayout());
  const IRECT r = SwitchRect(kLFMute);
  // The mouse is still down, so this control counts as the one holding the mouse.
  rig.ui->OnMouseDown(r.MW(), r.MH(), IMouseMod(true, false)); // switches it on and holds it
  EXPECT_EQ(rig.Shown(kLFMute), 1.0);
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 0.0);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  // A value pushed from the plug-in changes the parameter but skips the control that holds the
  // mouse.
  EXPECT_EQ(rig.Shown(kLFMute), 1.0) << "held";
  rig.ui->OnMouseUp(r.MW(), r.MH(), IMouseMod(true, false));
  // After release the push reaches the control; going to 1 and back to 0 shows that the final 0 is
  // displayed.
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 1.0);
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 0.0);
  EXPECT_EQ(rig.Shown(kLFMute), 0.0);
}

TEST(EditorBranches, TheCorrectedCrossoverShowsOnEveryControlOfItsParameter)
{
  EditorRig rig(EditorRig::TestLayout());
  // Typed into the first box's text entry (right-click prompt): 150 becomes 201.
  IControl* box = rig.Control(kXOver2Freq, 0);
  // A right click, the second IMouseMod flag, opens the box's text entry prompt.
  rig.ui->OnMouseDown(box->GetRECT().MW(), box->GetRECT().MH(), IMouseMod(false, true));
  rig.ui->OnMouseUp(box->GetRECT().MW(), box->GetRECT().MH(), IMouseMod(false, true));
  for (const char* ch : {"1", "5", "0"})
    rig.ui->OnKeyDown(0, 0, IKeyPress(ch, 0));
  rig.ui->OnKeyDown(0, 0, IKeyPress("\r", kVK_RETURN));
  // (Through the power curve's normalised form the parameter sits within 1e-9 Hz of 201.)
  EXPECT_NEAR(rig.plug.GetParam(kXOver2Freq)->Value(), 201.0, 1e-9);
  EXPECT_EQ(rig.plug.mXOverFreq[1].load(), 201.0);
  EXPECT_NEAR(rig.Shown(kXOver2Freq, 0), rig.Normalized(kXOver2Freq, 201.0), 1e-12);
  EXPECT_NEAR(rig.Shown(kXOver2Freq, 1), rig.Normalized(kXOver2Freq, 201.0), 1e-12);

  // From the host's thread, at the next tick.
  rig.HostSetsOnItsThread(kXOver2Freq, 150.0);
  rig.plug.OnTimerTick();
  EXPECT_NEAR(rig.plug.GetParam(kXOver2Freq)->Value(), 201.0, 1e-9);
  EXPECT_EQ(rig.Shown(kXOver2Freq, 0), rig.Shown(kXOver2Freq, 1));
  EXPECT_NEAR(rig.Shown(kXOver2Freq, 1), rig.Normalized(kXOver2Freq, 201.0), 1e-12);
}

TEST(EditorBranches, OpenAndCloseBuildANewContextEachTime)
{
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  std::vector<std::string> steps;
  std::vector<IGraphics*> made;
  plug.SetMakeGraphicsFunc(
      [&]
      {
        steps.push_back("make");
        // Each call makes a context at the scale stored in mGUIScale when the editor opens, so the
        // 1.5 set between the opens shows on the second context.
        auto* ui = new IGraphicsLinux(plug, kEditorWidth, kEditorHeight, 60,
                                      static_cast<float>(plug.mGUIScale.load()));
        ui->SetResourcePath(rig.res.Folder().c_str());
        made.push_back(ui);
        return ui;
      });
  plug.SetLayoutFunc(
      [&](IGraphics* ui)
      {
        // Records whether the layout runs on the context GetUI already returns and whether mUIOpen
        // is set yet; both steps are expected to be on the open context and before open.
        steps.push_back(std::string("layout ") + (plug.GetUI() == ui ? "on the open context" : "elsewhere") +
                        (plug.mUIOpen ? " after open" : " before open"));
        LayoutTestEditor(plug, ui);
      });
  plug.GetParam(kOutputVolume)->Set(6.0);
  IGraphics* first = plug.OpenEditor();
  EXPECT_TRUE(plug.mUIOpen);
  // A second open while one is open hands back the same context without calling the make function
  // again.
  EXPECT_EQ(plug.OpenEditor(), first) << "one editor at a time";
  plug.CloseEditor();
  EXPECT_FALSE(plug.mUIOpen);
  EXPECT_EQ(plug.GetUI(), nullptr);
  plug.mGUIScale = 1.5;
  IGraphics* second = plug.OpenEditor();
  EXPECT_EQ(steps, (std::vector<std::string>{"make", "layout on the open context before open", "make",
                                             "layout on the open context before open"}));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(second, made[1]);
  EXPECT_EQ(second->GetDrawScale(), 1.5f);
  EXPECT_EQ(second->Width(), kEditorWidth);
  EXPECT_EQ(second->NControls(), made[1]->NControls());
  plug.CloseEditor();
}

TEST(EditorBranches, AHostThreadChangeReachesTheControlsAtTheNextTickOfARealTimer)
{
  EditorRig rig(EditorRig::TestLayout());
  // The timer runs at its real period; the host's change is made on its own thread between two
  // ticks, and the test goes on once that thread has finished (the event), not after a time.
  auto next = std::chrono::steady_clock::now();
  const auto tick = [&]
  {
    next += std::chrono::milliseconds(kIdleTimerMs);
    std::this_thread::sleep_until(next);
    rig.plug.OnTimerTick();
  };
  for (int i = 0; i < 3; ++i)
  {
    tick();
    EXPECT_EQ(rig.Shown(kLFSolo), 0.0) << "not before the change";
  }
  // Returns only after the host's thread has finished, so the check below cannot race it.
  talvo_test::HostSetsOnItsThread(rig.plug, kLFSolo, 1.0);
  EXPECT_EQ(rig.Shown(kLFSolo), 0.0) << "not from the host's thread";
  tick();
  EXPECT_EQ(rig.Shown(kLFSolo), 1.0) << "at the first tick after the change";
  // With LF solo on, only the LF band keeps its gain.
  EXPECT_EQ(rig.Gains(), (std::vector<double>{1, 0, 0, 0, 0}));
}

TEST(EditorBranches, TheRescaleCommandReadsTheScaleAfterACornerDrag)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.host.Clear();
  const unsigned b1 = IGraphicsLinux::kButton1Mask;
  // Press in the corner handle, drag outward by a quarter, release (window pixels).
  rig.ui->HandlePlatformEvent(Event(PE::kButtonPress, 536, 512, 0, 1000));
  EXPECT_TRUE(rig.ui->mDragResizing);
  // Moving from (536, 512) to (670, 640) scales both by 1.25, since 670 / 536 = 640 / 512 = 1.25,
  // so the draw scale and mGUIScale become 1.25 on this step.
  rig.ui->HandlePlatformEvent(Event(PE::kMotion, 670, 640, b1, 1050));
  EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), 1.25f);
  EXPECT_EQ(rig.plug.mGUIScale.load(), static_cast<double>(rig.ui->GetDrawScale()));
  rig.ui->HandlePlatformEvent(Event(PE::kButtonRelease, 670, 640, b1, 1100));
  EXPECT_FALSE(rig.ui->mDragResizing);
  auto* resizer = static_cast<TestResizer*>(rig.ui->GetCornerResizer());
  // The resizer rescales once for the motion and once for the release.
  EXPECT_EQ(resizer->mRescales, 2) << "the drag step and its end";
  EXPECT_EQ(rig.plug.mGUIScale.load(), 1.25);
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 1.25);
  EXPECT_FALSE(rig.plug.mGUIResizePending) << "the editor already has the scale";
  // The host hears kGUIScale once; the release finds the scale already at 1.25 and does not send
  // it again.
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kGUIScale}) << "told once: the end sees no change";
  // A resize that is not a drag (the idle handler's) sends it too, with the scale clamped first.
  rig.ui->Resize(kEditorWidth, kEditorHeight, 0.1f);
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);
  EXPECT_EQ(rig.plug.mGUIScale.load(), 0.5);
}
