// The editor's commands as the handler runs them with an editor open (the rig's test layout):
// about and update check, the rescale command after a corner drag or at another scale, and save
// to default.

#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace iplug;

namespace
{
using PE = IGraphicsLinux::PlatformEvent;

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

TEST(UICommands, RunWithAnEditor)
{
  EditorRig rig(EditorRig::TestLayout().Scale(1.75f));
  rig.plug.OnParamChange(kCmdAbout, kSourceUI, -1);
  rig.plug.OnParamChange(kCmdCheckForUpdate, kSourceUI, -1);
  EXPECT_TRUE(rig.plug.mAboutRequested);
  EXPECT_TRUE(rig.plug.mUpdateCheckRequested);

  rig.plug.OnParamChange(kCmdGUIRescaled, kSourceUI, -1);
  EXPECT_EQ(rig.plug.mGUIScale, 1.75);
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 1.75);
  EXPECT_EQ(rig.Shown(kGUIScale), rig.Normalized(kGUIScale, 1.75));
  EXPECT_FALSE(rig.plug.mGUIResizePending) << "the editor already has this scale";
}

TEST(UICommands, TheRescaleCommandReadsTheScaleAfterACornerDrag)
{
  EditorRig rig(EditorRig::TestLayout());
  rig.host.Clear();
  const unsigned b1 = IGraphicsLinux::kButton1Mask;
  // Press in the corner handle, drag outward by a quarter, release (window pixels).
  rig.ui->HandlePlatformEvent(Event(PE::kButtonPress, 536, 512, 0, 1000));
  EXPECT_TRUE(rig.ui->mDragResizing);
  rig.ui->HandlePlatformEvent(Event(PE::kMotion, 670, 640, b1, 1050));
  EXPECT_FLOAT_EQ(rig.ui->GetDrawScale(), 1.25f);
  EXPECT_EQ(rig.plug.mGUIScale.load(), static_cast<double>(rig.ui->GetDrawScale()));
  rig.ui->HandlePlatformEvent(Event(PE::kButtonRelease, 670, 640, b1, 1100));
  EXPECT_FALSE(rig.ui->mDragResizing);
  auto* resizer = static_cast<TestResizer*>(rig.ui->GetCornerResizer());
  EXPECT_EQ(resizer->mRescales, 2) << "the drag step and its end";
  EXPECT_EQ(rig.plug.mGUIScale.load(), 1.25);
  EXPECT_DOUBLE_EQ(rig.plug.GetParam(kGUIScale)->Value(), 1.25);
  EXPECT_FALSE(rig.plug.mGUIResizePending) << "the editor already has the scale";
  EXPECT_EQ(rig.host.ParamIndices(), std::vector<int>{kGUIScale}) << "told once: the end sees no change";
  // A resize that is not a drag (the idle handler's) sends it too, with the scale clamped first.
  rig.ui->Resize(kEditorWidth, kEditorHeight, 0.1f);
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);
  EXPECT_EQ(rig.plug.mGUIScale.load(), 0.5);
}

TEST(UICommands, SaveToDefaultWritesTheDefaultPresetOnlyWithAnEditor)
{
  talvo_test::ScopedDataHome home;
  const std::string path = home.AUFolder() + "/default.qps";
  {
    CountingTALVO plug;
    plug.OnParamChange(kCmdSaveToDefault, kSourceUI, -1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no editor: only the latency tail";
  }
  EditorRig rig(EditorRig::TestLayout());
  rig.plug.SendParameterValueFromUI(kOutputVolume, 0.625, true); // 6 dB
  rig.host.Clear();
  rig.plug.OnParamChange(kCmdSaveToDefault, kSourceUI, -1);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Param name=\"Output Volume\" val=\"6.000000\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<Preset name=\"Init\">"), std::string::npos);
  EXPECT_TRUE(rig.host.Params().empty()) << "the parameters are not touched";
}
