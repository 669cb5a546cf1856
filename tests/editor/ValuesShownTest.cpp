// The parameters' values as the editor's controls show them (the rig's test layout): every value
// when it opens, a corrected crossover on every control of its parameter, and a pushed value
// passing over the control that holds the mouse.

#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

TEST(ValuesShown, OpeningShowsEveryCurrentValue)
{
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
  EXPECT_EQ(volume[0]->GetValue(), 0.625);
  plug.CloseEditor();
  EXPECT_FALSE(plug.mUIOpen);
}

TEST(ValuesShown, ACorrectedCrossoverIsShownOnItsControl)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.plug.SendParameterValueFromUI(kXOver2Freq, rig.Normalized(kXOver2Freq, 150.0), true);
  EXPECT_EQ(rig.Shown(kXOver2Freq, 0), rig.Normalized(kXOver2Freq, 201.0));
  EXPECT_EQ(rig.Shown(kXOver2Freq, 1), rig.Normalized(kXOver2Freq, 201.0));
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kXOver2Freq, kXOver2Freq}))
      << "the UI change, then the write-back";
}

TEST(ValuesShown, TheCorrectedCrossoverShowsOnEveryControlOfItsParameter)
{
  EditorRig rig(EditorRig::TestLayout());
  // Typed into the first box's text entry (right-click prompt): 150 becomes 201.
  IControl* box = rig.Control(kXOver2Freq, 0);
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

TEST(ValuesShown, PushedValuesPassOverTheControlHoldingTheMouse)
{
  EditorRig rig(EditorRig::TestLayout());
  const IRECT r = SwitchRect(kLFMute);
  rig.ui->OnMouseDown(r.MW(), r.MH(), IMouseMod(true, false)); // switches it on and holds it
  EXPECT_EQ(rig.Shown(kLFMute), 1.0);
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 0.0);
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0);
  EXPECT_EQ(rig.Shown(kLFMute), 1.0) << "held";
  rig.ui->OnMouseUp(r.MW(), r.MH(), IMouseMod(true, false));
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 1.0);
  rig.plug.SetParamValueFromPlugin(kLFMute, false, 0.0);
  EXPECT_EQ(rig.Shown(kLFMute), 0.0);
}
