// The band switches' shift-click on a real editor context (the rig's test layout): it switches
// the other band switches off, in index order and on every copy, only with the maker's switch on
// the tag and the layout's controls.

#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

TEST(ShiftClick, AShiftClickNeedsTheMakersSwitchOnTheTag)
{
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  // A layout whose LF mute tag sits on a plain control.
  plug.SetLayoutFunc(
      [&plug](IGraphics* ui)
      {
        ui->AttachControl(new IControl(IRECT(0, 0, 10, 10), kLFMute), kCtrlTagLFMute);
        for (int p = kLMFMute; p <= kHFSolo; ++p)
          ui->AttachControl(new IControl(IRECT(), p));
        plug.mControlsBuilt = true;
      });
  IGraphics* ui = rig.Open();
  ASSERT_NE(ui, nullptr);
  plug.SendParameterValueFromUI(kHFSolo, 1.0, true);
  plug.SendParameterValueFromUI(kLFMute, 1.0, true);
  EXPECT_EQ(plug.GetParam(kHFSolo)->Value(), 1.0) << "no switch, no shift-click";
  EXPECT_EQ(plug.mBandGain[kBandHF].load(), 1.0);
}

TEST(ShiftClick, AShiftClickSwitchesTheOtherBandSwitchesOff)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.ClickSwitch(kLFMute, false);
  rig.ClickSwitch(kHFSolo, false);
  ASSERT_EQ(rig.Gains(), (std::vector<double>{0, 0, 0, 0, 1}));
  rig.host.Clear();

  rig.ClickSwitch(kLMFSolo, true);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kHFSolo)->Value(), 0.0);
  EXPECT_EQ(rig.plug.GetParam(kLMFSolo)->Value(), 1.0);
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLMFSolo, kLFMute, kHFSolo}));
  EXPECT_EQ(rig.Gains(), (std::vector<double>{0, 1, 0, 0, 0}));
  EXPECT_EQ(rig.Shown(kLFMute), 0.0);
  EXPECT_EQ(rig.Shown(kHFSolo), 0.0);
  EXPECT_EQ(rig.plug.CallIndices().back(), kLMFSolo) << "the cleared switches do not run the handler";

  // Switching it off with shift clears too; a plain click clears nothing.
  rig.ClickSwitch(kMFMute, false);
  rig.ClickSwitch(kLMFSolo, false);
  EXPECT_EQ(rig.plug.GetParam(kMFMute)->Value(), 1.0);
}

TEST(ShiftClick, ClearOtherBandSwitchesGoesInIndexOrderAndRefreshesEveryCopy)
{
  EditorRig rig(EditorRig::TestLayout());
  for (int p : {int{kLFMute}, int{kMFMute}, int{kHFSolo}, int{kLMFSolo}})
    rig.plug.GetParam(p)->Set(1.0); // values changed behind the copies' back
  rig.plug.mBandSolo[kBandLMF] = 1; // the kept switch's copy is the handler's, as after a click
  rig.plug.ClearOtherBandSwitches(kLMFSolo);
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kLFMute, kMFMute, kHFSolo}));
  for (int b = 0; b < kNumBands; ++b)
  {
    EXPECT_EQ(rig.plug.mBandMute[b], rig.plug.GetParam(kLFMute + b)->Int()) << b;
    EXPECT_EQ(rig.plug.mBandSolo[b], rig.plug.GetParam(kLFSolo + b)->Int()) << b;
  }
  EXPECT_EQ(rig.plug.mBandSolo[kBandLMF], 1);
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(ShiftClick, ClearOtherBandSwitchesNeedsTheLayoutsControls)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.plug.GetParam(kLFMute)->Set(1.0);
  rig.plug.mControlsBuilt = false;
  rig.plug.ClearOtherBandSwitches(kHFSolo);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 1.0);
}
