#include "kit/IGraphics.h"
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace iplug;

namespace
{
struct HostLog : IHostCallbacks
{
  void OnParameterChanged(int paramIdx, double) override { mParams.push_back(paramIdx); }
  std::vector<int> mParams;
};

// "Gain" -12..12 dB (step 0.5, stepped) at 0 and "Mode" (enum of 5) at 1; records the hooks.
class Plug : public IPlugAU
{
public:
  Plug() : IPlugAU(IPlugInstanceInfo(), talvo_test::KitConfig(2))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.5, "dB", IParam::kFlagStepped);
    GetParam(1)->InitEnum("Mode", 0, 5);
    SetHostCallbacks(&mHost);
  }

  void OnParamChange(int paramIdx, EParamChangeSource source, int) override
  {
    mCalls.push_back({paramIdx, source});
  }
  void OnUIOpen() override { mHooks.push_back(GetUI() ? "open with editor" : "open without editor"); }
  void OnUIClose() override { mHooks.push_back(GetUI() ? "close with editor" : "close without editor"); }

  std::vector<std::pair<int, EParamChangeSource>> mCalls;
  std::vector<std::string> mHooks;
  HostLog mHost;
};

// An editor context with two controls on "Gain" (tags 10, 11), one on "Mode" (tag 12) and one
// without parameter, side by side 10 units wide; opened the kit's way, drawn once so that nothing
// is marked dirty.
IGraphics* MakeEditor(Plug& plug, float scale = 1.0f)
{
  IGraphics* ui = new IGraphics(plug, 548, 520, 60, scale);
  ui->AttachControl(new IControl(IRECT(0, 0, 10, 10), 0), 10);
  ui->AttachControl(new IControl(IRECT(10, 0, 20, 10), 0), 11);
  ui->AttachControl(new IControl(IRECT(20, 0, 30, 10), 1), 12);
  ui->AttachControl(new IControl(IRECT(30, 0, 40, 10)));
  return ui;
}

IGraphics* OpenEditor(Plug& plug, float scale = 1.0f)
{
  plug.SetMakeGraphicsFunc([&plug, scale] { return MakeEditor(plug, scale); });
  IGraphics* ui = plug.OpenEditor();
  if (ui)
    ui->Draw();
  return ui;
}
} // namespace

TEST(EditorDelegate, NoEditorUntilOneIsOpened)
{
  Plug plug;
  EXPECT_EQ(plug.GetUI(), nullptr);
  EXPECT_TRUE(plug.IsMainThread());
  // No editor: nothing to give the value to, nothing kept.
  plug.SendParameterValueFromDelegate(0, 6.0, false);
  plug.OnTimerTick();
  EXPECT_TRUE(plug.mHooks.empty());
  plug.CloseEditor();
  EXPECT_TRUE(plug.mHooks.empty()) << "closing a closed editor does nothing";
  EXPECT_EQ(plug.OpenEditor(), nullptr) << "no make-graphics function, no editor";
  EXPECT_TRUE(plug.mHooks.empty());
}

TEST(EditorDelegate, OpenAndCloseRunTheHooksWhileTheContextExists)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug, 1.5f);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(plug.GetUI(), ui);
  EXPECT_EQ(ui->GetDelegate(), &plug);
  EXPECT_EQ(ui->GetDrawScale(), 1.5f);
  plug.CloseEditor();
  EXPECT_EQ(plug.GetUI(), nullptr);
  EXPECT_EQ(plug.mHooks, (std::vector<std::string>{"open with editor", "close with editor"}));

  // A context left open goes with the instance (the sanitiser build sees a leak otherwise).
  OpenEditor(plug);
}

TEST(EditorDelegate, ValuesGoToEveryLinkedControlInNormalisedForm)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug);
  // 6.2 dB: stepped to 6.0, normalised 0.75.
  plug.SendParameterValueFromDelegate(0, 6.2, false);
  EXPECT_EQ(ui->GetControlWithTag(10)->GetValue(), 0.75);
  EXPECT_EQ(ui->GetControlWithTag(11)->GetValue(), 0.75);
  EXPECT_TRUE(ui->GetControlWithTag(10)->IsDirty());
  EXPECT_EQ(ui->GetControlWithTag(12)->GetValue(), 0.0);
  EXPECT_FALSE(ui->GetControlWithTag(12)->IsDirty());
  // Out of range real values are clamped; normalised ones are passed as they are.
  plug.SendParameterValueFromDelegate(1, 9.0, false);
  EXPECT_EQ(ui->GetControlWithTag(12)->GetValue(), 1.0);
  plug.SendParameterValueFromDelegate(1, 0.25, true);
  EXPECT_EQ(ui->GetControlWithTag(12)->GetValue(), 0.25);
  // Nothing reaches the host or the handler from here.
  EXPECT_TRUE(plug.mHost.mParams.empty());
  EXPECT_TRUE(plug.mCalls.empty());
  plug.SendParameterValueFromDelegate(7, 1.0, true);
}

