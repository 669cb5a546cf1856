/*
 * Tests how the plug-in's make and layout functions build the editor context and what the layout
 * leaves on it. Opening goes through the plug-in's own functions, which record each context they
 * make and lay out in mMade and mLaidOut, so tests can check how often each ran and on which
 * context. Further tests cover the scale the context takes at opening, the options, overlays and
 * menu button the layout sets, the first controls in the list, the corner resizer, and keyboard
 * shortcuts. A second run of the layout on a context that already has controls is checked to
 * change nothing.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

using namespace iplug;

// The plug-in's two editor functions as the kit calls them, and what the layout leaves on a new
// context.

TEST(EditorCreation, TheConstructorInstallsBothFunctions)
{
  // A freshly built plug-in with no rig, so the functions that run are the ones its constructor
  // installed.
  EditorTALVO plug;
  iplug::IGraphics* ui = plug.OpenEditor();
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(plug.mMade.size(), 1u);
  // The layout ran once, on the context that was just made.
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
    EditorTALVO plug;
    plug.GetParam(kGUIScale)->Set(scale);
    // The reset copies the GUI Scale parameter into mGUIScale, which opening reads.
    plug.OnParamReset(kSourcePresetRecall);
    ASSERT_EQ(plug.mGUIScale.load(), scale);
    iplug::IGraphics* ui = plug.OpenEditor();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetDrawScale(), static_cast<float>(scale));
    EXPECT_EQ(ui->Width(), 548);
    EXPECT_EQ(ui->Height(), 520);
    // The window is the 548 by 520 editor times the scale, rounded up: 822 by 780 at 1.5, 274 by
    // 260 at 0.5 and 1644 by 1560 at 3.0.
    EXPECT_EQ(ui->WindowWidth(), static_cast<int>(std::ceil(548 * scale)));
    EXPECT_EQ(ui->WindowHeight(), static_cast<int>(std::ceil(520 * scale)));
    plug.CloseEditor();
  }
}

TEST(EditorCreation, OpenCloseOpenMakesAndLaysOutTwoContexts)
{
  EditorRig rig;
  ASSERT_NE(rig.ui, nullptr);
  const int controls = rig.ui->NControls();
  // Picks 200% under Fixed GUI Scale in the first editor, which is expected to carry over to the
  // next context.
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
  EditorTALVO plug;
  // Calls the make function directly, outside OpenEditor; no editor owns the context, so the
  // unique_ptr deletes it.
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
  // The plug-in's recording make function did not run, so mMade stays empty.
  EXPECT_TRUE(plug.mMade.empty()) << "not the kit's way: the plug-in's function was not run";
}

TEST(EditorCreation, OpenAndCloseBuildANewContextEachTime)
{
  EditorRig rig(EditorRig::TestLayout().Closed());
  EditorTALVO& plug = rig.plug;
  std::vector<std::string> steps;
  std::vector<IGraphics*> made;
  plug.SetMakeGraphicsFunc(
      [&]
      {
        steps.push_back("make");
        // Takes the scale from mGUIScale when the editor opens; the 1.5 set before the second open
        // becomes that context's draw scale.
        auto* ui = new IGraphicsLinux(plug, kEditorWidth, kEditorHeight, 60,
                                      static_cast<float>(plug.mGUIScale.load()));
        ui->SetResourcePath(rig.res.Folder().c_str());
        made.push_back(ui);
        return ui;
      });
  plug.SetLayoutFunc(
      [&](IGraphics* ui)
      {
        // Records whether GetUI already returns the context being laid out and whether mUIOpen is
        // set yet.
        steps.push_back(std::string("layout ") + (plug.GetUI() == ui ? "on the open context" : "elsewhere") +
                        (plug.mUIOpen ? " after open" : " before open"));
        LayoutTestEditor(plug, ui);
      });
  plug.GetParam(kOutputVolume)->Set(6.0);
  IGraphics* first = plug.OpenEditor();
  EXPECT_TRUE(plug.mUIOpen);
  // Opening while an editor is open returns the existing context.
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

TEST(EditorLayout, ASecondLayoutOnTheSameContextChangesNothing)
{
  EditorRig rig;
  const int controls = rig.ui->NControls();
  iplug::IPopupMenuControl* popup = rig.ui->GetPopupMenuControl();
  iplug::ITextEntryControl* entry = rig.ui->GetTextEntryControl();
  iplug::ICornerResizerControl* resizer = rig.ui->GetCornerResizer();
  const iplug::IControl* last = rig.ui->GetControl(controls - 1);
  // Clears the flag so the check below can show whether the layout writes it again.
  rig.plug.mControlsBuilt = false;
  // The context already has controls, so this layout adds nothing, replaces no overlay and leaves
  // mControlsBuilt false.
  rig.plug.LayoutPlugControls(rig.ui);
  EXPECT_EQ(rig.ui->NControls(), controls);
  EXPECT_EQ(rig.ui->GetControl(controls - 1), last);
  EXPECT_EQ(rig.ui->GetCornerResizer(), resizer);
  EXPECT_EQ(rig.ui->GetPopupMenuControl(), popup);
  EXPECT_EQ(rig.ui->GetTextEntryControl(), entry);
  EXPECT_FALSE(rig.plug.mControlsBuilt) << "not written again";
}

TEST(EditorLayout, TheContextsOptionsOverlaysAndMenuButton)
{
  EditorRig rig;
  // The allowed draw scale runs from 0.5 to 3.0, the GUI Scale parameter's range.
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
  // Opaque black, since IColor takes alpha first.
  EXPECT_EQ(style.mFGColor, iplug::IColor(255, 0, 0, 0));
  EXPECT_EQ(style.mAlign, iplug::kAlignCenter);
  EXPECT_EQ(style.mVAlign, iplug::kVAlignTop);
  // The popup menu has no fixed bounds.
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
  // The menu button's bitmap has two frames.
  EXPECT_EQ(rig.menu->GetBitmap().N(), 2);
  EXPECT_STREQ(rig.menu->mDataFolder.Get(), rig.plug.mDataFolder.Get());
  EXPECT_STREQ(rig.menu->mChangelogURL.Get(), "https://quillmarsh.example/products/TALVO#Changelog");
  EXPECT_EQ(rig.menu->mExtraParams.Get(0), rig.plug.mExtraParams.Get(0)) << "the plug-in's own parameter";
  EXPECT_EQ(rig.menu->mExtraParamBaseTag, 44);
}

TEST(EditorLayout, TheToolTipsFollowTheParameterRightAfterTheLayout)
{
  EditorTALVO plug;
  plug.GetParam(kToggleTooltips)->Set(0.0);
  plug.OnParamReset(kSourceReset);
  iplug::IGraphics* ui = plug.OpenEditor();
  ASSERT_NE(ui, nullptr);
  EXPECT_FALSE(ui->TooltipsEnabled());
  plug.CloseEditor();
}

TEST(EditorLayout, TheFirstControlsOfTheList)
{
  EditorRig rig;
  ASSERT_GE(rig.ui->NControls(), 7);
  struct Case
  {
    int idx;
    int param;
    const char* tooltip;
  };
  // The first four controls are hidden parameter controls with empty rectangles and no tag or
  // tooltip; they carry settings that have no visible control.
  const Case hidden[] = {{0, kGUIScale, ""},
                         {1, kToggleTooltips, ""},
                         {2, kEnableKeyboardControl, ""},
                         {3, kOnlineUpdateCheck, ""}};
  for (const Case& c : hidden)
  {
    SCOPED_TRACE(c.idx);
    const iplug::IControl* control = rig.ui->GetControl(c.idx);
    EXPECT_NE(dynamic_cast<const IVParameterControlHiddenQM*>(control), nullptr);
    EXPECT_TRUE(control->GetRECT().Empty());
    EXPECT_EQ(control->GetParamIdx(), c.param);
    EXPECT_EQ(control->GetTag(), iplug::kNoTag);
    EXPECT_STREQ(control->GetTooltip(), c.tooltip);
  }
  // Index 4 is the full-size background bitmap, index 5 the menu button and index 6 the update
  // button.
  const auto* background = dynamic_cast<const IBBitmapControlQM*>(rig.ui->GetControl(4));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->GetRECT(), iplug::IRECT(0, 0, 548, 520));
  EXPECT_STREQ(background->GetTooltip(), "");
  EXPECT_EQ(rig.ui->GetControl(5), rig.menu);
  const auto* update = dynamic_cast<const IBUpdateControlQM*>(rig.ui->GetControl(6));
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->GetRECT().L, 65.0f);
  EXPECT_EQ(update->GetRECT().T, 95.0f);
  EXPECT_EQ(update->mCommandTag, kCmdCheckForUpdate);
  EXPECT_STREQ(update->GetTooltip(), "Click to check for updates") << "its own, not the layout's";
  // The menu button's tag is the only tag below the band switches'.
  for (int tag = 0; tag < 5; ++tag)
    EXPECT_EQ(rig.ui->GetControlWithTag(tag) != nullptr, tag == kCtrlTagInfoMenu) << tag;
}

TEST(EditorLayout, TheCornerResizerOnlyRescales)
{
  EditorRig rig;
  const auto* resizer = dynamic_cast<const IBCornerResizerControlQM*>(rig.ui->GetCornerResizer());
  ASSERT_NE(resizer, nullptr);
  // The editor resizes by scaling; the size tags are -1, so only the scale done and scale reset
  // commands are sent.
  EXPECT_EQ(rig.ui->mResizeMode, iplug::kResizeScale);
  EXPECT_EQ(resizer->mSizeDoneTag, -1);
  EXPECT_EQ(resizer->mSizeResetTag, -1);
  EXPECT_EQ(resizer->mScaleDoneTag, kCmdGUIRescaled);
  EXPECT_EQ(resizer->mScaleResetTag, kCmdResetGUIScale);
  EXPECT_EQ(resizer->mDrawOffsetX, 0.0f);
  EXPECT_EQ(resizer->mDrawOffsetY, 0.0f);
  EXPECT_EQ(resizer->GetBitmap().N(), 2);

  // A drag on it rescales the editor, and the plug-in takes the new scale.
  const iplug::IRECT r = resizer->GetRECT();
  rig.Clear();
  rig.ui->OnMouseDown(r.MW(), r.MH(), iplug::IMouseMod(true, false));
  // Dragging from the handle's centre to 1.5 times its coordinates makes a scale of 1.5 at scale
  // 1.
  rig.ui->OnMouseDrag(r.MW() * 1.5f, r.MH() * 1.5f, r.MW() * 0.5f, r.MH() * 0.5f,
                      iplug::IMouseMod(true, false));
  rig.ui->OnMouseUp(r.MW() * 1.5f, r.MH() * 1.5f, iplug::IMouseMod(true, false));
  EXPECT_NEAR(rig.ui->GetDrawScale(), 1.5f, 1e-5f);
  EXPECT_NEAR(rig.plug.mGUIScale.load(), 1.5, 1e-5);
  EXPECT_NEAR(rig.plug.GetParam(kGUIScale)->Value(), 1.5, 1e-5);
  // The host's last parameter report is kGUIScale.
  EXPECT_FALSE(rig.host.Params().empty());
  EXPECT_EQ(rig.host.Params().back().idx, kGUIScale);
}

TEST(EditorLayout, KeysReachTheShortcutsWhileKeyboardControlIsOn)
{
  EditorRig rig;
  // 'q' is the LF mute shortcut; it does nothing while keyboard control is off.
  rig.ui->OnKeyDown(300, 300, iplug::IKeyPress("q", 'Q'));
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 0.0) << "keyboard control is off";
  rig.ClickMenuButton();
  rig.Choose("Enable Keyboard Control");
  rig.Choose("On");
  rig.Clear();
  EXPECT_TRUE(rig.ui->OnKeyDown(300, 300, iplug::IKeyPress("q", 'Q')));
  EXPECT_EQ(rig.plug.GetParam(kLFMute)->Value(), 1.0);
  // The shortcut runs the handler for LF mute only.
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kLFMute}));
  EXPECT_TRUE(rig.host.Params().empty()) << "shortcuts do not tell the host";
}
