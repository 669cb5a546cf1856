#pragma once

#include "kit/IPlugConstants.h"
#include "kit/IPlugParameter.h"
#include "kit/WDLPtrList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace iplug
{
class IGraphics;

// The side of a plug-in that an editor talks to: the parameter list, parameter-change calls and
// the editor hooks. Owns its parameters.
class IEditorDelegate
{
public:
  // [host-thread: open] and [host-thread: close], with the instance.
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // [any-thread] (the list never changes shape after construction). Null for an index outside
  // 0..NParams()-1.
  IParam* GetParam(int paramIdx) const { return mParams.Get(paramIdx); }
  int NParams() const { return mParams.GetSize(); }

  // [caller-thread] The thread of the change: a parameter changed, or a command tag was sent. The default
  // passes the index on to the one-argument form, which does nothing.
  virtual void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);

  // [main-thread] The editor opened or is about to close. The defaults do nothing.
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  // [host-thread: state] After a state was restored. The default has nothing to do:
  // the values are set and the plug-in has had its OnParamChange calls.
  virtual void OnRestoreState() {}

  // [host-thread: open or state] After every parameter value is set: OnParamChange
  // (i, source, -1) for i = 0..NParams()-1, in index order.
  void OnParamReset(EParamChangeSource source);

  // [main-thread] An editor control changed a parameter (normalised value). Stores it (from
  // normalised, stepped, clamped, previous kept, atomic); with the flag set it also runs
  // OnParamChange (paramIdx, kSourceUI, -1) before returning. An index outside the list does
  // nothing. The plug-in API base adds the host notification.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue, bool callOnParamChange);

private:
  WDL_PtrList<IParam> mParams;
};

// The editor delegate of the graphics toolkit: owns the open editor context and passes values to
// its controls.
//
// Threads. The controls belong to the main thread: the thread that constructed the instance (a
// host creates and drives its plug-in views there). A value sent to the controls from any other
// thread (a host's parameter thread, a restore thread) is not passed on at once: the parameter is
// marked, and the kit's timer (IPlugAPIBase::OnTimerTick) gives every marked parameter's current
// value to its controls on the main thread. Nothing is marked while no editor is open: an editor
// shows every current value when it opens.
class IGEditorDelegate : public IEditorDelegate
{
public:
  // [host-thread: open] and [host-thread: close], with the instance; the constructing thread
  // becomes the instance's main thread.
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // [main-thread] The open editor context, or null. Any other thread may only test it for null.
  IGraphics* GetUI() const { return mGraphics.load(std::memory_order_acquire); }

  // [any-thread] Whether the caller runs on the instance's main thread.
  bool IsMainThread() const { return std::this_thread::get_id() == mMainThread; }

  // [any-thread] Gives a parameter value to every control linked to paramIdx
  // (IControl::SetValueFromDelegate, which passes over a control that holds the mouse). A real
  // value (normalized false) is put into normalised form first (IParam::ToNormalizedForm). No-op
  // without an editor or for an index outside the list; off the main thread the parameter is
  // marked and its controls follow at the next timer tick.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // [host-thread: open] The plug-in's two editor functions: one makes a new editor context, one
  // attaches the controls to it. Each replaces the previous one; both are kept for the delegate's life.
  using MakeGraphicsFunction = std::function<IGraphics*()>;
  using LayoutFunction = std::function<void(IGraphics*)>;
  void SetMakeGraphicsFunc(MakeGraphicsFunction func) { mMakeGraphicsFunc = std::move(func); }
  void SetLayoutFunc(LayoutFunction func) { mLayoutFunc = std::move(func); }

  // [main-thread] Runs the make-graphics function (null without one). The kit owns the result.
  virtual IGraphics* CreateGraphics();
  // [main-thread] Runs the layout function on graphics.
  virtual void LayoutUI(IGraphics* graphics);

  // [main-thread] Opens the editor, as a host's request for the view does: CreateGraphics, the
  // new context becomes GetUI(), LayoutUI, OnUIOpen, then its window opens as a child of
  // parentWindow (an X11 window id; 0 runs headless). Each opening builds a new context. Returns
  // the open context, or null when none could be made (no make-graphics function, or the layout
  // failed: the context is then deleted). An editor already open is returned as it is.
  IGraphics* OpenEditor(uintptr_t parentWindow = 0);
  // [main-thread] OnUIClose, then the context is deleted with its window, controls, resizer,
  // overlays and key handler. No-op when closed.
  void CloseEditor();

  // [main-thread] The editor's pixel size changed (IGraphics::Resize); the host may resize the
  // window it gave as parent. The default has no host to ask.
  virtual void EditorResizeFromUI(int pixelWidth, int pixelHeight)
  {
    (void)pixelWidth;
    (void)pixelHeight;
  }

  // [main-thread] From the kit's timer: gives each parameter marked by a call from another thread
  // its current value (normalised form) on its controls, through SendParameterValueFromDelegate.
  // With no editor open the marks are dropped.
  void SendDeferredParameterValues();

private:
  std::atomic<IGraphics*> mGraphics{nullptr};
  MakeGraphicsFunction mMakeGraphicsFunc;
  LayoutFunction mLayoutFunc;
  std::thread::id mMainThread;
  std::unique_ptr<std::atomic<bool>[]> mDeferredValues; // one mark per parameter
};
} // namespace iplug
