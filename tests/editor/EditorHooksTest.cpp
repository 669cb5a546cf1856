/*
 * Tests the plug-in's editor steps in its parameter handler and write-back on a real context made
 * by the rig's test layout, both when the editor is opened and while it stays open. The tests
 * cover values shown at opening, the shift-click that clears the other band switches, control
 * states that follow the processing mode and side chain, tooltips, corrected crossovers, commands
 * and the default preset save. Changes from another thread update the parameter copies and the
 * host at once, but leave the controls, tooltips, states and shift-click clears to the next
 * OnTimerTick on the main thread. Without an editor nothing is deferred.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace iplug;

// The handler's and the write-back's editor steps on a real editor context, opened the kit's way
// with the rig's test layout (tests/support/TestEditorLayout.h), before and after the kit runs
// OnUIOpen.

TEST(EditorHooks, OpeningShowsEveryCurrentValue)
{
  // The rig starts closed, so these values are set before the context exists and have to be shown
  // when it opens.
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  plug.GetParam(kOutputVolume)->Set(6.0);
  plug.GetParam(kProcessingMode)->Set(3.0);
  IGraphics* ui = rig.Open();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(plug.mUIOpen);
  for (int p = 0; p < kNumParams; ++p)
  {
    const IParam* param = plug.GetParam(p);
    ui->ForControlWithParam(p, [&](IControl* c, int)
                            { EXPECT_EQ(c->GetValue(), param->ToNormalizedForm(param->Value())) << p; });
  }
  std::vector<IControl*> volume;
  ui->ForControlWithParam(kOutputVolume, [&volume](IControl* c, int) { volume.push_back(c); });
  ASSERT_EQ(volume.size(), 1u);
  // The 6 dB output volume is shown normalised as 0.625.
  EXPECT_EQ(volume[0]->GetValue(), 0.625);
  plug.CloseEditor();
  EXPECT_FALSE(plug.mUIOpen);
}

TEST(EditorHooks, AShiftClickSwitchesTheOtherBandSwitchesOff)
{
  EditorRig rig(EditorRig::TestLayout());
  // The second argument is the shift key; with LF mute and HF solo on, only the HF band plays.
  rig.ClickSwitch(kLFMute, false);
  rig.ClickSwitch(kHFSolo, false);
  ASSERT_EQ(rig.Gains(), (std::vector<double>{0, 0, 0, 0, 1}));
  rig.host.Clear();

  // A shift-click on LMF solo turns it on and clears each other band switch, so the host hears LMF
  // solo first and then the cleared switches in index order.
  rig.ClickSwitch(kLMFSolo, true);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kHFSolo)->Value(), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kLMFSolo)->Value(), 1.0);
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLMFSolo, kLFMute, kHFSolo}));
  // Only the LMF band plays.
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 1, 0, 0, 0}));
  EXPECT_EQ(rig.Shown(kLFMute), 0.0);
  EXPECT_EQ(rig.Shown(kHFSolo), 0.0);
  EXPECT_EQ(rig.plug.CallIndices().back(), kLMFSolo) << "the cleared switches do not run the handler";

  // Switching it off with shift clears too; a plain click clears nothing.
  rig.ClickSwitch(kMFMute, false);
  rig.ClickSwitch(kLMFSolo, false);
  EXPECT_EQ(rig.plug.GetParam(kMFMute)->Value(), 1.0);
}

TEST(EditorHooks, ClearOtherBandSwitchesGoesInIndexOrderAndRefreshesEveryCopy)
{
  EditorRig rig(EditorRig::TestLayout());
  for (int p : {int{kLFMute}, int{kMFMute}, int{kHFSolo}, int{kLMFSolo}})
    rig.plug.GetParam(p)->Set(1.0); // values changed behind the copies' back
  rig.plug.mBandSolo[kBandLMF] = 1; // the kept switch's copy is the handler's, as after a click
  // Clears each band switch other than LMF solo and reports each one to the host in parameter
  // index order.
  rig.plug.ClearOtherBandSwitches(kLMFSolo);
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLFMute, kMFMute, kHFSolo}));
  for (int b = 0; b < kNumBands; ++b)
  {
    // Every mute and solo copy is refreshed from its parameter, the cleared ones included.
    EXPECT_EQ(rig.plug.mBandMute[b], rig.plug.GetParam(kLFMute + b)->Int()) << b;
    EXPECT_EQ(rig.plug.mBandSolo[b], rig.plug.GetParam(kLFSolo + b)->Int()) << b;
  }
  EXPECT_EQ(rig.plug.mBandSolo[kBandLMF], 1);
  // The clear does not run the handler.
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(EditorHooks, ClearOtherBandSwitchesNeedsTheLayoutsControls)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.plug.GetParam(kLFMute)->Set(1.0);
  // With mControlsBuilt false the clear is skipped and LF mute stays on.
  rig.plug.mControlsBuilt = false;
  rig.plug.ClearOtherBandSwitches(kHFSolo);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 1.0);
}

TEST(EditorHooks, ControlStatesFollowTheModeAndTheSideChain)
{
  EditorRig rig(EditorRig::TestLayout());
  // The routes and the side-chain monitor start disabled in the default mode.
  for (int p = kCHRoute1; p <= kCHRoute5; ++p)
    EXPECT_TRUE(rig.Control(p)->IsDisabled()) << p;
  EXPECT_TRUE(rig.Control(kMonitorSideChain)->IsDisabled());

  rig.plug.SendParameterValueFromUI(kProcessingMode, 1.0, true); // MultiChannel
  for (int p = kCHRoute1; p <= kCHRoute5; ++p)
    EXPECT_FALSE(rig.Control(p)->IsDisabled()) << p;
  // Normalised 0.8 selects Side/Diff, which disables route 3 again.
  rig.plug.SendParameterValueFromUI(kProcessingMode, 0.8, true); // Side/Diff
  EXPECT_TRUE(rig.Control(kCHRoute3)->IsDisabled());

  rig.plug.SendParameterValueFromUI(kEnableSideChain, 1.0, true);
  EXPECT_FALSE(rig.Control(kMonitorSideChain)->IsDisabled());
  rig.plug.SendParameterValueFromUI(kMonitorSideChain, 1.0, true);
  // Turning the side chain off disables the monitor control but leaves its parameter on.
  rig.plug.SendParameterValueFromUI(kEnableSideChain, 0.0, true);
  EXPECT_TRUE(rig.Control(kMonitorSideChain)->IsDisabled());
  EXPECT_EQ(rig.plug.GetParam(kMonitorSideChain)->Value(), 1.0) << "the parameter keeps its value";
  EXPECT_FALSE(rig.Control(kDimVal)->IsDisabled());
}

TEST(EditorHooks, TooltipsFollowTheirSwitch)
{
  EditorRig rig(EditorRig::TestLayout());
  EXPECT_TRUE(rig.ui->TooltipsEnabled());
  rig.plug.SendParameterValueFromUI(kToggleTooltips, 0.0, true);
  EXPECT_EQ(rig.plug.mTooltips, 0);
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
  // Rebuilding the control states keeps the tooltips off.
  rig.plug.UpdateControlStates();
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
}

TEST(EditorHooks, ACorrectedCrossoverIsShownOnItsControl)
{
  EditorRig rig(EditorRig::TestLayout());
  // 150 Hz is corrected to 201 Hz, which every control of the parameter shows.
  rig.plug.SendParameterValueFromUI(kXOver2Freq, rig.Normalized(kXOver2Freq, 150.0), true);
  EXPECT_EQ(rig.Shown(kXOver2Freq, 0), rig.Normalized(kXOver2Freq, 201.0));
  EXPECT_EQ(rig.Shown(kXOver2Freq, 1), rig.Normalized(kXOver2Freq, 201.0));
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kXOver2Freq, kXOver2Freq}))
      << "the UI change, then the write-back";
}

TEST(EditorHooks, CommandsWithAnEditor)
{
  // The editor opens at a draw scale of 1.75.
  EditorRig rig(EditorRig::TestLayout().Scale(1.75f));
  rig.plug.OnParamChange(kCmdAbout, kSourceUI, -1);
  rig.plug.OnParamChange(kCmdCheckForUpdate, kSourceUI, -1);
  EXPECT_TRUE(rig.plug.mAboutRequested);
  EXPECT_TRUE(rig.plug.mUpdateCheckRequested);

  // The rescale command reads the editor's draw scale into mGUIScale, the parameter and its
  // control; no resize is left pending.
  rig.plug.OnParamChange(kCmdGUIRescaled, kSourceUI, -1);
  EXPECT_EQ(rig.plug.mGUIScale, 1.75);
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 1.75);
  EXPECT_EQ(rig.Shown(kGUIScale), rig.Normalized(kGUIScale, 1.75));
  EXPECT_FALSE(rig.plug.mGUIResizePending) << "the editor already has this scale";
}

TEST(EditorHooks, SaveToDefaultWritesTheDefaultPresetOnlyWithAnEditor)
{
  // Sends the plug-in's data folder into a scoped folder, so the preset file can be checked
  // without touching a real one.
  talvo_test::ScopedDataHome home;
  const std::string path = home.AUFolder() + "/default.qps";
  {
    CountingTALVO plug;
    // Without an editor the command writes no file.
    plug.OnParamChange(kCmdSaveToDefault, kSourceUI, -1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no editor: only the latency tail";
  }
  EditorRig rig(EditorRig::TestLayout());
  // Normalised 0.625 sets 6 dB, which the written preset has to hold.
  rig.plug.SendParameterValueFromUI(kOutputVolume, 0.625, true); // 6 dB
  rig.host.Clear();
  rig.plug.OnParamChange(kCmdSaveToDefault, kSourceUI, -1);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Param name=\"Output Volume\" val=\"6.000000\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<Preset name=\"Init\">"), std::string::npos);
  EXPECT_TRUE(rig.host.Params().empty()) << "the parameters are not touched";
}

// ---- The route from another thread ---------------------------------------------------------

TEST(EditorHooks, AHostThreadChangeReachesTheControlsOnlyAtTheNextTick)
{
  EditorRig rig(EditorRig::TestLayout());
  const double before = rig.Shown(kXOver2Freq);
  // 150 Hz is corrected to 201 Hz on the host's thread.
  rig.HostSetsOnItsThread(kXOver2Freq, 150.0);
  // The copies and the host follow at once ...
  EXPECT_EQ(rig.plug.mXOverFreq[1], 201.0);
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kXOver2Freq});
  // ... the control only on the main thread.
  EXPECT_EQ(rig.Shown(kXOver2Freq), before);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.Shown(kXOver2Freq), rig.Normalized(kXOver2Freq, rig.plug.GetParam(kXOver2Freq)->Value()));

  // Processing mode 5.0 is multichannel; the route is enabled only at the tick.
  rig.HostSetsOnItsThread(kProcessingMode, 5.0);
  EXPECT_EQ(rig.plug.mProcessingMode, kProcessingMultiChannel);
  EXPECT_TRUE(rig.Control(kCHRoute1)->IsDisabled());
  rig.plug.OnTimerTick();
  EXPECT_FALSE(rig.Control(kCHRoute1)->IsDisabled());
}

TEST(EditorHooks, AHostThreadBandChangeDuringAShiftClickClearsOnTheMainThread)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.ClickSwitch(kLFMute, false);
  rig.ClickSwitch(kMFSolo, false);
  rig.host.Clear();
  // The user holds a shift-click on the HF solo switch while the host switches HF solo on.
  rig.Switch(kHFSolo)->mMouseDownMod = IMouseMod(true, false, true); // held, not yet released
  rig.HostSetsOnItsThread(kHFSolo, 1.0);
  // LF mute, MF solo and HF solo are on, so the MF and HF bands play; the clear waits for the main
  // thread.
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 0, 1, 0, 1}));
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 1.0);
  EXPECT_EQ(rig.Shown(kHFSolo), 0.0);
  // The tick finds the held shift-click and clears LF mute and MF solo, reporting them to the host
  // in index order.
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.Shown(kHFSolo), 1.0);
  EXPECT_EQ(rig.Shown(kLFMute), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kMFSolo)->Value(), 0.0);
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 0, 0, 0, 1}));
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLFMute, kMFSolo}));

  // Without a held shift-click the tick clears nothing.
  rig.Switch(kHFSolo)->mMouseDownMod = IMouseMod();
  rig.HostSetsOnItsThread(kLFMute, 1.0);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.GetParam(kHFSolo)->Value(), 1.0);
}

TEST(EditorHooks, ARestoreOnAnotherThreadDefersTooltipsAndControlStates)
{
  EditorRig rig(EditorRig::TestLayout());
  // A preset recall on another thread changes tooltips and the side chain; the editor shows
  // neither until the next tick.
  std::thread restore(
      [&rig]
      {
        rig.plug.GetParam(kToggleTooltips)->Set(0.0);
        rig.plug.GetParam(kEnableSideChain)->Set(1.0);
        rig.plug.OnParamReset(kSourcePresetRecall);
      });
  restore.join();
  EXPECT_TRUE(rig.ui->TooltipsEnabled());
  EXPECT_TRUE(rig.Control(kMonitorSideChain)->IsDisabled());
  rig.plug.OnTimerTick();
  EXPECT_FALSE(rig.ui->TooltipsEnabled());
  EXPECT_FALSE(rig.Control(kMonitorSideChain)->IsDisabled());
}

TEST(EditorHooks, WithoutAnEditorNothingIsDeferred)
{
  // The rig starts closed, so the host thread's changes find no editor.
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  std::thread hostThread(
      [&plug]
      {
        plug.GetParam(kProcessingMode)->Set(5.0);
        plug.OnParamChange(kProcessingMode, kSourceHost, -1);
        plug.GetParam(kLFMute)->Set(1.0);
        plug.OnParamChange(kLFMute, kSourceHost, -1);
        plug.GetParam(kXOver1Freq)->Set(5000.0);
        plug.OnParamChange(kXOver1Freq, kSourceHost, -1);
      });
  hostThread.join();
  // Without an editor no deferral flag or counter is set.
  EXPECT_FALSE(plug.mDeferredControlStates);
  EXPECT_FALSE(plug.mDeferredTooltips);
  EXPECT_EQ(plug.mDeferredShiftClickTests.load(), 0u);
  EXPECT_EQ(plug.mDeferredBandSwitchClears.load(), 0u);
  // Nothing is lost either: an editor opened now starts from the current values and states.
  EXPECT_EQ(plug.mProcessingMode, kProcessingMultiChannel);
  // The crossover copy holds the corrected value 699, not the 5000 that was set.
  EXPECT_EQ(plug.mXOverFreq[0], 699.0);
  IGraphics* ui = rig.Open();
  ASSERT_NE(ui, nullptr);
  std::vector<IControl*> routes;
  ui->ForControlWithParam(kCHRoute2, [&routes](IControl* c, int) { routes.push_back(c); });
  ASSERT_EQ(routes.size(), 1u);
  // The new context enables route 2 in multichannel mode and shows the corrected crossover.
  EXPECT_FALSE(routes[0]->IsDisabled());
  std::vector<IControl*> xover;
  ui->ForControlWithParam(kXOver1Freq, [&xover](IControl* c, int) { xover.push_back(c); });
  ASSERT_EQ(xover.size(), 1u);
  EXPECT_EQ(xover[0]->GetValue(),
            plug.GetParam(kXOver1Freq)->ToNormalizedForm(plug.GetParam(kXOver1Freq)->Value()));
}
