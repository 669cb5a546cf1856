#pragma once

#include <algorithm>
#include <cstring>
#include <functional>

// The value records of the editor toolkit: rectangles, colours, text styles, blends, mouse
// modifiers, key presses and the small enumerations the controls and the context share.
//
// [any-thread] Plain values, copyable; one object is used by one thread at a time.

namespace iplug
{
class IControl;

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;
constexpr int kNoValIdx = -1;

// A rectangle in logical units (the editor's coordinates at draw scale 1). Hit tests take the left
// and top edges in and the right and bottom edges out. The empty rectangle is all four 0.
struct IRECT
{
  float L = 0.0f;
  float T = 0.0f;
  float R = 0.0f;
  float B = 0.0f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  bool Empty() const { return L == 0.0f && T == 0.0f && R == 0.0f && B == 0.0f; }
  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& r) const
  {
    return !Empty() && !r.Empty() && L < r.R && r.L < R && T < r.B && r.T < B;
  }
  IRECT GetTranslated(float dx, float dy) const { return IRECT(L + dx, T + dy, R + dx, B + dy); }
  // The smallest rectangle holding both; an empty one adds nothing.
  IRECT Union(const IRECT& r) const
  {
    if (Empty())
      return r;
    if (r.Empty())
      return *this;
    return IRECT(std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B));
  }
  // A rectangle of w x h centred on this one.
  IRECT GetCentredInside(float w, float h) const
  {
    const float l = MW() - 0.5f * w;
    const float t = MH() - 0.5f * h;
    return IRECT(l, t, l + w, t + h);
  }
  bool operator==(const IRECT& r) const { return L == r.L && T == r.T && R == r.R && B == r.B; }
  bool operator!=(const IRECT& r) const { return !(*this == r); }
};

// A colour: alpha, red, green, blue, each 0..255.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& c) const { return A == c.A && R == c.R && G == c.G && B == c.B; }
};

enum EAlign : int
{
  kAlignNear = 0,   // left
  kAlignCenter = 1, // centred
  kAlignFar = 2     // right
};

enum EVAlign : int
{
  kVAlignTop = 0,
  kVAlignMiddle = 1,
  kVAlignBottom = 2
};

// A text style: size (logical units, the font's em size), font identifier (as given to
// IGraphics::LoadFont), colour, the background and foreground colours of a text entry in this
// style, angle (kept; text is drawn unrotated), horizontal and vertical alignment.
struct IText
{
  static constexpr int kMaxFontName = 64;

  float mSize = 14.0f;
  char mFont[kMaxFontName] = {};
  IColor mFGColor = IColor(255, 0, 0, 0);
  IColor mTextEntryBGColor = IColor(255, 255, 255, 255);
  IColor mTextEntryFGColor = IColor(255, 0, 0, 0);
  float mAngle = 0.0f;
  EAlign mAlign = kAlignCenter;
  EVAlign mVAlign = kVAlignMiddle;

  IText() = default;
  IText(float size, const IColor& color, const char* font = nullptr, EAlign align = kAlignCenter,
        EVAlign valign = kVAlignMiddle, float angle = 0.0f,
        const IColor& textEntryBG = IColor(255, 255, 255, 255),
        const IColor& textEntryFG = IColor(255, 0, 0, 0))
      : mSize(size), mFGColor(color), mTextEntryBGColor(textEntryBG), mTextEntryFGColor(textEntryFG),
        mAngle(angle), mAlign(align), mVAlign(valign)
  {
    SetFont(font);
  }
  void SetFont(const char* font)
  {
    std::memset(mFont, 0, sizeof(mFont));
    if (font)
      std::strncpy(mFont, font, kMaxFontName - 1);
  }
};

// How a drawing is composited: source over, with the weight as opacity (1.0 normal, 0.25 for a
// disabled control).
struct IBlend
{
  float mWeight = 1.0f;

  IBlend() = default;
  explicit IBlend(float weight) : mWeight(weight) {}
};

// The modifiers of a mouse event: left and right button, shift, control/command, alt/option, and
// the touch that caused it.
struct IMouseMod
{
  bool L = false;
  bool R = false;
  bool S = false;
  bool C = false;
  bool A = false;
  int touchID = 0;
  float touchRadius = 0.0f;

  IMouseMod() = default;
  IMouseMod(bool l, bool r, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
  void Clear() { *this = IMouseMod(); }
};

// Virtual key codes of IKeyPress::VK (the values of the common desktop key-code table).
enum EVirtualKey : int
{
  kVK_NONE = 0,
  kVK_BACK = 0x08,
  kVK_TAB = 0x09,
  kVK_RETURN = 0x0D,
  kVK_SHIFT = 0x10,
  kVK_CONTROL = 0x11,
  kVK_MENU = 0x12,
  kVK_ESCAPE = 0x1B,
  kVK_SPACE = 0x20,
  kVK_END = 0x23,
  kVK_HOME = 0x24,
  kVK_LEFT = 0x25,
  kVK_UP = 0x26,
  kVK_RIGHT = 0x27,
  kVK_DOWN = 0x28,
  kVK_DELETE = 0x2E,
  // '0'..'9' and 'A'..'Z' are their ASCII codes.
};

// One key event: the text the key types with no modifier but Shift (exactly one character as
// UTF-8, NUL-terminated, else empty), its virtual key, and the modifiers.
struct IKeyPress
{
  char utf8[5] = {};
  int VK = kVK_NONE;
  bool S = false;
  bool C = false;
  bool A = false;

  IKeyPress() = default;
  IKeyPress(const char* text, int vk, bool s = false, bool c = false, bool a = false)
      : VK(vk), S(s), C(c), A(a)
  {
    if (text)
      std::strncpy(utf8, text, sizeof(utf8) - 1);
  }
};

// Handles a key no control took: true when handled (the event then goes no further).
using IKeyHandlerFunc = std::function<bool(const IKeyPress& key, bool isUp)>;
// Run by IControl::SetDirty(true) after a value change; may be empty.
using IControlActionFunc = std::function<void(IControl* caller)>;

// Drag direction of a knob: 0 vertical, anything else horizontal (other values are kept as given).
enum EDirection : int
{
  kVertical = 0,
  kHorizontal = 1
};

// What a corner drag-resize changes.
enum EResizeMode : int
{
  kResizeScale = 0,
  kResizeSize = 1
};

enum EMessageBoxType : int
{
  kMB_OK = 0,
  kMB_OKCANCEL = 1
};

enum EMsgBoxResult : int
{
  kNoResult = 0,
  kOK = 1,
  kCANCEL = 2
};

enum class ECursor : int
{
  kArrow = 0,
  kSizeNWSE, // diagonal resize, for the corner resizer
};
} // namespace iplug
