#pragma once

namespace iplug
{
class IGEditorDelegate;
class IGraphics;

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;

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
  IMouseMod(bool l, bool r, bool s, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
};

// One control of an editor context: the parameter it is linked to (or kNoParameter), the tag the
// plug-in finds it by (or kNoTag), its normalised value, and whether it is disabled or needs a
// redraw. Only what the plug-in core relies on; drawing and mouse handling belong to the editor's
// control classes.
//
// Main thread only, like the editor context that owns it.
class IControl
{
public:
  explicit IControl(int paramIdx = kNoParameter) : mParamIdx(paramIdx) {}
  virtual ~IControl() = default;

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  int GetParamIdx() const { return mParamIdx; }
  int GetTag() const { return mTag; }

  // The editor context the control is attached to, and that context's delegate (the plug-in);
  // null while it is not attached.
  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const;

  double GetValue() const { return mValue; }
  void SetValue(double normalized) { mValue = normalized; }

  // A value the plug-in sends (IGEditorDelegate::SendParameterValueFromDelegate). Ignored while
  // the control holds the mouse, so a drag in progress is not pulled away; otherwise stored, and
  // the control is marked for redraw when the value changed.
  virtual void SetValueFromDelegate(double normalized);

  // Marks the control for redraw. With triggerAction a linked control also sends its value to the
  // plug-in (IEditorDelegate::SendParameterValueFromUI with its flag set, which informs the host
  // and runs the parameter-change handler with kSourceUI before this returns), then shows it on
  // the other controls of the same parameter.
  virtual void SetDirty(bool triggerAction = true);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  // A disabled control shows its value but takes no input. Setting the same state again changes
  // nothing; a change marks the control for redraw.
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }

private:
  friend class IGraphics;

  int mParamIdx;
  int mTag = kNoTag;
  IGraphics* mGraphics = nullptr;
  double mValue = 0.0;
  bool mDirty = false;
  bool mDisabled = false;
};
} // namespace iplug
