/*
 * A menu button that rebuilds its popup menu on every mouse-down and turns the user's choice into
 * an action. ShowMenu appends the items and records where each one landed: fixed items in
 * mItemPos, command items in mCommandItemIdx, and submenus together with their parameters or tags
 * in paired lists. OnPopupMenuSelection uses those records to map the chosen menu and item index
 * back to an action. The action sends a command tag to the editor delegate, opens a path or web
 * address through the UI, or sets a plug-in parameter through SetParameter or SetParameterToIndex.
 * ShowMenu must run before any selection is handled, because the records describe only the menu
 * built last.
 */
#include "editor/IBInfoMenuQM.h"

#include "kit/IGraphics.h"
#include "kit/IPlugAPIBase.h"
#include "kit/IPlugParameter.h"

#include <utility>

using namespace iplug;

namespace
{
// The longest path the manual and data-folder items format, terminator included.
constexpr int kMaxPathLen = 4096;

// The rectangle of one bitmap frame whose top-left corner is at (x, y); for example, x 10, y 20
// and a 24x16 frame give (10, 20, 34, 36).
IRECT FrameRect(int x, int y, const IBitmap& bitmap)
{
  const float l = static_cast<float>(x);
  const float t = static_cast<float>(y);
  return IRECT(l, t, l + static_cast<float>(bitmap.FrameWidth()),
               t + static_cast<float>(bitmap.FrameHeight()));
}
} // namespace

IBInfoMenuQM::IBInfoMenuQM(IPlugAPIBase* plug, int x, int y, const IBitmap& bitmap, int aboutTag,
                           int updateCheckTag, const WDL_String* dataFolder, const char* changelogURL,
                           int tooltipsParamIdx, int autoUpdateParamIdx, int guiScaleParamIdx,
                           int resetSizeTag, int resetScaleTag, int minScaleTag,
                           std::vector<int> submenuParams, std::vector<int> commandTags,
                           std::vector<const char*> commandTexts, WDL_PtrList<IParam> extraParams,
                           int extraParamBaseTag)
    : IControl(FrameRect(x, y, bitmap)), IBitmapBase(this, bitmap), mChangelogURL(changelogURL), mPlug(plug),
      mAboutTag(aboutTag), mUpdateCheckTag(updateCheckTag), mTooltipsParamIdx(tooltipsParamIdx),
      mAutoUpdateParamIdx(autoUpdateParamIdx), mGUIScaleParamIdx(guiScaleParamIdx),
      mResetSizeTag(resetSizeTag), mResetScaleTag(resetScaleTag), mMinScaleTag(minScaleTag),
      mSubmenuParams(std::move(submenuParams)), mCommandTags(std::move(commandTags)),
      mCommandTexts(std::move(commandTexts)), mExtraParams(std::move(extraParams)),
      mExtraParamBaseTag(extraParamBaseTag)
{
  // With no data folder, mDataFolder stays empty, and both the manual item and the data-folder
  // item then do nothing when chosen.
  if (dataFolder)
    mDataFolder.Set(dataFolder->Get());
  // The -1 marks each fixed item as not yet placed; the `is` check in OnPopupMenuSelection only
  // compares against chosen indices of 0 or more, so a -1 never matches.
  mItemPos.fill(-1);
}

void IBInfoMenuQM::OnMouseDown(float, float, const IMouseMod&)
{
  // Marks the button for redraw without triggering its action; the menu is rebuilt from current
  // parameter values on every click.
  SetDirty(false);
  ShowMenu();
}

void IBInfoMenuQM::OnMouseUp(float, float, const IMouseMod&)
{
  SetDirty(false);
}

void IBInfoMenuQM::OnMouseOver(float, float, const IMouseMod&)
{
  mMouseIsOver = true;
  SetDirty(false);
}

void IBInfoMenuQM::OnMouseOut()
{
  mMouseIsOver = false;
  SetDirty(false);
}

