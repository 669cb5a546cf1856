#include "tests/editor/PlugEditorRig.h"

#include <gtest/gtest.h>

// The plug-in's two editor functions as the kit calls them, and what the layout leaves on a new
// context.

TEST(EditorCreation, TheConstructorInstallsBothFunctions)
{
  PlugEditorTALVO plug;
  iplug::IGraphics* ui = plug.OpenEditor();
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(plug.mMade.size(), 1u);
  EXPECT_EQ(plug.mLaidOut, plug.mMade);
  EXPECT_NE(dynamic_cast<iplug::IGraphicsLinux*>(ui), nullptr);
  EXPECT_STREQ(ui->GetBundleID(), "com.Quillmarsh.audiounit.TALVO");
  EXPECT_STREQ(ui->GetSharedResourcesSubPath(), "TALVO");
  EXPECT_EQ(ui->FPS(), 60);
  EXPECT_GT(ui->NControls(), 0) << "laid out";
  EXPECT_TRUE(plug.mControlsBuilt);
  plug.CloseEditor();
}

TEST(EditorCreation, TheContextTakesTheGUIScaleOfItsOpening)
{
  for (double scale : {1.5, 0.5, 3.0})
  {
    SCOPED_TRACE(scale);
    PlugEditorTALVO plug;
    plug.GetParam(kGUIScale)->Set(scale);
    plug.OnParamReset(kSourcePresetRecall);
    ASSERT_EQ(plug.mGUIScale.load(), scale);
    iplug::IGraphics* ui = plug.OpenEditor();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetDrawScale(), static_cast<float>(scale));
    EXPECT_EQ(ui->Width(), 548);
    EXPECT_EQ(ui->Height(), 520);
    EXPECT_EQ(ui->WindowWidth(), static_cast<int>(std::ceil(548 * scale)));
    EXPECT_EQ(ui->WindowHeight(), static_cast<int>(std::ceil(520 * scale)));
    plug.CloseEditor();
  }
}

TEST(EditorCreation, OpenCloseOpenMakesAndLaysOutTwoContexts)
{
  PlugEditorRig rig;
  ASSERT_NE(rig.ui, nullptr);
  const int controls = rig.ui->NControls();
  rig.ClickMenuButton();
  rig.Choose("Fixed GUI Scale");
  rig.Choose("200%");
  rig.Close();
  EXPECT_FALSE(rig.plug.mUIOpen);
  rig.Open();
  ASSERT_NE(rig.ui, nullptr);
  ASSERT_EQ(rig.plug.mMade.size(), 2u);
  ASSERT_EQ(rig.plug.mLaidOut.size(), 2u);
  EXPECT_EQ(rig.plug.mLaidOut[1], rig.plug.mMade[1]) << "each layout runs on the context just made";
  EXPECT_EQ(rig.plug.GetUI(), rig.plug.mMade[1]);
  // The layout leaves a context with controls alone, so these are the second context's own.
  EXPECT_EQ(rig.ui->NControls(), controls);
  EXPECT_NE(rig.menu, nullptr);
  EXPECT_EQ(rig.ui->GetDrawScale(), 2.0f) << "the scale chosen in the first editor";
  EXPECT_TRUE(rig.plug.mUIOpen);
}

TEST(EditorCreation, MakeGraphicsMakesAContextWithTheValuesGiven)
{
  PlugEditorTALVO plug;
  std::unique_ptr<iplug::IGraphics> ui(MakeGraphics(plug, 300, 200, 30, 2.0f));
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(dynamic_cast<iplug::IGraphicsLinux*>(ui.get()), nullptr);
  EXPECT_EQ(ui->GetDelegate(), &plug);
  EXPECT_EQ(ui->Width(), 300);
  EXPECT_EQ(ui->Height(), 200);
  EXPECT_EQ(ui->FPS(), 30);
  EXPECT_EQ(ui->GetDrawScale(), 2.0f);
  EXPECT_STREQ(ui->GetBundleID(), "com.Quillmarsh.audiounit.TALVO");
  EXPECT_STREQ(ui->GetSharedResourcesSubPath(), "TALVO");
  EXPECT_TRUE(plug.mMade.empty()) << "not the kit's way: the plug-in's function was not run";
}

