#pragma once

#include "kit/IControl.h"

#include <string>
#include <vector>

namespace iplug
{
class IPopupMenu;

// [main-thread] Every member of both overlays, as IControl.

// The in-editor popup menu: draws a menu (items, separators, check marks, submenus opening beside
// their item) in its text style at the draw scale, kept inside its bounds (the empty rectangle:
// the whole editor) with a gap all round, so that every panel's whole border shows. A menu opens
// below its anchor, above it when only that fits, else as low as it fits; a submenu opens right
// of its parent, on the parent's left when there is no room on the right, and moves up as far as
// it takes to fit. While shown it takes the mouse: a click on an item chooses it (its index is
// set on the menu or submenu it belongs to and the caller's OnPopupMenuSelection runs with that
// menu); a click outside every panel, or Escape, dismisses it (null selection). Hovering an item
// with a submenu opens the submenu.
class IPopupMenuControl : public IControl
{
public:
  // GetState: 0 only while no menu is shown, opening or closing. A menu is shown at once
  // (kExpanded); kCollapsing while the caller's OnPopupMenuSelection runs.
  enum EPopupState
  {
    kCollapsed = 0,
    kExpanding,
    kExpanded,
    kCollapsing
  };

  IPopupMenuControl(const IText& text, const IRECT& bounds);

  int GetState() const { return mState; }
  bool IsShown() const { return mState == kExpanded; }
  void ShowMenu(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx);
  // Closes the menu with a null selection.
  void Dismiss();

  // Where the open panels and their items are drawn (logical); empty when not open.
  int NPanels() const { return static_cast<int>(mPanels.size()); }
  IRECT GetPanelBounds(int panel) const;
  IRECT GetItemBounds(const IPopupMenu* menu, int itemIdx) const;
  const IRECT& GetMenuBounds() const { return mBounds; }
  // Where the item with text (byte for byte) is drawn, looking from the deepest open panel to the
  // first: false when no menu is shown or no item there that can be chosen has that text.
  bool FindItem(const char* text, IRECT& bounds) const;

  bool IsHit(float x, float y) const override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override {}
  void Draw(IGraphics& g) override;

private:
  struct Panel
  {
    IPopupMenu* menu = nullptr;
    IRECT rect;
    std::vector<IRECT> items;
    int hover = -1;
  };

  IRECT Area() const;
  // Area() less a gap all round, its edges on whole pixels: where panels are placed.
  IRECT PlacementArea() const;
  float BorderWidth() const;
  // A panel of menu's size (whole pixels), not yet placed.
  Panel MakePanel(IPopupMenu& menu) const;
  // Puts p at (left, top), or moved left and up as far as it takes to fit the placement area;
  // its edges on whole pixels.
  void PlacePanel(Panel& p, float left, float top) const;
  // The panel and item at (x, y); false outside every panel.
  bool Find(float x, float y, int& panel, int& item) const;
  void OpenSubmenu(int panel, int item);
  void Close(IPopupMenu* selected);
  void Invalidate();
  float RowHeight() const;

  IRECT mBounds;
  int mState = kCollapsed;
  IControl* mCaller = nullptr;
  int mCallerValIdx = 0;
  std::vector<Panel> mPanels;
};

// The in-editor one-line text entry of a value prompt: drawn over the prompt's rectangle in the
// caller's text style (its text-entry colours), filled with the display text all selected, so
// typing replaces it; at most the entry length in characters. Caret and selection move with
// Left/Right (Shift extends), Home/End; Backspace and Delete erase. Enter or a click outside
// commits, Escape cancels. A committed text that reads as a number in the parameter's units is
// clamped and normalised and goes once to the caller's SetValueFromUserInput; other text changes
// nothing.
class ITextEntryControl : public IControl
{
public:
  ITextEntryControl();

  void CreateTextEntry(IControl& caller, const IRECT& bounds, const IText& style, const char* text,
                       int length, int valIdx);
  bool IsShown() const { return mShown; }
  std::string GetEditText() const;
  void Commit();
  void Cancel();

  bool IsHit(float, float) const override { return mShown; }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  void OnMouseOver(float, float, const IMouseMod&) override {}
  void OnMouseOut() override {}
  void Draw(IGraphics& g) override;

  // The number at the start of text: blanks, an optional sign, digits with one decimal mark
  // ("." or ","), at least one digit; anything after it (a unit) is ignored. False for anything
  // else.
  static bool ParseNumber(const std::string& text, double& value);

private:
  void Hide();
  void Insert(const std::string& character);
  void EraseSelection();
  bool HasSelection() const { return mSelStart != mCaret; }

  bool mShown = false;
  IControl* mCaller = nullptr;
  int mCallerValIdx = 0;
  int mMaxLength = 0;
  std::vector<std::string> mChars; // one UTF-8 character each
  int mCaret = 0;
  int mSelStart = 0;
};
} // namespace iplug
