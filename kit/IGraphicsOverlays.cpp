/*
 * Draws and drives two overlay controls of the editor: a popup menu with cascading submenus, and a
 * one-line text entry that edits a parameter's value. The popup menu keeps a stack of panels, the
 * root first and each open submenu after its parent. ShowMenu builds and places the root, hovering
 * trims the stack back to the hovered panel and may open a submenu there, and a click on an item
 * or outside every panel ends in Close, which reports to the caller. The text entry keeps its text
 * as one string per UTF-8 character, with a caret and a selection anchor as character indices.
 * Commit parses the text as a number and hands it, normalized, to the caller's parameter.
 */
#include "kit/IGraphicsOverlays.h"

#include "kit/IGraphics.h"
#include "kit/IGraphicsRenderer.h"
#include "kit/IPlugEditorDelegate.h"
#include "kit/IPopupMenu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace iplug
{
namespace
{
const IColor kMenuBackground(255, 246, 246, 246);
const IColor kMenuBorder(255, 120, 120, 120);
const IColor kMenuHover(255, 180, 205, 240);
const IColor kMenuSeparator(255, 190, 190, 190);
const IColor kMenuDisabledText(255, 150, 150, 150);
// kPad insets the check column, the text and the arrow from the panel's sides, and half of it pads
// each row; kEdgeGap is the least logical gap kept between a panel and its area's edges.
constexpr float kPad = 6.0f;
constexpr float kEdgeGap = 2.0f;
} // namespace

// ---- Popup menu ----------------------------------------------------------------------------------

IPopupMenuControl::IPopupMenuControl(const IText& text, const IRECT& bounds)
    : IControl(IRECT()), mBounds(bounds)
{
  mText = text;
  mDoubleClickAsClick = true;
}

// The bounds given at construction, or the whole editor when those are empty.
IRECT IPopupMenuControl::Area() const
{
  if (!mBounds.Empty())
    return mBounds;
  return IRECT(0.0f, 0.0f, static_cast<float>(GetUI()->Width()), static_cast<float>(GetUI()->Height()));
}

// "Ag" gives the height of a capital and a descender; a font whose size is taller uses its size
// instead. For example, size 14 measuring 16 gives 16 + 3 = 19.
float IPopupMenuControl::RowHeight() const
{
  IRECT r;
  GetUI()->MeasureText(mText, "Ag", r);
  return std::max(r.H(), mText.mSize) + 0.5f * kPad;
}

float IPopupMenuControl::BorderWidth() const
{
  // One logical unit, and never less than one whole pixel, so the border shows at every scale.
  const float scale = GetUI()->GetDrawScale();
  // At scale 1.5, round gives 2 pixels, which is 1.333 logical units; at scale 0.5, max gives 1
  // pixel, which is 2 logical units.
  return std::max(1.0f, std::round(scale)) / scale;
}

IRECT IPopupMenuControl::PlacementArea() const
{
  // A gap of at least one pixel between a panel and the area's edges, so the editor shows all
  // around the border and never a border runs into the editor's edge; edges on whole pixels.
  const float scale = GetUI()->GetDrawScale();
  // At scale 0.25 the gap is max(2, 4) = 4 logical units, which is one pixel; at scale 2 it stays
  // at 2.
  const float gap = std::max(kEdgeGap, 1.0f / scale);
  const IRECT area = Area();
  return IRECT(std::ceil((area.L + gap) * scale) / scale, std::ceil((area.T + gap) * scale) / scale,
               std::floor((area.R - gap) * scale) / scale, std::floor((area.B - gap) * scale) / scale);
}

IPopupMenuControl::Panel IPopupMenuControl::MakePanel(IPopupMenu& menu) const
{
  Panel p;
  p.menu = &menu;
  // Each separator takes half a row; the width is a pad, the check column, the widest text, the
  // arrow column and another pad.
  const float row = RowHeight();
  const float checkW = mText.mSize;
  const float arrowW = mText.mSize;
  float textW = 0.0f;
  float h = 0.0f;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item* item = menu.GetItem(i);
    if (item->GetIsSeparator())
      h += 0.5f * row;
    else
    {
      IRECT r;
      textW = std::max(textW, GetUI()->MeasureText(mText, item->GetText(), r));
      h += row;
    }
  }
  // Whole pixels, so the border lands on pixels and is drawn crisp.
  const float scale = GetUI()->GetDrawScale();
  // With size 14 and widest text 80, the width is 6 + 14 + 80 + 14 + 6 = 120. Two logical units
  // are added above and below the rows.
  const float w = std::ceil((kPad + checkW + textW + arrowW + kPad) * scale) / scale;
  h = std::ceil((h + 2.0f * 2.0f) * scale) / scale;
  p.rect = IRECT(0.0f, 0.0f, w, h);
  return p;
}

