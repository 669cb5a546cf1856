#pragma once

#include "kit/IPlugConstants.h"
#include "kit/IPlugParameter.h"
#include "kit/WDLPtrList.h"

#include <atomic>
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
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Any thread (the list never changes shape after construction). Null for an index outside
  // 0..NParams()-1.
  IParam* GetParam(int paramIdx) const { return mParams.Get(paramIdx); }
  int NParams() const { return mParams.GetSize(); }

  // The thread of the change: a parameter changed, or a command tag was sent. The default passes
  // the index on to the one-argument form, which does nothing.
  virtual void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);

  // Main thread: the editor opened or is about to close. The defaults do nothing.
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  // Thread of the host's state call, after a state was restored. The default has nothing to do:
  // the values are set and the plug-in has had its OnParamChange calls.
  virtual void OnRestoreState() {}

  // Thread of the initialisation or restore, after every parameter value is set: OnParamChange
  // (i, source, -1) for i = 0..NParams()-1, in index order.
  void OnParamReset(EParamChangeSource source);

  // Main thread: an editor control changed a parameter (normalised value). Stores it (from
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
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Main thread: the open editor context, or null. Any other thread may only test it for null.
  IGraphics* GetUI() const { return mGraphics.load(std::memory_order_acquire); }

  // Any thread: whether the caller runs on the instance's main thread.
  bool IsMainThread() const { return std::this_thread::get_id() == mMainThread; }

  // Any thread. Gives a parameter value to every control linked to paramIdx
  // (IControl::SetValueFromDelegate, which passes over a control that holds the mouse). A real
  // value (normalized false) is put into normalised form first (IParam::ToNormalizedForm). No-op
  // without an editor or for an index outside the list; off the main thread the parameter is
  // marked and its controls follow at the next timer tick.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // Main thread: the editor opens with graphics, a context whose controls are attached. The
  // delegate takes ownership, then runs OnUIOpen. A context already open is closed first.
  void OpenUI(IGraphics* graphics);
  // Main thread: OnUIClose, then the context and its controls are deleted. No-op when closed.
  void CloseUI();

  // Main thread, from the kit's timer: gives each parameter marked by a call from another thread
  // its current value (normalised form) on its controls, through SendParameterValueFromDelegate.
  // With no editor open the marks are dropped.
  void SendDeferredParameterValues();

private:
  std::atomic<IGraphics*> mGraphics{nullptr};
  std::thread::id mMainThread;
  std::unique_ptr<std::atomic<bool>[]> mDeferredValues; // one mark per parameter
};
} // namespace iplug
