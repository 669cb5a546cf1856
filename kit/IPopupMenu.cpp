/*
 * Holds a menu's items as owned pointers, and clearing them deletes their submenus too.
 */
#include "kit/IPopupMenu.h"

namespace iplug
{
IPopupMenu::Item* IPopupMenu::AddItem(Item* item)
{
  mItems.emplace_back(item);
  return item;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int flags, int tag)
{
  return AddItem(new Item(text, flags, tag));
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu)
{
  return AddItem(new Item(text, submenu));
}

IPopupMenu::Item* IPopupMenu::AddSeparator()
{
  return AddItem(new Item("", Item::kSeparator));
}

void IPopupMenu::Clear(bool resetEverything)
{
  mItems.clear();
  if (resetEverything)
  {
    mPrefix = 0;
    mCanMultiCheck = false;
    mChosenItemIdx = -1;
  }
}

void IPopupMenu::CheckItemAlone(int idx)
{
  // An idx outside 0..NItems()-1 unchecks every item.
  for (int i = 0; i < NItems(); ++i)
    GetItem(i)->SetChecked(i == idx);
}
} // namespace iplug
