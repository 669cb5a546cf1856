/*
 * Tests the plug-in menu button, whose every click rebuilds its popup from the current parameter
 * values. Choosing an item sends a tag through the plug-in's handler, toggles or sets a parameter
 * and tells the host, or opens a file or page. The layout's own button is reached through
 * rig.menu, ClickMenuButton and Choose; AttachMenu adds a second button with chosen constructor
 * arguments to see which optional items appear. The checks read both the built menu and the lists
 * the button keeps to map a choice back to its action.
 */
#include "tests/support/EditorRig.h"
#include "tests/support/MenuBorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The plug-in menu button on the plug-in's own editor: the menu it builds at each click, what each
// item does, and the variants its constructor arguments give.

namespace
{
using iplug::IPopupMenu;

// The item flags the expected rows are compared with; a separator row has empty text and kSep.
constexpr int kSep = IPopupMenu::Item::kSeparator;
constexpr int kCheck = IPopupMenu::Item::kChecked;

struct Entry
{
  const char* text;
  int flags;
};

// The layout's menu, with "Tooltips" on and everything else at its default.
const Entry kLayoutMenu[] = {
    {">> Plugin menu <<", 0},
    {"", kSep},
    {"About ...", 0},
    {"", kSep},
    {"Open manual ...", 0},
    {"Changelog ...", 0},
    {"Check for update ...", 0},
    {"", kSep},
    {"Open data folder ...", 0},
    {"", kSep},
    {"Tooltips", kCheck},
    {"", kSep},
    {"Reset GUI scale", 0},
    {"Set min GUI scale", 0},
    {"", kSep},
    {"Enable Keyboard Control", 0},
    {"", kSep},
    {"Fixed GUI Scale", 0},
    {"", kSep},
    {"Save to default", 0},
};

// Lists a menu's item texts in order, for whole-menu comparisons.
std::vector<std::string> Texts(const IPopupMenu& m)
{
  std::vector<std::string> texts;
  for (int i = 0; i < m.NItems(); ++i)
    texts.push_back(m.GetItem(i)->GetText());
  return texts;
}

// The same walk for the check marks.
std::vector<bool> Checks(const IPopupMenu& m)
{
  std::vector<bool> checks;
  for (int i = 0; i < m.NItems(); ++i)
    checks.push_back(m.GetItem(i)->GetChecked());
  return checks;
}

// A second menu button on the rig's editor with its own arguments (no tag).
struct MenuArgs
{
  // The defaults match the layout's button. A -1 tag or parameter leaves its optional item out,
  // except aboutTag, which keeps the item but sends nothing.
  int updateCheckTag = kCmdCheckForUpdate;
  const char* dataFolder = "/some/data/TALVO";
  int autoUpdateParam = -1;
  int guiScaleParam = -1;
  int resetSizeTag = -1;
  int resetScaleTag = kCmdResetGUIScale;
  int minScaleTag = kCmdSetMinGUIScale;
  int aboutTag = kCmdAbout;
  // Parameters that each get a submenu of their values.
  std::vector<int> submenus = {kEnableKeyboardControl};
};

// Builds the button at (300, 300) with the menu bitmap. It passes the plug-in's first extra
// parameter as the one extra submenu, sent under kCmdFixedGUIScaleBase, and one command item, Save
// to default, sent as kCmdSaveToDefault. Tooltips are always tied to kToggleTooltips.
IBInfoMenuQM* AttachMenu(EditorRig& rig, const MenuArgs& a)
{
  WDL_String folder(a.dataFolder);
  WDL_PtrList<iplug::IParam> extra;
  extra.Add(rig.plug.mExtraParams.Get(0));
  auto* m =
      new IBInfoMenuQM(&rig.plug, 300, 300, rig.ui->LoadBitmap("pluginmenu.png", 2), a.aboutTag,
                       a.updateCheckTag, &folder, "https://changes.example/log", kToggleTooltips,
                       a.autoUpdateParam, a.guiScaleParam, a.resetSizeTag, a.resetScaleTag, a.minScaleTag,
                       a.submenus, {kCmdSaveToDefault}, {"Save to default"}, extra, kCmdFixedGUIScaleBase);
  return static_cast<IBInfoMenuQM*>(rig.ui->AttachControl(m));
}

void ClickOn(EditorRig& rig, const iplug::IControl& c)
{
  // A left click at the control's centre, pressed and released.
  rig.ui->OnMouseDown(c.GetRECT().MW(), c.GetRECT().MH(), iplug::IMouseMod(true, false));
  rig.ui->OnMouseUp(c.GetRECT().MW(), c.GetRECT().MH(), iplug::IMouseMod(true, false));
}
} // namespace