void IPopupMenuControl::PlacePanel(Panel& p, float left, float top) const
{
  const float scale = GetUI()->GetDrawScale();
  const IRECT area = PlacementArea();
  const float w = p.rect.W();
  const float h = p.rect.H();
  // Moved left and up as far as it takes to fit, but never beyond the area's left or top.
  left = std::max(area.L, std::min(left, area.R - w));
  top = std::max(area.T, std::min(top, area.B - h));
  left = std::round(left * scale) / scale;
  top = std::round(top * scale) / scale;
  p.rect = IRECT(left, top, left + w, top + h);
  // One rect per menu item, separators included, so items[i] is item i. Rows start 2 below the
  // top, matching the padding added in MakePanel.
  p.items.clear();
  const float row = RowHeight();
  float y = top + 2.0f;
  for (int i = 0; i < p.menu->NItems(); ++i)
  {
    const float rowH = p.menu->GetItem(i)->GetIsSeparator() ? 0.5f * row : row;
    p.items.emplace_back(left, y, left + w, y + rowH);
    y += rowH;
  }
}

void IPopupMenuControl::ShowMenu(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx)
{
  // Dismissing first lets the previous caller receive its null selection before the new caller is
  // stored.
  if (IsShown())
    Dismiss();
  mCaller = &caller;
  mCallerValIdx = valIdx;
  mPanels.clear();
  // A chosen index of -1 tells the caller, on a dismissal, that nothing was chosen.
  menu.SetChosenItemIdx(-1);
  Panel root = MakePanel(menu);
  const IRECT area = PlacementArea();
  // Below the anchor when it fits, else above it; when neither fits, as low as it fits.
  float top = anchor.B;
  // Anchor 100..120, panel height 300 and area bottom 398: below does not fit (420 > 398), and
  // above does not fit either (100 − 300 < 2), so top stays 120 and PlacePanel moves it up to 98.
  if (top + root.rect.H() > area.B && anchor.T - root.rect.H() >= area.T)
    top = anchor.T - root.rect.H();
  PlacePanel(root, anchor.L, top);
  mPanels.push_back(root);
  mState = kExpanded;
  Invalidate();
}

void IPopupMenuControl::Invalidate()
{
  // The old rect is invalidated first, then mRECT becomes the union of the panels; this way both
  // the region being uncovered and the region newly covered are redrawn.
  GetUI()->InvalidateRect(mRECT);
  IRECT all;
  for (const Panel& p : mPanels)
    all = all.Union(p.rect);
  mRECT = mTargetRECT = all;
  GetUI()->InvalidateRect(all);
  SetDirty(false);
}

IRECT IPopupMenuControl::GetPanelBounds(int panel) const
{
  return panel >= 0 && panel < NPanels() ? mPanels[static_cast<size_t>(panel)].rect : IRECT();
}

// The first panel that shows this menu answers; an index out of its range gives an empty rect.
IRECT IPopupMenuControl::GetItemBounds(const IPopupMenu* menu, int itemIdx) const
{
  for (const Panel& p : mPanels)
    if (p.menu == menu && itemIdx >= 0 && itemIdx < static_cast<int>(p.items.size()))
      return p.items[static_cast<size_t>(itemIdx)];
  return IRECT();
}

