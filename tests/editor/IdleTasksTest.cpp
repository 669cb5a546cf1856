/*
 * Drives the plug-in's idle work through OnTimerTick, on a rig whose host and plug-in record what
 * happens. Requests are flags set by the parameter handler (mAboutRequested,
 * mUpdateCheckRequested, mGUIResizePending), and a later tick serves them, so several requests
 * before one tick give a single result. A resize is held while the popup menu is expanded or
 * collapsing, or while no editor is open. The latency step runs with or without an editor.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The plug-in's idle handler, run by the kit's timer tick (OnTimerTick), on the plug-in's own
// editor with its real popup-menu overlay.

namespace
{
// Host identified as name (an empty name leaves it unidentified), with a latency of 64 that the
// plug-in does not want.
void HostWithLatency(EditorRig& rig, const char* name)
{
  // An empty name skips SetHost, so the host stays unidentified.
  if (*name)
    rig.plug.SetHost(name, 0);
  // The qualified call goes straight to the base class, setting the reported latency to 64 without
  // any override in the plug-in.
  rig.plug.iplug::IPlugProcessor::SetLatency(64);
  // Clears the rig's records so that only what the ticks report is left.
  rig.Clear();
}
} // namespace

TEST(IdleTasks, OutsideProToolsTheHostsLatencyIsBroughtBackToZeroOnce)
{
  struct Case
  {
    const char* host;
    std::vector<int> reports;
  };
  // An empty list means no latency report, and those hosts keep 64. Over five ticks, a reporting
  // host gets exactly one report of 0.
  const Case cases[] = {{"Reaper", {0}}, {"some host", {0}}, {"Pro Tools", {}}, {"", {}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.host);
    EditorRig rig;
    HostWithLatency(rig, c.host);
    for (int tick = 0; tick < 5; ++tick)
      rig.plug.OnTimerTick();
    EXPECT_EQ(rig.host.Latencies(), c.reports);
    EXPECT_EQ(rig.plug.ReportedLatency(), c.reports.empty() ? 64 : 0);
  }
}

TEST(IdleTasks, TheLatencyStepRunsWithTheEditorClosed)
{
  EditorRig rig;
  rig.Close();
  HostWithLatency(rig, "Reaper");
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.host.Latencies(), (std::vector<int>{0}));
}

TEST(IdleTasks, AResizeWaitsWhileAMenuIsShownThenHappensOnTheNextTick)
{
  EditorRig rig;
  rig.ClickMenuButton();
  ASSERT_EQ(rig.Popup()->GetState(), iplug::IPopupMenuControl::kExpanded);
  // A scale change arrives while the menu is shown (the host restores a state, say).
  rig.plug.OnParamChange(kCmdSetMinGUIScale, kSourceUI, -1);
  ASSERT_TRUE(rig.plug.mGUIResizePending);
  for (int tick = 0; tick < 3; ++tick)
    rig.plug.OnTimerTick();
  // Still at 1.0 after three ticks, because the expanded menu holds the resize.
  EXPECT_EQ(rig.ui->GetDrawScale(), 1.0f);
  EXPECT_TRUE(rig.plug.mGUIResizePending);
  EXPECT_TRUE(rig.MenuShown());

  rig.Popup()->Dismiss();
  ASSERT_EQ(rig.Popup()->GetState(), iplug::IPopupMenuControl::kCollapsed);
  rig.plug.OnTimerTick();
  // The first tick after the dismissal applies it: 0.5 of a 548 by 520 editor gives the 274 by 260
  // window.
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);
  EXPECT_EQ(rig.ui->WindowWidth(), 274);
  EXPECT_EQ(rig.ui->WindowHeight(), 260);
  EXPECT_FALSE(rig.plug.mGUIResizePending);
}

TEST(IdleTasks, AResizeWaitsWhileTheMenuIsClosingWithTheChoiceThatAskedForIt)
{
  EditorRig rig;
  // While the menu hands its choice over, its state is "collapsing"; a tick that came then would
  // leave a waiting resize alone.
  std::vector<int> statesSeen;
  // Hook run by the handler for each call tag; it records the menu's state at the moment the
  // fixed-scale choice arrives, which is collapsing.
  rig.plug.mOnCall = [&](int tag)
  {
    if (tag != kCmdFixedGUIScaleBase)
      return;
    statesSeen.push_back(rig.Popup()->GetState());
  };
  rig.ClickMenuButton();
  rig.Choose("Fixed GUI Scale");
  rig.Choose("150%");
  ASSERT_EQ(statesSeen, (std::vector<int>{iplug::IPopupMenuControl::kCollapsing}));
  ASSERT_TRUE(rig.plug.mGUIResizePending);

  // This time an idle pass runs inside that same moment, as a tick arriving while the menu closes
  // would.
  rig.plug.mOnCall = [&](int tag)
  {
    if (tag == kCmdFixedGUIScaleBase)
      rig.plug.OnIdle();
  };
  rig.ClickMenuButton();
  rig.Choose("Fixed GUI Scale");
  rig.Choose("200%");
  EXPECT_EQ(rig.ui->GetDrawScale(), 1.0f) << "nothing resized while the menu was closing";
  EXPECT_TRUE(rig.plug.mGUIResizePending);
  // Removed so that the tick below does not re-enter the hook.
  rig.plug.mOnCall = nullptr;
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.ui->GetDrawScale(), 2.0f);
  // 548 times the chosen 2.0 scale.
  EXPECT_EQ(rig.ui->WindowWidth(), 1096);
}

TEST(IdleTasks, AboutChosenTwiceBeforeATickShowsOneAboutBox)
{
  EditorRig rig;
  for (int i = 0; i < 2; ++i)
  {
    rig.ClickMenuButton();
    rig.Choose("About ...");
  }
  // Two requests before a tick collapse into one box, because the request is a single flag.
  EXPECT_TRUE(rig.plug.mBoxes.empty()) << "the handler only asks";
  rig.plug.OnTimerTick();
  ASSERT_EQ(rig.plug.mBoxes.size(), 1u);
  EXPECT_EQ(rig.plug.mBoxes[0].caption, "About");
  // rfind with position 0 tests whether the text starts with that line.
  EXPECT_EQ(rig.plug.mBoxes[0].text.rfind("Manufacturer: Quillmarsh\n", 0), 0u);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.mBoxes.size(), 1u);
}

TEST(IdleTasks, AnAboutRequestRaisedWhileTheBoxIsShownIsServedOnTheNextTick)
{
  EditorRig rig;
  // Raises a new request from inside the first box, while the tick is still serving the previous
  // one.
  rig.plug.mOnBox = [&]
  {
    if (rig.plug.mBoxes.size() == 1)
      rig.plug.OnParamChange(kCmdAbout, kSourceUI, -1);
  };
  rig.plug.OnParamChange(kCmdAbout, kSourceUI, -1);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.mBoxes.size(), 1u);
  // The request is not served during the tick that raised it, only at the next one.
  EXPECT_TRUE(rig.plug.mAboutRequested);
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.mBoxes.size(), 2u);
  EXPECT_FALSE(rig.plug.mAboutRequested);
}

TEST(IdleTasks, TheUpdateCheckOpensTheVersionCheckPageOnce)
{
  EditorRig rig;
  rig.ClickMenuButton();
  rig.Choose("Check for update ...");
  EXPECT_TRUE(rig.plug.mOpened.empty());
  rig.plug.OnTimerTick();
  // The second tick finds no request, so the page opens only once.
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.mOpened,
            (std::vector<std::string>{
                "https://quillmarsh.example/productversioncheck?product=TALVO&version=2.7.7"}));
}

TEST(IdleTasks, WithTheEditorClosedAboutAndUpdateRequestsCannotBeRaised)
{
  EditorRig rig;
  rig.Close();
  rig.plug.OnParamChange(kCmdAbout, kSourceUI, -1);
  rig.plug.OnParamChange(kCmdCheckForUpdate, kSourceUI, -1);
  // With no editor the handler does not raise these flags, so nothing shows after the editor
  // opens.
  EXPECT_FALSE(rig.plug.mAboutRequested);
  EXPECT_FALSE(rig.plug.mUpdateCheckRequested);
  rig.Open();
  rig.plug.OnTimerTick();
  EXPECT_TRUE(rig.plug.mBoxes.empty());
  EXPECT_TRUE(rig.plug.mOpened.empty());
}

TEST(IdleTasks, AResizeAskedForWhileClosedWaitsForTheNextOpeningWhichIsMadeAtTheNewScale)
{
  EditorRig rig;
  rig.Close();
  rig.plug.OnParamChange(kCmdSetMinGUIScale, kSourceUI, -1);
  rig.plug.OnTimerTick();
  // There is no editor to resize, so the flag waits.
  EXPECT_TRUE(rig.plug.mGUIResizePending) << "kept while no editor is open";
  rig.Open();
  // The opening uses the pending scale directly.
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);
  rig.ui->Draw();
  rig.plug.OnTimerTick();
  // The next tick finds the editor already at the requested scale and clears the flag; the scale
  // stays 0.5.
  EXPECT_FALSE(rig.plug.mGUIResizePending);
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);
}

TEST(IdleTasks, FlagsSetWhileTheEditorIsClosedAreServedAtTheFirstTickAfterItOpens)
{
  EditorRig rig;
  rig.Close();
  // Set directly: the handler raises them only with an editor, but a host's thread may have.
  rig.plug.mAboutRequested = true;
  rig.plug.mUpdateCheckRequested = true;
  rig.plug.OnTimerTick();
  // A tick without an editor leaves both flags set.
  EXPECT_TRUE(rig.plug.mAboutRequested);
  rig.Open();
  rig.plug.OnTimerTick();
  EXPECT_EQ(rig.plug.mBoxes.size(), 1u);
  EXPECT_EQ(rig.plug.mOpened.size(), 1u);
  EXPECT_FALSE(rig.plug.mAboutRequested);
  EXPECT_FALSE(rig.plug.mUpdateCheckRequested);
}