TEST(InfoMenu, TheLayoutsButtonOpensTheTwentyEntriesWithTheirSubmenus)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr);
  rig.ClickMenuButton();
  ASSERT_TRUE(rig.MenuShown());
  const IPopupMenu& m = rig.menu->mMenu;
  ASSERT_EQ(m.NItems(), 20);
  for (int i = 0; i < m.NItems(); ++i)
  {
    SCOPED_TRACE(i);
    const IPopupMenu::Item* item = m.GetItem(i);
    EXPECT_STREQ(item->GetText(), kLayoutMenu[i].text);
    EXPECT_EQ(item->GetFlags(), kLayoutMenu[i].flags);
    EXPECT_EQ(item->GetTag(), -1);
    // Only Enable Keyboard Control (15) and Fixed GUI Scale (17) open submenus. No item carries a
    // tag of its own; the button's position lists checked below tie items to actions.
    EXPECT_EQ(item->GetSubmenu() != nullptr, i == 15 || i == 17);
  }
  const IPopupMenu* keyboard = m.GetItem(15)->GetSubmenu();
  EXPECT_EQ(Texts(*keyboard), (std::vector<std::string>{"Off", "On"}));
  // The keyboard control parameter starts off, so Off is the checked entry.
  EXPECT_EQ(Checks(*keyboard), (std::vector<bool>{true, false}));
  const IPopupMenu* fixed = m.GetItem(17)->GetSubmenu();
  EXPECT_EQ(Texts(*fixed), (std::vector<std::string>{"50%", "75%", "100%", "125%", "150%", "175%", "200%",
                                                     "225%", "250%", "275%", "300%"}));
  EXPECT_EQ(Checks(*fixed), std::vector<bool>(11, false))
      << "the extra parameter's entries never show a check";

  // The recorded positions and lookup lists of this menu.
  const std::array<int, IBInfoMenuQM::kNumFixedItems> positions = {2, 6, 4, 5, 8, 10, -1, -1, 12, 13};
  EXPECT_EQ(rig.menu->mItemPos, positions);
  EXPECT_EQ(rig.menu->mParamSubmenus, (std::vector<IPopupMenu*>{m.GetItem(15)->GetSubmenu()}));
  EXPECT_EQ(rig.menu->mParamSubmenuParams, (std::vector<int>{kEnableKeyboardControl}));
  EXPECT_EQ(rig.menu->mExtraSubmenus, (std::vector<IPopupMenu*>{m.GetItem(17)->GetSubmenu()}));
  EXPECT_EQ(rig.menu->mExtraSubmenuTags, (std::vector<int>{kCmdFixedGUIScaleBase}));
  // Index 19 is Save to default; mGUIScaleSubmenu is null because this menu has no GUI scale
  // submenu.
  EXPECT_EQ(rig.menu->mCommandItemIdx, (std::vector<int>{19}));
  EXPECT_EQ(rig.menu->mGUIScaleSubmenu, nullptr);
  EXPECT_EQ(rig.ui->GetControlWithTag(kCtrlTagInfoMenu), rig.menu);
  EXPECT_STREQ(rig.menu->GetTooltip(), "Plugin info and options");
}

