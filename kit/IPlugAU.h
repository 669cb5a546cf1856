#pragma once

#include "kit/AUInterface.h"
#include "kit/IPlugAPIBase.h"
#include "kit/IPlugAUWrapper.h"
#include "kit/IPlugConfig.h"
#include "kit/IPlugProcessor.h"

#include <atomic>

namespace iplug
{
// The Audio Unit plug-in: plug-in base and processor in one object. Calls through either base
// reach the plug-in's overrides.
class IPlugAU : public IPlugAPIBase, public IPlugProcessor
{
public:
  // [host-thread: open] and [host-thread: close].
  IPlugAU(const IPlugInstanceInfo& info, const IPlugConfig& config);
  ~IPlugAU() override = default;

  // [any-thread] Main, audio, reset, parameter: stores the latency as ReportedLatency and tells
  // the host's listeners that the latency property changed (IHostCallbacks::OnLatencyChanged).
  void SetLatency(int samples) override;

  // [any-thread] How many latency-property notifications the host's listeners have had.
  int NLatencyNotifications() const { return mLatencyNotifications.load(std::memory_order_relaxed); }

  // [any-thread] The editor view factory class the instance was created with.
  const char* GetViewFactoryClassName() const { return mViewFactoryClassName.Get(); }
  // [any-thread] The host's question for the editor view's class. False ("the property does not
  // exist") while the plug-in offers no editor; else the factory class name goes into className.
  bool GetViewClassInfo(WDL_String& className) const;

  // [host-thread: state] Normally the main thread: the state the host stores with its project. state is
  // replaced by a fresh serialisation; when SerializeState fails, state is left empty and the
  // result is false (the host then saves no state data).
  bool GetState(IStateChunk& state) const;
  // [host-thread: state] Restores a state the host hands back (null or size <= 0: nothing).
  // Unserialises from position 0; a result below 1 (nothing read, or a chunk that ends early) is
  // reported to the host as an invalid value and gives false. On success OnRestoreState runs.
  bool SetState(const uint8_t* data, int size);

  // [any-thread] The Audio Unit requests of this instance and what the host set through them; the
  // requests' own threads as IPlugAUWrapper says.
  IPlugAUWrapper& AUWrapper() { return mAUWrapper; }

  // [host-thread: request] The Component Manager dispatcher. Open (params[0] the host's handle, storage a
  // void** slot) creates the instance with makePlug (null memory, so with new), drops the preset slots that
  // are not initialised and puts the instance into the slot; close deletes the instance given as
  // storage; every Audio Unit selector goes to that instance's handler with the arguments
  // unpacked from params. Never throws.
  using MakePlugFunc = IPlugAU* (*)(void* memory);
  static TalvoStatus IPlugAUEntry(TalvoComponentParameters* params, void* storage, MakePlugFunc makePlug);
  // [any-thread] The handler the plug-in interface's lookup hands out for an Audio Unit selector
  // (IPlugAUMethods, IPlugAUViewMethods); null for any other selector, MIDI ones included. The
  // dispatcher and the lookup read one table of the selectors.
  static TalvoMethod LookupMethod(int selector);

private:
  WDL_String mViewFactoryClassName;
  std::atomic<int> mLatencyNotifications{0};
  IPlugAUWrapper mAUWrapper{*this};
};
} // namespace iplug