void IBInfoMenuQM::Draw(IGraphics& g)
{
  const IRECT frame = mRECT.GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                             static_cast<float>(mBitmap.FrameHeight()));
  // Draws one frame centred in the control, frame 2 while hovered and frame 1 otherwise; mBlend
  // carries the control's opacity.
  g.DrawBitmap(mBitmap, frame, mMouseIsOver ? 2 : 1, &mBlend);
}

// A parameter counts as on only when its integer value is exactly 1, so a value of 2 reads as off.
// A missing plug-in or parameter also reads as off.
bool IBInfoMenuQM::ParamIsOn(int paramIdx) const
{
  const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  return param && param->Int() == 1;
}

void IBInfoMenuQM::AddItemAt(EFixedItem item, const char* text, bool checked)
{
  mMenu.AddItem(text, checked ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  // Stores the index of the item just appended, for example 2 when it is the third item, so a
  // later choice can be matched against it.
  mItemPos[static_cast<size_t>(item)] = mMenu.NItems() - 1;
}

IPopupMenu* IBInfoMenuQM::AddValueSubmenu(const IParam& param, bool checkCurrent)
{
  // The submenu is handed to the new item in mMenu, and the item owns it. Entry v stands for value
  // v, and SetParameterToIndex relies on that when it receives the chosen index.
  auto* submenu = new IPopupMenu();
  const int current = param.Int();
  for (int v = 0; v < param.NDisplayTexts(); ++v)
    submenu->AddItem(param.GetDisplayText(v),
                     checkCurrent && v == current ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  mMenu.AddItem(param.GetName(), submenu);
  return submenu;
}

void IBInfoMenuQM::ShowMenu()
{
  // The lookup lists are cleared along with the menu, because Clear(true) deletes the old submenus
  // and the stored pointers would otherwise dangle.
  mParamSubmenus.clear();
  mParamSubmenuParams.clear();
  mCommandItemIdx.clear();
  mExtraSubmenus.clear();
  mExtraSubmenuTags.clear();
  mGUIScaleSubmenu = nullptr;
  // Prefixes and multiple check marks off; the items go with their submenus.
  mMenu.Clear(true);

  // The title's position is not recorded, so choosing it matches no fixed item or command and does
  // nothing.
  mMenu.AddItem(kTitleText);
  mMenu.AddSeparator();
  AddItemAt(kItemAbout, kAboutText);
  mMenu.AddSeparator();
  AddItemAt(kItemManual, kManualText);
  AddItemAt(kItemChangelog, kChangelogText);
  // A tag or parameter index of -1 leaves its item out; the manual, changelog and data-folder
  // items are always added.
  if (mUpdateCheckTag != -1)
    AddItemAt(kItemUpdateCheck, kUpdateCheckText);
  if (mAutoUpdateParamIdx != -1)
    AddItemAt(kItemAutoUpdate, kAutoUpdateText, ParamIsOn(mAutoUpdateParamIdx));
  mMenu.AddSeparator();
  AddItemAt(kItemDataFolder, kDataFolderText);
  if (mTooltipsParamIdx != -1)
  {
    mMenu.AddSeparator();
    AddItemAt(kItemTooltips, kTooltipsText, ParamIsOn(mTooltipsParamIdx));
  }
  if (mGUIScaleParamIdx != -1)
  {
    // The scale submenu, with its separator, is added only when the parameter exists; otherwise
    // mGUIScaleSubmenu stays null.
    if (const IParam* param = mPlug ? mPlug->GetParam(mGUIScaleParamIdx) : nullptr)
    {
      mMenu.AddSeparator();
      mGUIScaleSubmenu = AddValueSubmenu(*param, true);
    }
  }
  if (mResetSizeTag != -1)
  {
    mMenu.AddSeparator();
    AddItemAt(kItemResetSize, kResetSizeText);
  }
  if (mResetScaleTag != -1)
  {
    mMenu.AddSeparator();
    AddItemAt(kItemResetScale, kResetScaleText);
  }
  if (mMinScaleTag != -1)
    AddItemAt(kItemMinScale, kMinScaleText);
  if (!mSubmenuParams.empty())
  {
    mMenu.AddSeparator();
    for (int paramIdx : mSubmenuParams)
    {
      const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
      if (!param)
        continue;
      // Both lists are pushed in step, so position k pairs a submenu with its parameter; a
      // parameter that is missing is left out of both.
      mParamSubmenus.push_back(AddValueSubmenu(*param, true));
      mParamSubmenuParams.push_back(paramIdx);
    }
  }
  if (mExtraParams.GetSize() > 0)
  {
    mMenu.AddSeparator();
    for (int i = 0; i < mExtraParams.GetSize(); ++i)
    {
      const IParam* param = mExtraParams.Get(i);
      if (!param)
        continue;
      mExtraSubmenus.push_back(AddValueSubmenu(*param, false));
      // The tag comes from the position i in mExtraParams, not from the submenu count. With base
      // 100 and a null entry at position 1, the entry at position 2 still gets tag 102.
      mExtraSubmenuTags.push_back(mExtraParamBaseTag + i);
    }
  }
  if (!mCommandTags.empty())
  {
    mMenu.AddSeparator();
    for (size_t k = 0; k < mCommandTags.size(); ++k)
    {
      // Commands beyond the end of the text list, or with a null text, get an empty item, but
      // their tags still work.
      const char* text = k < mCommandTexts.size() ? mCommandTexts[k] : nullptr;
      mMenu.AddItem(text ? text : "");
      mCommandItemIdx.push_back(mMenu.NItems() - 1);
    }
  }

  if (IGraphics* ui = GetUI())
    ui->CreatePopupMenu(*this, mMenu, mRECT, 0);
}

void IBInfoMenuQM::SendCommand(int tag)
{
  // The tag reaches the delegate's OnParamChange as a UI-sourced change with sample offset -1;
  // without a delegate, nothing happens.
  if (IGEditorDelegate* delegate = GetDelegate())
    delegate->OnParamChange(tag, kSourceUI, -1);
}

void IBInfoMenuQM::Open(const char* pathOrAddress)
{
  // Without a UI, nothing is opened.
  if (IGraphics* ui = GetUI())
    ui->OpenURL(pathOrAddress);
}

void IBInfoMenuQM::OnPopupMenuSelection(IPopupMenu* selectedMenu, int)
{
  // No parameter behind the button: this only redraws it.
  SetValue(0.0);
  SetDirty(true);
  if (!selectedMenu)
    return;

  // A choice in the top-level menu is matched against the fixed items first and then against the
  // command items; a choice in a submenu is matched against the scale submenu, then the parameter
  // submenus, then the extra submenus.
  if (selectedMenu == &mMenu)
  {
    const int chosen = selectedMenu->GetChosenItemIdx();
    const auto is = [&](EFixedItem item)
    { return chosen >= 0 && mItemPos[static_cast<size_t>(item)] == chosen; };
    if (is(kItemAbout))
    {
      if (mAboutTag >= 0)
        SendCommand(mAboutTag);
    }
    else if (is(kItemUpdateCheck))
    {
      if (mUpdateCheckTag >= 0)
        SendCommand(mUpdateCheckTag);
    }
    else if (is(kItemManual))
    {
      // The manual requires a data folder even though its path is built from the product name
      // alone. For example, a product named Foo gives "/usr/share/doc/Foo/Foo manual.pdf".
      if (mDataFolder.GetLength() && mPlug)
      {
        WDL_String path;
        path.SetFormatted(kMaxPathLen, kManualPathFormat, mPlug->GetProductName(), mPlug->GetProductName(),
                          kManualSuffix);
        Open(path.Get());
      }
    }
    else if (is(kItemChangelog))
      Open(mChangelogURL.Get());
    else if (is(kItemDataFolder))
    {
      if (mDataFolder.GetLength())
      {
        WDL_String path;
        // The folder is copied through "%s", limited to kMaxPathLen characters including the
        // terminator.
        path.SetFormatted(kMaxPathLen, "%s", mDataFolder.Get());
        Open(path.Get());
      }
    }
    else if (is(kItemTooltips))
    {
      if (mTooltipsParamIdx != -1)
        SetParameter(mTooltipsParamIdx, ParamIsOn(mTooltipsParamIdx) ? 0.0 : 1.0);
    }
    else if (is(kItemAutoUpdate))
    {
      if (mAutoUpdateParamIdx != -1)
        SetParameter(mAutoUpdateParamIdx, ParamIsOn(mAutoUpdateParamIdx) ? 0.0 : 1.0);
    }
    else if (is(kItemResetSize))
    {
      if (mResetSizeTag != -1)
        SendCommand(mResetSizeTag);
    }
    else if (is(kItemResetScale))
    {
      if (mResetScaleTag != -1)
        SendCommand(mResetScaleTag);
    }
    else if (is(kItemMinScale))
    {
      if (mMinScaleTag != -1)
        SendCommand(mMinScaleTag);
    }
    else
    {
      // The remaining top-level items are the title and the commands; k is bounded by both list
      // sizes before indexing.
      for (size_t k = 0; k < mCommandItemIdx.size() && k < mCommandTags.size(); ++k)
        if (chosen >= 0 && mCommandItemIdx[k] == chosen)
        {
          SendCommand(mCommandTags[k]);
          break;
        }
    }
    return;
  }

  // In a value submenu, the chosen item index is the enumerated value.
  const int chosen = selectedMenu->GetChosenItemIdx();
  if (selectedMenu == mGUIScaleSubmenu)
  {
    if (mGUIScaleParamIdx != -1)
      SetParameterToIndex(mGUIScaleParamIdx, chosen);
    return;
  }
  for (size_t k = 0; k < mParamSubmenus.size(); ++k)
    if (mParamSubmenus[k] == selectedMenu)
    {
      if (mParamSubmenuParams[k] >= 0)
        SetParameterToIndex(mParamSubmenuParams[k], chosen);
      return;
    }
  for (size_t k = 0; k < mExtraSubmenus.size(); ++k)
    if (mExtraSubmenus[k] == selectedMenu)
    {
      // The parameter's index is recovered as tag minus the base, for example 102 - 100 = 2. The
      // parameter's stored value is set before the tag is sent, so the handler reads the new
      // choice.
      const int tag = mExtraSubmenuTags[k];
      if (tag < 0)
        return;
      // Not a host parameter: neither the host nor the controls hear of it; the handler reads it.
      if (IParam* param = mExtraParams.Get(tag - mExtraParamBaseTag))
        param->Set(chosen);
      SendCommand(tag);
      return;
    }
}

void IBInfoMenuQM::SetParameter(int paramIdx, double value)
{
  IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  // The comparison is exact, so a value that differs only slightly is still stored and sent.
  if (!param || param->Value() == value)
    return;
  param->Set(value);
  // First the plain (not normalised) value updates the controls, then its normalised form goes to
  // the plug-in.
  mPlug->SendParameterValueFromDelegate(paramIdx, value, false);
  mPlug->SendParameterValueFromUI(paramIdx, param->ToNormalizedForm(value), true);
}

void IBInfoMenuQM::SetParameterToIndex(int paramIdx, int index)
{
  IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  if (!param || param->Int() == index)
    return;
  // The index is used as the plain value. For example, index 2 on an enumerated parameter ranging
  // 0 to 3 stores 2.0 and normalises it to 2/3.
  const double value = index;
  param->Set(value);
  mPlug->SendParameterValueFromDelegate(paramIdx, value, false);
  mPlug->SendParameterValueFromUI(paramIdx, param->ToNormalizedForm(value), true);
}