TEST(InfoMenu, TheMenuAndItsSubmenusShowTheirWholeBorderInsideTheEditorAtEveryScale)
{
  // The menu (about 410 high) fits neither below its button nor above it: it moves up as far as
  // it takes to fit, and each submenu opens right of its item, moved up where it must.
  for (double scale : {0.5, 0.75, 1.0, 1.5, 2.0, 3.0})
    for (const char* submenu : {"Fixed GUI Scale", "Enable Keyboard Control"})
    {
      SCOPED_TRACE(std::string(submenu) + " at scale " + std::to_string(scale));
      EditorRig rig;
      rig.Close();
      rig.plug.GetParam(kGUIScale)->Set(scale);
      // A preset-recall reset while the editor is closed makes the next opening use this scale.
      rig.plug.OnParamReset(iplug::kSourcePresetRecall);
      rig.Open();
      ASSERT_EQ(rig.ui->GetDrawScale(), static_cast<float>(scale));
      rig.ClickMenuButton();
      ASSERT_TRUE(rig.Choose(submenu));
      ASSERT_EQ(rig.Popup()->NPanels(), 2);
      rig.ui->Draw();
      const iplug::IRECT root = rig.Popup()->GetPanelBounds(0);
      const iplug::IRECT child = rig.Popup()->GetPanelBounds(1);
      EXPECT_EQ(talvo_test::BorderFault(*rig.ui, root), "") << "the menu";
      EXPECT_EQ(talvo_test::BorderFault(*rig.ui, child), "") << "the submenu";
      EXPECT_GT(root.H(), 400.0f) << "all twenty entries";
      // The menu's top lies above the button's bottom edge, so it has moved up rather than opening
      // below.
      EXPECT_LT(root.T, rig.menu->GetRECT().B);
      // The tolerance 1/scale shrinks as the scale grows: 2 units at 0.5, 0.5 at 2.0.
      EXPECT_NEAR(child.L, root.R, 1.0f / scale) << "beside its parent on the right";
      EXPECT_EQ(Texts(rig.menu->mMenu).size(), 20u);
    }
}

TEST(InfoMenu, CheckMarksShowTheValuesAtTheMomentOfTheClick)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  rig.ClickMenuButton();
  // The first click builds the menu with the old values; then the menu is closed.
  rig.Popup()->Dismiss();
  // Changed while the menu was closed: the next click builds from the new values.
  rig.plug.GetParam(kToggleTooltips)->Set(0.0);
  rig.plug.GetParam(kEnableKeyboardControl)->Set(1.0);
  // Index 6 is the 200% entry of the fixed-scale list, yet none of its entries shows a check.
  rig.plug.mExtraParams.Get(0)->Set(6.0);
  rig.ClickMenuButton();
  const IPopupMenu& m = rig.menu->mMenu;
  EXPECT_FALSE(m.GetItem(10)->GetChecked());
  EXPECT_EQ(Checks(*m.GetItem(15)->GetSubmenu()), (std::vector<bool>{false, true}));
  EXPECT_EQ(Checks(*m.GetItem(17)->GetSubmenu()), std::vector<bool>(11, false));
}

TEST(InfoMenu, OpeningItManyTimesKeepsTheSameEntriesAndLists)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  for (int i = 0; i < 50; ++i)
  {
    // Fifty build-and-dismiss rounds: the lists must be rebuilt rather than appended to, and must
    // point into the newest menu.
    rig.ClickMenuButton();
    rig.Popup()->Dismiss();
  }
  rig.ClickMenuButton();
  EXPECT_EQ(rig.menu->mMenu.NItems(), 20);
  EXPECT_EQ(rig.menu->mParamSubmenus.size(), 1u);
  EXPECT_EQ(rig.menu->mParamSubmenuParams.size(), 1u);
  EXPECT_EQ(rig.menu->mExtraSubmenus.size(), 1u);
  EXPECT_EQ(rig.menu->mExtraSubmenuTags.size(), 1u);
  EXPECT_EQ(rig.menu->mCommandItemIdx, (std::vector<int>{19}));
  EXPECT_EQ(rig.menu->mParamSubmenus[0], rig.menu->mMenu.GetItem(15)->GetSubmenu())
      << "the lists point into this menu";
}

