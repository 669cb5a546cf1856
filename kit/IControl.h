#pragma once

#include "kit/IBitmap.h"
#include "kit/IGraphicsStructs.h"

#include <string>
#include <vector>

namespace iplug
{
class IGEditorDelegate;
class IGraphics;
class IParam;
class IPopupMenu;

// One control of an editor context: its draw and target rectangles, text style, value slots (a
// normalised value each, linked to a parameter or not), tag and group, tooltip, disabled state
// and blend, and the mouse, key and drawing operations the context calls. The context owns its
// controls (IGraphics::AttachControl).
//
// Every operation a subclass may override is virtual and the kit calls it virtually, so a class
// that limits its value in SetDirty, or ignores SetValue, does so on every path.
//
// [main-thread] Every member, like the editor context that owns the control.
class IControl
{
public:
  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IControlActionFunc actionFunc = nullptr);
  virtual ~IControl() = default;

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // The context the control is attached to, and that context's delegate (the plug-in); null
  // while it is not attached.
  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }

  // Value slots. Slot 0 exists always; the values are normalised (0..1 once SetDirty has run).
  int NVals() const { return static_cast<int>(mVals.size()); }
  int GetParamIdx(int valIdx = 0) const;
  void SetParamIdx(int paramIdx, int valIdx = 0);
  // The linked parameter of slot valIdx, or null.
  const IParam* GetParam(int valIdx = 0) const;
  // True when any slot is linked to paramIdx.
  bool LinkedToParam(int paramIdx) const;
  double GetValue(int valIdx = 0) const;
  virtual void SetValue(double value, int valIdx = 0);

  // A value the plug-in sends: passed over while this control holds the mouse; otherwise
  // SetValue, then SetDirty(false).
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  // A value the user entered (prompt, menu): when it differs from the current one, SetValue and
  // SetDirty(true).
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  // The linked parameter's default (normalised) into the slot (every slot for kNoValIdx), then
  // SetDirty(true).
  virtual void SetValueToDefault(int valIdx = kNoValIdx);

  // Marks the control for redraw after clamping its values to 0..1. With triggerAction, for each
  // linked slot (every slot for kNoValIdx): the other controls of that parameter are given the
  // value (SetValueFromDelegate), then the value goes to the plug-in
  // (IEditorDelegate::SendParameterValueFromUI with its flag set: stored, the host told, and
  // OnParamChange (idx, kSourceUI, -1) run before this returns, so a correction the plug-in
  // writes back reaches the other controls last); then the action function runs.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  // Disabled: blend weight 0.25 and no mouse input; enabled: weight 1.0. Marks for redraw.
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }
  const IBlend& GetBlend() const { return mBlend; }

  void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
  const char* GetTooltip() const { return mTooltip.c_str(); }
  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.c_str(); }

  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r) { mRECT = mTargetRECT = r; }
  const IText& GetText() const { return mText; }
  void SetText(const IText& text) { mText = text; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  bool GetPromptDisabled() const { return mDisablePrompt; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool GetDoubleClickAsClick() const { return mDoubleClickAsClick; }
  void SetActionFunction(IControlActionFunc func) { mActionFunc = std::move(func); }

  // False everywhere for an empty target rectangle.
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  // The value slot at a point: 0.
  virtual int GetValIdxForPos(float x, float y) const;

  // Opens the kit's value prompt for slot valIdx over the control's rectangle
  // (IGraphics::PromptUserInput); nothing without a linked parameter or with the prompt disabled.
  virtual void PromptUserInput(int valIdx = 0);
  // The prompt's or a menu's answer: null (dismissed) does nothing; else the chosen index's
  // value of the linked parameter, normalised, goes to SetValueFromUserInput.
  virtual void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx);

  // Mouse, in logical units. The defaults: a right-button down opens the value prompt; a
  // double-click resets to the default; up, drag and wheel do nothing; over and out set and clear
  // the mouse-over flag and mark the control for redraw.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // Keys: not handled (false), so they go on to the context's key handler.
  virtual bool OnKeyDown(float x, float y, const IKeyPress& key);
  virtual bool OnKeyUp(float x, float y, const IKeyPress& key);

  // Called by the context: once attached; after a rescale (EndDragResize); after every resize.
  virtual void OnInit() {}
  virtual void OnRescale() {}
  virtual void OnResize() {}
  // Paints the control; the context has clipped to the area being redrawn. Draws nothing here.
  virtual void Draw(IGraphics& g);

protected:
  struct Val
  {
    int paramIdx = kNoParameter;
    double value = 0.0;
  };

  IRECT mRECT;
  IRECT mTargetRECT;
  IText mText;
  int mTextEntryLength = kDefaultTextEntryLength;
  bool mDisablePrompt = true;
  bool mDisabled = false;
  IBlend mBlend;
  std::vector<Val> mVals;
  int mTag = kNoTag;
  std::string mGroup;
  std::string mTooltip;
  bool mMouseIsOver = false;
  bool mDoubleClickAsClick = false;
  IControlActionFunc mActionFunc;
  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;

  static constexpr int kDefaultTextEntryLength = 7;

private:
  friend class IGraphics;
  bool mDirty = true;
};

// What a bitmap control adds: its bitmap, and drawing the frame for the value.
// [main-thread] Every member, as IControl.
class IBitmapBase
{
public:
  IBitmapBase(IControl* owner, const IBitmap& bitmap) : mControl(owner), mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;

  // The frame for slot 0's value v of N frames, 1 + int(0.5 + v (N - 1)) clipped to 1..N, at one
  // frame's size centred in the control's rectangle, with the control's blend.
  void DrawBitmap(IGraphics& g) const;
  // Frame number for value (1-based).
  int FrameForValue(double value) const;

  const IBitmap& GetBitmap() const { return mBitmap; }

protected:
  IControl* mControl;
  IBitmap mBitmap;
};
} // namespace iplug
