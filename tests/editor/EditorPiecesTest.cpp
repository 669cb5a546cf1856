#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace iplug;

// The editor's pieces of the plug-in class: an instance created with them has the editor's layout,
// its keyboard shortcuts and its band switches' shift-click; one created without them has none of
// the three, as an instance without an editor has none.

TEST(EditorPieces, AnInstanceHasTheLayoutTheShortcutsAndTheShiftClickOnlyWithThem)
{
  struct Case
  {
    const char* name;
    bool withPieces;
  };
  for (const Case& c : {Case{"with the editor's pieces", true}, Case{"without them", false}})
  {
    SCOPED_TRACE(c.name);
    EditorRig::Setup setup = EditorRig::TestLayout().Closed();
    if (!c.withPieces)
      setup.WithoutEditorPieces();
    EditorRig rig(setup);
    EditorTALVO& plug = rig.plug;

    // The layout, on a context with the product's resources.
    {
      std::unique_ptr<IGraphics> ui(MakeGraphics(plug, kEditorWidth, kEditorHeight, kEditorFPS, 1.0f));
      ui->SetResourcePath(TALVO_RESOURCES_DIR);
      plug.LayoutPlugControls(ui.get());
      EXPECT_EQ(ui->NControls(), c.withPieces ? 41 : 0);
    }

    // The band switches of the rig's test layout carry the product's tags.
    IGraphics* ui = rig.Open();
    ASSERT_NE(ui, nullptr);
    plug.GetParam(kLFMute)->Set(1.0);
    plug.OnParamChange(kLFMute, kSourceUI, -1);
    const IRECT lmfSolo = SwitchRect(kLMFSolo);
    ui->OnMouseDown(lmfSolo.MW(), lmfSolo.MH(), IMouseMod(true, false, true));
    ui->OnMouseUp(lmfSolo.MW(), lmfSolo.MH(), IMouseMod(true, false, true));
    EXPECT_EQ(plug.GetParam(kLMFSolo)->Value(), 1.0) << "the click itself";
    EXPECT_EQ(plug.GetParam(kLFMute)->Value(), c.withPieces ? 0.0 : 1.0) << "the shift-click's clear";

    plug.GetParam(kEnableKeyboardControl)->Set(1.0);
    EXPECT_EQ(plug.HandleKeyShortcut(IKeyPress("w", 0), false), c.withPieces);
    EXPECT_EQ(plug.GetParam(kLMFMute)->Value(), c.withPieces ? 1.0 : 0.0) << "the shortcut w";
    plug.CloseEditor();
  }
}