TEST(InfoMenu, EachCommandItemSendsItsTagThroughTheHandler)
{
  struct Case
  {
    const char* item;
    int tag;
  };
  const Case cases[] = {{"About ...", kCmdAbout},
                        {"Check for update ...", kCmdCheckForUpdate},
                        {"Reset GUI scale", kCmdResetGUIScale},
                        {"Set min GUI scale", kCmdSetMinGUIScale},
                        {"Save to default", kCmdSaveToDefault}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.item);
    EditorRig rig;
    rig.ClickMenuButton();
    // Cleared after the click, so the records hold only what the choice sends.
    rig.Clear();
    ASSERT_TRUE(rig.Choose(c.item));
    // Exactly one handler call, carrying the item's tag.
    EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{c.tag}));
    EXPECT_FALSE(rig.MenuShown());
    EXPECT_TRUE(rig.plug.mOpened.empty());
  }
  // What the handler makes of them.
  EditorRig rig;
  rig.ClickMenuButton();
  rig.Choose("About ...");
  EXPECT_TRUE(rig.plug.mAboutRequested);
  rig.ClickMenuButton();
  rig.Choose("Check for update ...");
  EXPECT_TRUE(rig.plug.mUpdateCheckRequested);
  rig.ClickMenuButton();
  rig.Choose("Set min GUI scale");
  // Set min GUI scale sets 0.5 and leaves the resize pending for the idle tick.
  EXPECT_EQ(rig.plug.mGUIScale.load(), 0.5);
  EXPECT_TRUE(rig.plug.mGUIResizePending);
  rig.ClickMenuButton();
  rig.Choose("Reset GUI scale");
  EXPECT_EQ(rig.plug.mGUIScale.load(), 1.0);
  rig.ClickMenuButton();
  rig.Choose("Save to default");
  // Saving writes default.qps into the plug-in's mAUFolder.
  EXPECT_TRUE(std::filesystem::exists(std::string(rig.plug.mAUFolder.Get()) + "/default.qps"));
}

TEST(InfoMenu, TheManualChangelogAndDataFolderItemsOpenTheirPlaces)
{
  EditorRig rig;
  // The data folder must be set, or its item would open nothing.
  ASSERT_GT(rig.plug.mDataFolder.GetLength(), 0);
  for (const char* item : {"Open manual ...", "Changelog ...", "Open data folder ..."})
  {
    rig.ClickMenuButton();
    ASSERT_TRUE(rig.Choose(item)) << item;
  }
  // The places are opened in item order; none goes through the handler or reaches the host as a
  // parameter change.
  EXPECT_EQ(rig.plug.mOpened, (std::vector<std::string>{"/usr/share/doc/TALVO/TALVO manual.pdf",
                                                        "https://quillmarsh.example/products/TALVO#Changelog",
                                                        rig.plug.mDataFolder.Get()}));
  EXPECT_TRUE(rig.plug.mCalls.empty());
  EXPECT_TRUE(rig.host.Params().empty());
}

TEST(InfoMenu, TooltipsTogglesItsParameterAsAUserEdit)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  ASSERT_TRUE(rig.ui->TooltipsEnabled());
  rig.ClickMenuButton();
  rig.Clear();
  ASSERT_TRUE(rig.Choose("Tooltips"));
  // Tooltips starts on, so the choice turns it to 0; the host is told normalized 0 and the handler
  // gets the index.
  EXPECT_EQ(rig.plug.GetParam(kToggleTooltips)->Value(), 0.0);
  ASSERT_EQ(rig.host.Params().size(), 1u);
  EXPECT_EQ(rig.host.Params()[0].idx, kToggleTooltips);
  EXPECT_EQ(rig.host.Params()[0].normalized, 0.0);
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kToggleTooltips}));
  EXPECT_FALSE(rig.ui->TooltipsEnabled()) << "the handler switched the editor's tooltips off";

  rig.ClickMenuButton();
  // The rebuilt menu shows the new value unchecked.
  EXPECT_FALSE(rig.menu->mMenu.GetItem(10)->GetChecked());
  rig.Clear();
  rig.Choose("Tooltips");
  EXPECT_EQ(rig.plug.GetParam(kToggleTooltips)->Value(), 1.0);
  EXPECT_TRUE(rig.ui->TooltipsEnabled());
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kToggleTooltips}));
}

