#pragma once

#include "kit/IHostCallbacks.h"
#include "kit/IPlugPluginBase.h"

#include <atomic>

namespace iplug
{
// What every API wrapper adds to the plug-in base: the main-thread timer that calls OnIdle, the
// parameter-value paths that tell the host, and the host's notifications (IHostCallbacks).
class IPlugAPIBase : public IPluginBase
{
public:
  using IPluginBase::IPluginBase;

  // [main-thread] Called on every tick of the kit's timer (every kIdleTimerMs) for the whole life
  // of the instance, editor open or not. The default does nothing.
  virtual void OnIdle() {}

  // [main-thread] One tick of the timer. The driver of the instance (a host's main loop, or a test
  // standing in for it) calls it every kIdleTimerMs. With an editor open, the window's pending
  // events are handled first; then the values sent to the controls from other threads reach them,
  // OnIdle runs, and the editor redraws what changed and shows it.
  void OnTimerTick();

  // [main-thread] Tells the host the editor's new pixel size.
  void EditorResizeFromUI(int pixelWidth, int pixelHeight) override;

  // [any-thread] Host side: installs the host's notification receiver (null removes it). The
  // receiver must outlive its installation.
  void SetHostCallbacks(IHostCallbacks* callbacks)
  {
    mHostCallbacks.store(callbacks, std::memory_order_release);
  }
  IHostCallbacks* GetHostCallbacks() const { return mHostCallbacks.load(std::memory_order_acquire); }

  // [any-thread] Stores a parameter value given in normalised form (from normalised, stepped,
  // clamped, previous value kept, one atomic store) and informs the host. With callOnParamChange
  // it then runs OnParamChange (paramIdx, kSourceUI, -1); without, the handler is not called. An
  // index outside the list does nothing.
  void SetParameterValue(int paramIdx, double normalizedValue, bool callOnParamChange = false);

  // [main-thread] An editor control changed a parameter. Stores it and informs the host; with the
  // flag set OnParamChange (paramIdx, kSourceUI, -1) runs before this returns.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue, bool callOnParamChange) override;

  // [any-thread] Host side: shows a value the host set on the parameter's controls
  // (SendParameterValueFromDelegate: from another thread than the main one at the next timer
  // tick). A host's parameter change through the wrapper is: IParam::Set, this, then
  // OnParamChange (paramIdx, kSourceHost, -1), all on the host's thread.
  void SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
  {
    SendParameterValueFromDelegate(paramIdx, value, normalized);
  }

  // [any-thread] Tells the host that a parameter changed (normalised value), or that the preset or
  // state changed as a whole. Nothing happens while no receiver is installed.
  void InformHostOfParamChange(int paramIdx, double normalizedValue);
  virtual void InformHostOfPresetChange();

private:
  std::atomic<IHostCallbacks*> mHostCallbacks{nullptr};
};
} // namespace iplug
