#pragma once

#include <cstddef>
#include <new>
#include <vector>

// The kit's list of pointers. It does not own its items by itself: an owning list is one whose
// owner empties it with deletion (Empty(true)) before it goes. Copies copy the pointers only.
// [any-thread] One owner at a time (no locking).
template <class T> class WDL_PtrList
{
public:
  // Appends item and returns it; when memory runs out the list stays as it was and null comes back.
  T* Add(T* item)
  {
    try
    {
      mItems.push_back(item);
    }
    catch (const std::bad_alloc&)
    {
      return nullptr;
    }
    return item;
  }

  // Null for an index outside the list (entries themselves may be null too).
  T* Get(int idx) const
  {
    return idx >= 0 && idx < GetSize() ? mItems[static_cast<std::size_t>(idx)] : nullptr;
  }

  int GetSize() const { return static_cast<int>(mItems.size()); }

  int Find(const T* item) const
  {
    for (int i = 0; i < GetSize(); ++i)
      if (mItems[static_cast<std::size_t>(i)] == item)
        return i;
    return -1;
  }

  // Removes entry idx, deleting its item when wantDelete is set.
  void Delete(int idx, bool wantDelete = false)
  {
    if (idx < 0 || idx >= GetSize())
      return;
    if (wantDelete)
      delete mItems[static_cast<std::size_t>(idx)];
    mItems.erase(mItems.begin() + idx);
  }

  // Removes every entry, first to last, deleting the items when wantDelete is set, and frees the
  // list's storage.
  void Empty(bool wantDelete = false)
  {
    if (wantDelete)
      for (T* item : mItems)
        delete item;
    std::vector<T*>().swap(mItems);
  }

private:
  std::vector<T*> mItems;
};