TEST(InfoMenu, TheKeyboardControlSubmenuSetsItsParameterAndItsCurrentEntrySendsNothing)
{
  EditorRig rig;
  rig.ClickMenuButton();
  ASSERT_TRUE(rig.Choose("Enable Keyboard Control"));
  EXPECT_TRUE(rig.MenuShown()) << "a submenu's item opens the submenu";
  rig.Clear();
  ASSERT_TRUE(rig.Choose("Off"));
  // Off is the checked entry while the parameter is 0; choosing it changes nothing but still
  // closes the menu.
  EXPECT_TRUE(rig.plug.mCalls.empty()) << "the checked entry sets nothing";
  EXPECT_TRUE(rig.host.Params().empty());
  EXPECT_FALSE(rig.MenuShown());

  rig.ClickMenuButton();
  rig.Choose("Enable Keyboard Control");
  rig.Clear();
  ASSERT_TRUE(rig.Choose("On"));
  EXPECT_EQ(rig.plug.GetParam(kEnableKeyboardControl)->Value(), 1.0);
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kEnableKeyboardControl}));
  ASSERT_EQ(rig.host.Params().size(), 1u);
  EXPECT_EQ(rig.host.Params()[0].idx, kEnableKeyboardControl);
  EXPECT_EQ(rig.host.Params()[0].normalized, 1.0);
}

TEST(InfoMenu, EveryFixedScaleEntrySendsTheBaseTagEvenTheCurrentOne)
{
  EditorRig rig;
  // The extra parameter starts at index 2, the 100% entry.
  ASSERT_EQ(rig.plug.mExtraParams.Get(0)->Int(), 2);
  struct Case
  {
    const char* entry;
    int index;
    double scale;
  };
  // Entries run from 50% in steps of 25%, so index i gives scale 0.5 + 0.25 i: 4 gives 1.5 and 10
  // gives 3.0. 150% is chosen twice to show that a repeat still sends the tag.
  for (const Case& c :
       {Case{"100%", 2, 1.0}, Case{"150%", 4, 1.5}, Case{"150%", 4, 1.5}, Case{"300%", 10, 3.0}})
  {
    SCOPED_TRACE(c.entry);
    rig.ClickMenuButton();
    rig.Choose("Fixed GUI Scale");
    rig.Clear();
    ASSERT_TRUE(rig.Choose(c.entry));
    EXPECT_EQ(rig.plug.mExtraParams.Get(0)->Int(), c.index);
    EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kCmdFixedGUIScaleBase}));
    EXPECT_EQ(rig.plug.mGUIScale.load(), c.scale);
    // Not a host parameter: the host hears only of the GUI scale the handler writes back.
    for (const HostRecorder::ParamChange& p : rig.host.Params())
      EXPECT_EQ(p.idx, kGUIScale);
  }
}

TEST(InfoMenu, TheTitleAndADismissalOnlyRedrawTheButton)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  for (bool dismiss : {false, true})
  {
    SCOPED_TRACE(dismiss);
    rig.ClickMenuButton();
    rig.ui->Draw();
    rig.Clear();
    if (dismiss)
      rig.Popup()->Dismiss();
    else
      ASSERT_TRUE(rig.Choose(">> Plugin menu <<"));
    EXPECT_FALSE(rig.MenuShown());
    // The title and a dismissal only mark the button for redrawing; nothing is sent, opened or
    // requested.
    EXPECT_TRUE(rig.menu->IsDirty());
    EXPECT_TRUE(rig.plug.mCalls.empty());
    EXPECT_TRUE(rig.host.Params().empty());
    EXPECT_TRUE(rig.plug.mOpened.empty());
    EXPECT_FALSE(rig.plug.mAboutRequested);
  }
}