bool IPopupMenuControl::FindItem(const char* text, IRECT& bounds) const
{
  if (!IsShown() || !text)
    return false;
  // Deepest panels are searched first, and only items a click could choose are matched.
  for (int p = NPanels() - 1; p >= 0; --p)
  {
    const Panel& pan = mPanels[static_cast<size_t>(p)];
    for (int i = 0; i < pan.menu->NItems(); ++i)
    {
      const IPopupMenu::Item* item = pan.menu->GetItem(i);
      if (item->GetIsSeparator() || item->GetIsTitle() || !item->GetEnabled() ||
          std::strcmp(item->GetText(), text) != 0)
        continue;
      bounds = pan.items[static_cast<size_t>(i)];
      return true;
    }
  }
  return false;
}

bool IPopupMenuControl::IsHit(float, float) const
{
  // While shown, the menu claims every point, so a click outside its panels still reaches
  // OnMouseDown and dismisses it.
  return IsShown();
}

bool IPopupMenuControl::Find(float x, float y, int& panel, int& item) const
{
  // The deepest panel is on top.
  for (int p = NPanels() - 1; p >= 0; --p)
  {
    const Panel& pan = mPanels[static_cast<size_t>(p)];
    if (!pan.rect.Contains(x, y))
      continue;
    panel = p;
    // The item stays -1 over the padding above and below the rows.
    item = -1;
    for (int i = 0; i < static_cast<int>(pan.items.size()); ++i)
      if (pan.items[static_cast<size_t>(i)].Contains(x, y))
        item = i;
    return true;
  }
  return false;
}

void IPopupMenuControl::OpenSubmenu(int panel, int item)
{
  // Panels deeper than the hovered one close; the parent's hover records the item, or -1.
  mPanels.resize(static_cast<size_t>(panel) + 1);
  Panel& parent = mPanels.back();
  parent.hover = item;
  IPopupMenu* sub = item >= 0 ? parent.menu->GetItem(item)->GetSubmenu() : nullptr;
  if (sub)
  {
    const IRECT itemRect = parent.items[static_cast<size_t>(item)];
    const IRECT parentRect = parent.rect;
    sub->SetChosenItemIdx(-1);
    Panel panel = MakePanel(*sub);
    // Right of its parent, its first item beside the parent's; on the parent's left when there
    // is no room on the right.
    float left = parentRect.R;
    if (left + panel.rect.W() > PlacementArea().R)
      left = parentRect.L - panel.rect.W();
    // Two above the item, because a panel's first row starts two below its top; this lines the
    // first rows up. With no room on either side, PlacePanel clamps the panel to the area's left.
    PlacePanel(panel, left, itemRect.T - 2.0f);
    mPanels.push_back(panel);
  }
  Invalidate();
}

void IPopupMenuControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  int panel = 0, item = -1;
  if (!IsShown() || !Find(x, y, panel, item))
    return;
  Panel& p = mPanels[static_cast<size_t>(panel)];
  // Nothing changes when the same item is hovered again and either nothing deeper is open or the
  // item's own submenu already is. Re-entering a parent's padding closes its deeper panels.
  if (item == p.hover && (panel == NPanels() - 1 || item >= 0))
    return;
  OpenSubmenu(panel, item);
}

void IPopupMenuControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!IsShown())
    return;
  int panel = 0, item = -1;
  if (!Find(x, y, panel, item))
  {
    Dismiss();
    return;
  }
  // A click on padding, a separator, a title or a disabled item leaves the menu open.
  if (item < 0)
    return;
  IPopupMenu* menu = mPanels[static_cast<size_t>(panel)].menu;
  const IPopupMenu::Item* it = menu->GetItem(item);
  if (it->GetIsSeparator() || !it->GetEnabled() || it->GetIsTitle())
    return;
  if (it->GetSubmenu())
  {
    OpenSubmenu(panel, item);
    return;
  }
  // The chosen index is set on the menu that holds the item, which may be a submenu, and that menu
  // is passed on.
  menu->SetChosenItemIdx(item);
  Close(menu);
}

