// Changes from another thread than the editor's (a host's, a restore's) on a real editor context
// (the rig's test layout): the copies follow at once, the controls, their states, the tooltips and
// a shift-click's clear at the next tick on the main thread, also with a real timer; without an
// editor nothing waits.

#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace iplug;

TEST(OffTheMainThread, AHostThreadChangeReachesTheControlsOnlyAtTheNextTick)
{
  EditorRig rig(EditorRig::TestLayout());
  const double before = rig.Shown(kXOver2Freq);
  rig.HostSetsOnItsThread(kXOver2Freq, 150.0);
  // The copies and the host follow at once ...
  EXPECT_EQ(rig.plug.mXOverFreq[1], 201.0);
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kXOver2Freq});
  // ... the control only on the main thread.
  EXPECT_EQ(rig.Shown(kXOver2Freq), before);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.Shown(kXOver2Freq), rig.Normalized(kXOver2Freq, rig.plug.GetParam(kXOver2Freq)->Value()));

  rig.HostSetsOnItsThread(kProcessingMode, 5.0);
  EXPECT_EQ(rig.plug.mProcessingMode, kProcessingMultiChannel);
  EXPECT_TRUE(rig.Control(kCHRoute1)->IsDisabled());
  rig.plug.OnTimerTick();
  EXPECT_FALSE(rig.Control(kCHRoute1)->IsDisabled());
}

TEST(OffTheMainThread, AHostThreadChangeReachesTheControlsAtTheNextTickOfARealTimer)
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
  talvo_test::HostSetsOnItsThread(rig.plug, kLFSolo, 1.0);
  EXPECT_EQ(rig.Shown(kLFSolo), 0.0) << "not from the host's thread";
  tick();
  EXPECT_EQ(rig.Shown(kLFSolo), 1.0) << "at the first tick after the change";
  EXPECT_EQ(rig.Gains(), (std::vector<double>{1, 0, 0, 0, 0}));
}

TEST(OffTheMainThread, AHostThreadBandChangeDuringAShiftClickClearsOnTheMainThread)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.ClickSwitch(kLFMute, false);
  rig.ClickSwitch(kMFSolo, false);
  rig.host.Clear();
  // The user holds a shift-click on the HF solo switch while the host switches HF solo on.
  rig.Switch(kHFSolo)->mMouseDownMod = IMouseMod(true, false, true); // held, not yet released
  rig.HostSetsOnItsThread(kHFSolo, 1.0);
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 0, 1, 0, 1}));
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 1.0);
  EXPECT_EQ(rig.Shown(kHFSolo), 0.0);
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

TEST(OffTheMainThread, ARestoreOnAnotherThreadDefersTooltipsAndControlStates)
{
  EditorRig rig(EditorRig::TestLayout());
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

TEST(OffTheMainThread, WithoutAnEditorNothingIsDeferred)
{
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
  EXPECT_FALSE(plug.mDeferredControlStates);
  EXPECT_FALSE(plug.mDeferredTooltips);
  EXPECT_EQ(plug.mDeferredShiftClickTests.load(), 0u);
  EXPECT_EQ(plug.mDeferredBandSwitchClears.load(), 0u);
  // Nothing is lost either: an editor opened now starts from the current values and states.
  EXPECT_EQ(plug.mProcessingMode, kProcessingMultiChannel);
  EXPECT_EQ(plug.mXOverFreq[0], 699.0);
  IGraphics* ui = rig.Open();
  ASSERT_NE(ui, nullptr);
  std::vector<IControl*> routes;
  ui->ForControlWithParam(kCHRoute2, [&routes](IControl* c, int) { routes.push_back(c); });
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_FALSE(routes[0]->IsDisabled());
  std::vector<IControl*> xover;
  ui->ForControlWithParam(kXOver1Freq, [&xover](IControl* c, int) { xover.push_back(c); });
  ASSERT_EQ(xover.size(), 1u);
  EXPECT_EQ(xover[0]->GetValue(),
            plug.GetParam(kXOver1Freq)->ToNormalizedForm(plug.GetParam(kXOver1Freq)->Value()));
}