TEST(InfoMenu, AnyButtonOpensTheMenu)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  // The right button with shift, control and alt held, and no left button.
  rig.ClickMenuButton(iplug::IMouseMod(false, true, true, true, true));
  EXPECT_TRUE(rig.MenuShown());
  EXPECT_EQ(rig.menu->mMenu.NItems(), 20);
}

TEST(InfoMenu, HiddenItemsFollowTheirArguments)
{
  struct Case
  {
    const char* what;
    MenuArgs args;
    std::vector<std::string> texts;
  };
  MenuArgs noUpdate;
  noUpdate.updateCheckTag = -1;
  MenuArgs everything;
  everything.autoUpdateParam = kOnlineUpdateCheck;
  everything.guiScaleParam = kProcessingMode; // any enumerated parameter makes the scale submenu
  everything.resetSizeTag = 40;
  MenuArgs bare;
  bare.updateCheckTag = -1;
  bare.resetScaleTag = -1;
  bare.minScaleTag = -1;
  // An empty list removes the Enable Keyboard Control submenu.
  bare.submenus = {};
  // When all the items of a group are gone, its separator goes too: in the bare menu the separator
  // after Tooltips leads straight to Fixed GUI Scale.
  const Case cases[] = {
      {"no update check",
       noUpdate,
       {">> Plugin menu <<", "", "About ...", "", "Open manual ...", "Changelog ...", "",
        "Open data folder ...", "", "Tooltips", "", "Reset GUI scale", "Set min GUI scale", "",
        "Enable Keyboard Control", "", "Fixed GUI Scale", "", "Save to default"}},
      {"every optional item",
       everything,
       {">> Plugin menu <<",
        "",
        "About ...",
        "",
        "Open manual ...",
        "Changelog ...",
        "Check for update ...",
        "Check for updates automatically",
        "",
        "Open data folder ...",
        "",
        "Tooltips",
        "",
        "Processing Mode",
        "",
        "Reset GUI size",
        "",
        "Reset GUI scale",
        "Set min GUI scale",
        "",
        "Enable Keyboard Control",
        "",
        "Fixed GUI Scale",
        "",
        "Save to default"}},
      {"no scale commands and no parameter submenus",
       bare,
       {">> Plugin menu <<", "", "About ...", "", "Open manual ...", "Changelog ...", "",
        "Open data folder ...", "", "Tooltips", "", "Fixed GUI Scale", "", "Save to default"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EditorRig rig;
    IBInfoMenuQM* m = AttachMenu(rig, c.args);
    ASSERT_NE(m, nullptr);
    ClickOn(rig, *m);
    EXPECT_EQ(Texts(m->mMenu), c.texts);
    rig.Popup()->Dismiss();
  }
}

TEST(InfoMenu, OptionalItemsActWhenShown)
{
  MenuArgs a;
  a.autoUpdateParam = kOnlineUpdateCheck;
  a.guiScaleParam = kProcessingMode;
  a.resetSizeTag = 40;
  EditorRig rig;
  IBInfoMenuQM* m = AttachMenu(rig, a);
  ClickOn(rig, *m);
  // Item 7 is Check for updates automatically in the full menu, and kOnlineUpdateCheck starts on.
  EXPECT_TRUE(m->mMenu.GetItem(7)->GetChecked()) << "Online Update Check is on by default";
  // The six entries are kProcessingMode's values, with mode 0 checked.
  EXPECT_EQ(Checks(*m->mGUIScaleSubmenu), (std::vector<bool>{true, false, false, false, false, false}));
  rig.Clear();
  rig.Choose("Check for updates automatically");
  // Choosing the checked auto-update item turns it off and tells the host.
  EXPECT_EQ(rig.plug.GetParam(kOnlineUpdateCheck)->Value(), 0.0);
  EXPECT_EQ(rig.host.ParamIndices(), (std::vector<int>{kOnlineUpdateCheck}));

  ClickOn(rig, *m);
  rig.Choose("Processing Mode");
  rig.Clear();
  rig.Choose("MultiChannel");
  // MultiChannel is the sixth entry, value 5.
  EXPECT_EQ(rig.plug.GetParam(kProcessingMode)->Value(), 5.0);
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{kProcessingMode}));

  ClickOn(rig, *m);
  rig.Clear();
  rig.Choose("Reset GUI size");
  // Reset GUI size sends its tag, 40, through the handler.
  EXPECT_EQ(rig.plug.CallIndices(), (std::vector<int>{40}));
}