void IPopupMenuControl::Dismiss()
{
  if (IsShown())
    Close(nullptr);
}

void IPopupMenuControl::Close(IPopupMenu* selected)
{
  // Caller and index are copied before clearing, because the callback may call ShowMenu, which
  // overwrites them.
  IControl* caller = mCaller;
  const int valIdx = mCallerValIdx;
  mState = kCollapsing;
  mPanels.clear();
  Invalidate();
  mCaller = nullptr;
  if (caller)
    caller->OnPopupMenuSelection(selected, valIdx);
  // The caller may have opened another menu.
  if (mState == kCollapsing)
    mState = kCollapsed;
}

void IPopupMenuControl::Draw(IGraphics& g)
{
  if (!IsShown())
    return;
  IGraphicsRenderer& r = g.Renderer();
  const float row = RowHeight();
  for (const Panel& p : mPanels)
  {
    const float border = BorderWidth();
    // The border is the whole rect filled, with the background filled inset by one border width.
    r.FillRect(kMenuBorder, p.rect, 1.0f);
    r.FillRect(kMenuBackground,
               IRECT(p.rect.L + border, p.rect.T + border, p.rect.R - border, p.rect.B - border), 1.0f);
    for (int i = 0; i < p.menu->NItems(); ++i)
    {
      const IPopupMenu::Item* item = p.menu->GetItem(i);
      const IRECT& ir = p.items[static_cast<size_t>(i)];
      if (item->GetIsSeparator())
      {
        // A line one logical unit tall across the middle of the separator's half row.
        r.FillRect(kMenuSeparator, IRECT(ir.L + kPad, ir.MH() - 0.5f, ir.R - kPad, ir.MH() + 0.5f), 1.0f);
        continue;
      }
      // Hover is only shown on choosable items, and it is inset so the border stays visible.
      if (i == p.hover && item->GetEnabled() && !item->GetIsTitle())
        r.FillRect(kMenuHover, IRECT(ir.L + border, ir.T, ir.R - border, ir.B), 1.0f);
      IText style = mText;
      style.mAlign = kAlignNear;
      style.mVAlign = kVAlignMiddle;
      if (!item->GetEnabled())
        style.mFGColor = kMenuDisabledText;
      const float checkW = mText.mSize;
      if (item->GetChecked())
      {
        // A tick drawn as two strokes, so it needs no glyph of the font.
        const float cx = ir.L + kPad;
        const float cy = ir.MH();
        // With size 14, s is 4.2: one stroke goes 3.36 down-right, the other up to 8.4 right of
        // the start and 5.04 above the middle.
        const float s = 0.3f * checkW;
        r.DrawLine(style.mFGColor, cx, cy, cx + 0.8f * s, cy + 0.8f * s, 1.5f, 1.0f);
        r.DrawLine(style.mFGColor, cx + 0.8f * s, cy + 0.8f * s, cx + 2.0f * s, cy - 1.2f * s, 1.5f, 1.0f);
      }
      r.DrawText(style, item->GetText(), IRECT(ir.L + kPad + checkW, ir.T, ir.R, ir.B), 1.0f);
      if (item->GetSubmenu())
      {
        // The arrow's tip sits kPad plus a tenth of a row inside the right edge; it is half a row
        // tall and 0.3 of a row wide.
        const float ax = ir.R - kPad - 0.4f * row;
        r.FillTriangle(style.mFGColor, ax, ir.MH() - 0.25f * row, ax, ir.MH() + 0.25f * row, ax + 0.3f * row,
                       ir.MH(), 1.0f);
      }
    }
  }
}

// ---- Text entry ----------------------------------------------------------------------------------

ITextEntryControl::ITextEntryControl() : IControl(IRECT())
{
  mDoubleClickAsClick = true;
}

