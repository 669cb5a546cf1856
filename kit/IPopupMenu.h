#pragma once

#include <memory>
#include <string>
#include <vector>

namespace iplug
{
// A popup menu: a title, items appended in order (plain, checked, separators, submenus), and the
// index of the item chosen in it (-1 until the kit sets it on a choice). Items own their
// submenus; clearing the menu deletes both.
//
// [main-thread] Every member, like the editor that shows the menu.
class IPopupMenu
{
public:
  class Item
  {
  public:
    enum Flags
    {
      kNoFlags = 0,
      kDisabled = 1 << 0,  // shown greyed, cannot be chosen
      kTitle = 1 << 1,     // shown, cannot be chosen
      kChecked = 1 << 2,   // shows a check mark
      kSeparator = 1 << 3, // a dividing line (text "")
    };

    Item(const char* text, int flags = kNoFlags, int tag = -1)
        : mText(text ? text : ""), mFlags(flags), mTag(tag)
    {
    }
    // Takes ownership of submenu (may be null).
    Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu) {}

    const char* GetText() const { return mText.c_str(); }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetChecked(bool checked) { mFlags = checked ? (mFlags | kChecked) : (mFlags & ~kChecked); }

  private:
    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;
  };

  explicit IPopupMenu(const char* title = "") : mTitle(title ? title : "") {}

  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Takes ownership of item; returns it.
  Item* AddItem(Item* item);
  Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1);
  Item* AddItem(const char* text, IPopupMenu* submenu);
  Item* AddSeparator();

  // Deletes every item and its submenu, and with resetEverything also turns item prefixes and
  // multiple check marks off and forgets the chosen item.
  void Clear(bool resetEverything = true);

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int idx) const
  {
    return idx >= 0 && idx < NItems() ? mItems[static_cast<size_t>(idx)].get() : nullptr;
  }
  const char* GetTitle() const { return mTitle.c_str(); }
  void SetTitle(const char* title) { mTitle = title ? title : ""; }

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  // 0 no prefix, 1 "1: ", 2 "1. " before each text.
  void SetPrefix(int prefix) { mPrefix = prefix; }
  int GetPrefix() const { return mPrefix; }
  void SetMultiCheck(bool multiCheck) { mCanMultiCheck = multiCheck; }
  bool GetCanMultiCheck() const { return mCanMultiCheck; }
  // With multiple check marks off, checking an item unchecks the others.
  void CheckItemAlone(int idx);

private:
  std::string mTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
  int mPrefix = 0;
  bool mCanMultiCheck = false;
};
} // namespace iplug