TEST(InfoMenu, WithoutAnUpdateCheckTheChangelogStillOpens)
{
  MenuArgs a;
  a.updateCheckTag = -1;
  EditorRig rig;
  IBInfoMenuQM* m = AttachMenu(rig, a);
  ClickOn(rig, *m);
  // With no update tag the update item is left out and recorded as -1, while the changelog item
  // keeps its own link.
  EXPECT_EQ(m->mItemPos[IBInfoMenuQM::kItemUpdateCheck], -1);
  ASSERT_TRUE(rig.Choose("Changelog ..."));
  EXPECT_EQ(rig.plug.mOpened, (std::vector<std::string>{"https://changes.example/log"}));
}

TEST(InfoMenu, WithAnEmptyDataFolderTheManualAndFolderItemsStayButDoNothing)
{
  MenuArgs a;
  a.dataFolder = "";
  EditorRig rig;
  IBInfoMenuQM* m = AttachMenu(rig, a);
  for (const char* item : {"Open manual ...", "Open data folder ..."})
  {
    ClickOn(rig, *m);
    ASSERT_TRUE(rig.Choose(item)) << item;
  }
  // Both items still show, but with an empty folder they open nothing and call nothing.
  EXPECT_TRUE(rig.plug.mOpened.empty());
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(InfoMenu, ANegativeAboutTagShowsTheItemButSendsNothing)
{
  MenuArgs a;
  a.aboutTag = -1;
  EditorRig rig;
  IBInfoMenuQM* m = AttachMenu(rig, a);
  ClickOn(rig, *m);
  rig.Clear();
  ASSERT_TRUE(rig.Choose("About ..."));
  EXPECT_TRUE(rig.plug.mCalls.empty());
}

TEST(InfoMenu, TheButtonShowsItsSecondFrameWhileTheMouseIsOverIt)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  const iplug::IRECT r = rig.menu->GetRECT();
  EXPECT_EQ(r.L, 34.0f);
  EXPECT_EQ(r.T, 95.0f);
  // At (34, 95), the button is the size of one frame of its two-frame bitmap.
  EXPECT_EQ(r.W(), static_cast<float>(rig.menu->GetBitmap().FrameWidth()));
  EXPECT_EQ(r.H(), static_cast<float>(rig.menu->GetBitmap().FrameHeight()));
  // The whole button's pixels, in each state.
  const auto picture = [&]
  {
    // Draws the editor, then copies every pixel of the button's rectangle row by row.
    rig.ui->Draw();
    std::vector<uint32_t> px;
    for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); ++y)
      for (int x = static_cast<int>(r.L); x < static_cast<int>(r.R); ++x)
        px.push_back(rig.ui->GetPixel(x, y));
    return px;
  };
  const std::vector<uint32_t> plain = picture();
  rig.ui->OnMouseOver(r.MW(), r.MH(), iplug::IMouseMod());
  EXPECT_TRUE(rig.menu->GetMouseIsOver());
  const std::vector<uint32_t> hovered = picture();
  // Hovering must change the drawn pixels, and OnMouseOut must restore the plain picture exactly.
  EXPECT_NE(plain, hovered);
  rig.ui->OnMouseOut();
  EXPECT_EQ(picture(), plain);
}