TEST(EditorLayout, ASecondLayoutOnTheSameContextChangesNothing)
{
  PlugEditorRig rig;
  const int controls = rig.ui->NControls();
  iplug::IPopupMenuControl* popup = rig.ui->GetPopupMenuControl();
  iplug::ITextEntryControl* entry = rig.ui->GetTextEntryControl();
  rig.plug.mControlsBuilt = false;
  rig.plug.LayoutPlugControls(rig.ui);
  EXPECT_EQ(rig.ui->NControls(), controls);
  EXPECT_EQ(rig.ui->GetPopupMenuControl(), popup);
  EXPECT_EQ(rig.ui->GetTextEntryControl(), entry);
  EXPECT_FALSE(rig.plug.mControlsBuilt) << "not written again";
}

TEST(EditorLayout, TheContextsOptionsOverlaysAndMenuButton)
{
  PlugEditorRig rig;
  EXPECT_EQ(rig.ui->GetMinScale(), 0.5f);
  EXPECT_EQ(rig.ui->GetMaxScale(), 3.0f);
  EXPECT_FALSE(rig.ui->MultiTouchEnabled());
  EXPECT_TRUE(rig.ui->MouseOverEnabled());
  ASSERT_NE(rig.ui->GetTextEntryControl(), nullptr);
  const iplug::IPopupMenuControl* popup = rig.ui->GetPopupMenuControl();
  ASSERT_NE(popup, nullptr);
  const iplug::IText& style = popup->GetText();
  EXPECT_STREQ(style.mFont, "Roboto-Regular");
  EXPECT_EQ(style.mSize, 19.0f);
  EXPECT_EQ(style.mFGColor, iplug::IColor(255, 0, 0, 0));
  EXPECT_EQ(style.mAlign, iplug::kAlignCenter);
  EXPECT_EQ(style.mVAlign, iplug::kVAlignTop);
  EXPECT_TRUE(popup->GetMenuBounds().Empty());

  // The draw scale stays within the GUI Scale parameter's range.
  rig.ui->Resize(548, 520, 5.0f);
  EXPECT_EQ(rig.ui->GetDrawScale(), 3.0f);
  rig.ui->Resize(548, 520, 0.1f);
  EXPECT_EQ(rig.ui->GetDrawScale(), 0.5f);

  ASSERT_NE(rig.menu, nullptr);
  EXPECT_EQ(rig.menu->GetTag(), kCtrlTagInfoMenu);
  EXPECT_STREQ(rig.menu->GetTooltip(), "Plugin info and options");
  EXPECT_EQ(rig.menu->GetParamIdx(), iplug::kNoParameter);
  EXPECT_TRUE(rig.menu->GetBitmap().IsValid());
  EXPECT_EQ(rig.menu->GetBitmap().N(), 2);
  EXPECT_STREQ(rig.menu->mDataFolder.Get(), rig.plug.mDataFolder.Get());
  EXPECT_STREQ(rig.menu->mChangelogURL.Get(), "https://quillmarsh.example/products/TALVO#Changelog");
  EXPECT_EQ(rig.menu->mExtraParams.Get(0), rig.plug.mExtraParams.Get(0)) << "the plug-in's own parameter";
  EXPECT_EQ(rig.menu->mExtraParamBaseTag, 44);
}

TEST(EditorLayout, TheToolTipsFollowTheParameterRightAfterTheLayout)
{
  PlugEditorTALVO plug;
  plug.GetParam(kToggleTooltips)->Set(0.0);
  plug.OnParamReset(kSourceReset);
  iplug::IGraphics* ui = plug.OpenEditor();
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->TooltipsEnabled());
  plug.CloseEditor();
}
