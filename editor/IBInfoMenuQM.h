#pragma once

#include "kit/IControl.h"
#include "kit/IPopupMenu.h"
#include "kit/WDLPtrList.h"
#include "kit/WDLString.h"

#include <array>
#include <vector>

namespace iplug
{
class IParam;
class IPlugAPIBase;
} // namespace iplug

// The plug-in menu button: a two-frame bitmap (frame 2 while the mouse is over it) that opens the
// plug-in menu on any click. The menu is rebuilt at every click from the current parameter values:
// about, manual, changelog, update check, data folder, tooltips, GUI-scale commands, one submenu
// per chosen parameter and per extra (non-host) parameter, and the command items given at
// construction. A tag or parameter of -1 hides its item. A choice opens a file, folder or web page,
// sets a parameter as a user edit (the host is told and the plug-in's handler runs with kSourceUI),
// or sends a command tag to the handler.
//
// The submenus belong to the menu's items; the lookup lists below always point into the menu built
// last. The extra parameters are the plug-in's, never deleted here.
//
// Main thread only.
class IBInfoMenuQM : public iplug::IControl, public iplug::IBitmapBase
{
public:
  // The fixed items whose place in the menu the rebuild records.
  enum EFixedItem
  {
    kItemAbout = 0,
    kItemUpdateCheck,
    kItemManual,
    kItemChangelog,
    kItemDataFolder,
    kItemTooltips,
    kItemAutoUpdate,
    kItemResetSize,
    kItemResetScale,
    kItemMinScale,
    kNumFixedItems
  };

  // The button is one frame of bitmap at (x, y). dataFolder is copied (nothing for null), as is
  // changelogURL (empty for null). commandTexts[k] is the text of command item k (not owned: the
  // caller's texts must outlive the button). extraParams are shown as submenus; extra parameter i
  // answers command tag extraParamBaseTag + i.
  IBInfoMenuQM(iplug::IPlugAPIBase* plug, int x, int y, const iplug::IBitmap& bitmap, int aboutTag,
               int updateCheckTag, const WDL_String* dataFolder, const char* changelogURL,
               int tooltipsParamIdx, int autoUpdateParamIdx, int guiScaleParamIdx, int resetSizeTag,
               int resetScaleTag, int minScaleTag, std::vector<int> submenuParams,
               std::vector<int> commandTags, std::vector<const char*> commandTexts,
               WDL_PtrList<iplug::IParam> extraParams, int extraParamBaseTag);

  // Redraws the button, then rebuilds and opens the menu; the modifiers are not looked at.
  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  // The choice in selectedMenu (its chosen item index set), or null when the menu was dismissed.
  void OnPopupMenuSelection(iplug::IPopupMenu* selectedMenu, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;

  // Rebuilds mMenu and the lookup lists, then opens it below the button.
  void ShowMenu();
  // A plug-in parameter set to value as a user edit: nothing when it already holds exactly that
  // value; else stored, shown on its controls, and sent to the plug-in (host told, handler run).
  void SetParameter(int paramIdx, double value);
  // The same for an enumerated parameter: nothing when its value truncated to an integer is index.
  void SetParameterToIndex(int paramIdx, int index);

  // Item texts.
  static constexpr const char* kTitleText = ">> Plugin menu <<";
  static constexpr const char* kAboutText = "About ...";
  static constexpr const char* kManualText = "Open manual ...";
  static constexpr const char* kChangelogText = "Changelog ...";
  static constexpr const char* kUpdateCheckText = "Check for update ...";
  static constexpr const char* kAutoUpdateText = "Check for updates automatically";
  static constexpr const char* kDataFolderText = "Open data folder ...";
  static constexpr const char* kTooltipsText = "Tooltips";
  static constexpr const char* kResetSizeText = "Reset GUI size";
  static constexpr const char* kResetScaleText = "Reset GUI scale";
  static constexpr const char* kMinScaleText = "Set min GUI scale";
  // Where the manual is, filled with the product name twice and kManualSuffix.
  static constexpr const char* kManualPathFormat = "/usr/share/doc/%s/%s%s";
  static constexpr const char* kManualSuffix = " manual.pdf";

  WDL_String mChangelogURL;
  WDL_String mDataFolder;
  iplug::IPlugAPIBase* mPlug;
  iplug::IPopupMenu mMenu;
  iplug::IPopupMenu* mGUIScaleSubmenu = nullptr;
  int mAboutTag;
  int mUpdateCheckTag;
  int mTooltipsParamIdx;
  int mAutoUpdateParamIdx;
  int mGUIScaleParamIdx;
  int mResetSizeTag;
  int mResetScaleTag;
  int mMinScaleTag;
  std::vector<int> mSubmenuParams;
  // Index of each fixed item in the menu built last; -1 for an item never added.
  std::array<int, kNumFixedItems> mItemPos;
  std::vector<iplug::IPopupMenu*> mParamSubmenus;
  std::vector<int> mParamSubmenuParams;
  std::vector<int> mCommandTags;
  std::vector<const char*> mCommandTexts;
  std::vector<int> mCommandItemIdx;
  WDL_PtrList<iplug::IParam> mExtraParams;
  int mExtraParamBaseTag;
  std::vector<iplug::IPopupMenu*> mExtraSubmenus;
  std::vector<int> mExtraSubmenuTags;

private:
  void AddItemAt(EFixedItem item, const char* text, bool checked = false);
  // A submenu of param's display texts for the values 0..N-1, the current one checked when
  // checkCurrent; appended as an item named after the parameter.
  iplug::IPopupMenu* AddValueSubmenu(const iplug::IParam& param, bool checkCurrent);
  bool ParamIsOn(int paramIdx) const;
  void SendCommand(int tag);
  void Open(const char* pathOrAddress);
};