void ITextEntryControl::CreateTextEntry(IControl& caller, const IRECT& bounds, const IText& style,
                                        const char* text, int length, int valIdx)
{
  if (mShown)
    Cancel();
  mCaller = &caller;
  mCallerValIdx = valIdx;
  mText = style;
  // A length of zero or less means no limit.
  mMaxLength = length;
  mChars.clear();
  // The lead byte gives the length: 0xF0 and up is four bytes, 0xE0 is three, 0xC0 is two,
  // anything else is one. A sequence cut short stops at the terminating NUL. For example, "é5" (C3
  // A9 35) becomes "é" and "5".
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : ""); *s;)
  {
    int n = 1;
    if (*s >= 0xF0)
      n = 4;
    else if (*s >= 0xE0)
      n = 3;
    else if (*s >= 0xC0)
      n = 2;
    std::string ch(reinterpret_cast<const char*>(s), 1);
    for (int i = 1; i < n && s[i]; ++i)
      ch += static_cast<char>(s[i]);
    s += ch.size();
    mChars.push_back(ch);
  }
  // The whole text starts selected with the caret at the end, so typing replaces it.
  mSelStart = 0;
  mCaret = static_cast<int>(mChars.size());
  mShown = true;
  SetTargetAndDrawRECTs(bounds);
  SetDirty(false);
}

std::string ITextEntryControl::GetEditText() const
{
  std::string text;
  for (const std::string& ch : mChars)
    text += ch;
  return text;
}

void ITextEntryControl::Hide()
{
  mShown = false;
  GetUI()->InvalidateRect(mRECT);
  SetDirty(false);
  mCaller = nullptr;
}

// Closes without touching the parameter.
void ITextEntryControl::Cancel()
{
  if (mShown)
    Hide();
}

void ITextEntryControl::Commit()
{
  if (!mShown)
    return;
  // These are copied before Hide, which clears mCaller. A text that does not parse, or a caller
  // with no parameter, only closes.
  IControl* caller = mCaller;
  const int valIdx = mCallerValIdx;
  const std::string text = GetEditText();
  Hide();
  double value = 0.0;
  const IParam* param = caller ? caller->GetParam(valIdx) : nullptr;
  if (!param || !ParseNumber(text, value))
    return;
  caller->SetValueFromUserInput(param->ToNormalizedForm(value), valIdx);
}

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!mShown)
    return;
  if (!mRECT.Contains(x, y))
  {
    Commit();
    return;
  }
  // A click inside collapses the selection to the end; the click's x does not place the caret.
  mCaret = mSelStart = static_cast<int>(mChars.size());
  SetDirty(false);
}

void ITextEntryControl::EraseSelection()
{
  // The selection runs between mSelStart and mCaret in either order and is empty when they are
  // equal.
  const int a = std::min(mSelStart, mCaret);
  const int b = std::max(mSelStart, mCaret);
  mChars.erase(mChars.begin() + a, mChars.begin() + b);
  mCaret = mSelStart = a;
}

void ITextEntryControl::Insert(const std::string& character)
{
  EraseSelection();
  // At the limit the selection is still erased, but the character is dropped.
  if (mMaxLength > 0 && static_cast<int>(mChars.size()) >= mMaxLength)
    return;
  mChars.insert(mChars.begin() + mCaret, character);
  mSelStart = ++mCaret;
}