TEST(EditorDelegate, TheControlHoldingTheMouseKeepsItsValue)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug);
  IControl* dragged = ui->GetControlWithTag(10);
  dragged->SetValue(0.1);
  ui->OnMouseDown(5, 5, IMouseMod(true, false));
  EXPECT_EQ(ui->GetCapturedControl(), dragged);
  plug.SendParameterValueFromDelegate(0, 0.9, true);
  EXPECT_EQ(dragged->GetValue(), 0.1);
  EXPECT_FALSE(dragged->IsDirty());
  EXPECT_EQ(ui->GetControlWithTag(11)->GetValue(), 0.9);
  ui->OnMouseUp(5, 5, IMouseMod(true, false));
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
  plug.SendParameterValueFromDelegate(0, 0.9, true);
  EXPECT_EQ(dragged->GetValue(), 0.9);
}

TEST(EditorDelegate, ValuesSentFromAnotherThreadReachTheControlsAtTheNextTick)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug);
  std::thread host(
      [&plug]
      {
        EXPECT_FALSE(plug.IsMainThread());
        plug.GetParam(0)->Set(-6.0);
        plug.SendParameterValueFromDelegate(0, -6.0, false);
      });
  host.join();
  EXPECT_EQ(ui->GetControlWithTag(10)->GetValue(), 0.0) << "not touched from the host's thread";
  EXPECT_FALSE(ui->GetControlWithTag(10)->IsDirty());

  // The parameter moved on before the tick: the controls show its value at the tick.
  plug.GetParam(0)->Set(3.0);
  plug.OnTimerTick();
  EXPECT_EQ(ui->GetControlWithTag(10)->GetValue(), 0.625);
  EXPECT_EQ(ui->GetControlWithTag(11)->GetValue(), 0.625);
  EXPECT_EQ(ui->GetControlWithTag(12)->GetValue(), 0.0);

  // Served once.
  ui->GetControlWithTag(10)->SetValue(0.0);
  plug.OnTimerTick();
  EXPECT_EQ(ui->GetControlWithTag(10)->GetValue(), 0.0);
}

TEST(EditorDelegate, NothingIsDeferredWhileNoEditorIsOpen)
{
  Plug plug;
  std::thread host([&plug] { plug.SendParameterValueFromDelegate(0, 6.0, false); });
  host.join();
  IGraphics* ui = OpenEditor(plug);
  plug.OnTimerTick();
  EXPECT_EQ(ui->GetControlWithTag(10)->GetValue(), 0.0);
  EXPECT_FALSE(ui->GetControlWithTag(10)->IsDirty());
}

TEST(EditorDelegate, DeferredValuesAreDroppedWhenTheEditorClosesFirst)
{
  Plug plug;
  OpenEditor(plug);
  std::thread host([&plug] { plug.SendParameterValueFromDelegate(0, 6.0, false); });
  host.join();
  plug.CloseEditor();
  plug.OnTimerTick();
  // A new editor does not get the old mark either.
  IGraphics* ui = OpenEditor(plug);
  plug.OnTimerTick();
  EXPECT_FALSE(ui->GetControlWithTag(10)->IsDirty());
}

TEST(EditorControls, ADirtyControlWithActionUpdatesItsPeersAndSendsItsValue)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug);
  IControl* knob = ui->GetControlWithTag(10);
  knob->SetValue(0.25);
  knob->SetDirty(true);
  EXPECT_EQ(plug.GetParam(0)->Value(), -6.0);
  EXPECT_EQ(plug.mHost.mParams, std::vector<int>{0});
  ASSERT_EQ(plug.mCalls.size(), 1u);
  EXPECT_EQ(plug.mCalls[0], std::make_pair(0, kSourceUI));
  EXPECT_EQ(ui->GetControlWithTag(11)->GetValue(), 0.25);

  // Without the action flag it only asks for a redraw.
  knob->SetValue(0.5);
  knob->SetDirty(false);
  EXPECT_EQ(plug.GetParam(0)->Value(), -6.0);
  EXPECT_EQ(plug.mCalls.size(), 1u);
  // A control without parameter sends nothing.
  ui->GetControl(3)->SetDirty(true);
  EXPECT_EQ(plug.mCalls.size(), 1u);
}

TEST(EditorControls, LookUpByTagAndDisableByParameter)
{
  Plug plug;
  IGraphics* ui = OpenEditor(plug);
  EXPECT_EQ(ui->NControls(), 4);
  EXPECT_EQ(ui->GetControlWithTag(12)->GetParamIdx(), 1);
  EXPECT_EQ(ui->GetControlWithTag(99), nullptr);
  EXPECT_EQ(ui->GetControlWithTag(kNoTag), nullptr);

  ui->DisableControl(0, true);
  EXPECT_TRUE(ui->GetControlWithTag(10)->IsDisabled());
  EXPECT_TRUE(ui->GetControlWithTag(11)->IsDisabled());
  EXPECT_FALSE(ui->GetControlWithTag(12)->IsDisabled());
  EXPECT_FALSE(ui->GetControl(3)->IsDisabled());
  ui->DisableControl(0, false);
  EXPECT_FALSE(ui->GetControlWithTag(10)->IsDisabled());
  ui->DisableControl(kNoParameter, true);
  EXPECT_FALSE(ui->GetControl(3)->IsDisabled());

  EXPECT_TRUE(ui->TooltipsEnabled());
  ui->EnableTooltips(false);
  EXPECT_FALSE(ui->TooltipsEnabled());
}