bool ITextEntryControl::OnKeyDown(float, float, const IKeyPress& key)
{
  if (!mShown)
    return false;
  const int n = static_cast<int>(mChars.size());
  switch (key.VK)
  {
  case kVK_RETURN:
    Commit();
    return true;
  case kVK_ESCAPE:
    Cancel();
    return true;
  case kVK_BACK:
    // Without a selection, the character before the caret is selected and erased; at the start
    // nothing is erased.
    if (!HasSelection() && mCaret > 0)
      mSelStart = mCaret - 1;
    EraseSelection();
    break;
  case kVK_DELETE:
    if (!HasSelection() && mCaret < n)
      mSelStart = mCaret + 1;
    EraseSelection();
    break;
  case kVK_LEFT:
  case kVK_RIGHT:
  case kVK_HOME:
  case kVK_END:
  {
    int caret = mCaret;
    if (key.VK == kVK_LEFT)
      caret = HasSelection() && !key.S ? std::min(mCaret, mSelStart) : std::max(0, mCaret - 1);
    else if (key.VK == kVK_RIGHT)
      caret = HasSelection() && !key.S ? std::max(mCaret, mSelStart) : std::min(n, mCaret + 1);
    else
      caret = key.VK == kVK_HOME ? 0 : n;
    mCaret = caret;
    if (!key.S)
      mSelStart = caret;
    break;
  }
  default:
  {
    // Control characters, DEL and an empty key text are ignored; UTF-8 lead bytes pass.
    const unsigned char first = static_cast<unsigned char>(key.utf8[0]);
    if (first >= 0x20 && first != 0x7F)
      Insert(key.utf8);
    break;
  }
  }
  // Every key is consumed while the entry is shown, even one that changes nothing.
  SetDirty(false);
  return true;
}

void ITextEntryControl::Draw(IGraphics& g)
{
  if (!mShown)
    return;
  IGraphicsRenderer& r = g.Renderer();
  r.FillRect(mText.mTextEntryBGColor, mRECT, 1.0f);
  IText style = mText;
  style.mFGColor = mText.mTextEntryFGColor;
  const std::string text = GetEditText();
  float w = 0.0f, h = 0.0f;
  r.MeasureText(style, text.c_str(), w, h);
  float left = mRECT.L + 2.0f;
  if (style.mAlign == kAlignCenter)
    left = mRECT.MW() - 0.5f * w;
  else if (style.mAlign == kAlignFar)
    left = mRECT.R - 2.0f - w;
  // The x of index i is the measured width of the first i characters.
  auto xAt = [&](int idx)
  {
    std::string head;
    for (int i = 0; i < idx; ++i)
      head += mChars[static_cast<size_t>(i)];
    float hw = 0.0f, hh = 0.0f;
    r.MeasureText(style, head.c_str(), hw, hh);
    return left + hw;
  };
  const float textT = mRECT.MH() - 0.5f * h;
  if (HasSelection())
  {
    IColor sel = style.mFGColor;
    // The selection is the text colour at alpha 70 of 255.
    sel.A = 70;
    r.FillRect(sel,
               IRECT(xAt(std::min(mCaret, mSelStart)), textT, xAt(std::max(mCaret, mSelStart)), textT + h),
               1.0f);
  }
  style.mAlign = kAlignNear;
  // left already carries the alignment, so the text is drawn near-aligned in a box its own width.
  r.DrawText(style, text.c_str(), IRECT(left, mRECT.T, left + w + 1.0f, mRECT.B), 1.0f);
  const float cx = xAt(mCaret);
  r.FillRect(style.mFGColor, IRECT(cx, textT, cx + 1.0f, textT + h), 1.0f);
}

// Reads leading blanks, a sign, then digits with the first '.' or ',' as the decimal mark,
// stopping at anything else. '+' is dropped because std::from_chars rejects it. For example, "
// -1,5 dB" gives "-1.5", which is -1.5; "1e3" gives 1; "," alone has no digits and fails.
bool ITextEntryControl::ParseNumber(const std::string& text, double& value)
{
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
  {
    if (text[i] == '-')
      number += '-';
    ++i;
  }
  bool digits = false;
  bool mark = false;
  for (; i < text.size(); ++i)
  {
    const char c = text[i];
    if (c >= '0' && c <= '9')
    {
      number += c;
      digits = true;
    }
    else if ((c == '.' || c == ',') && !mark)
    {
      number += '.';
      mark = true;
    }
    else
      break;
  }
  if (!digits)
    return false;
  double parsed = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc())
    return false;
  value = parsed;
  return true;
}
} // namespace iplug
