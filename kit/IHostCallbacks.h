#pragma once

namespace iplug
{
// What the host hears from an instance: the notifications an API wrapper turns into its own host
// calls (parameter listeners, the latency property, the preset/state property). A host, or a test
// standing in for one, installs an implementation on the instance with
// IPlugAPIBase::SetHostCallbacks; with none installed the notifications go nowhere.
//
// [caller-thread] Each call arrives on the thread that caused it (main, parameter, audio or reset
// thread), so an implementation is thread-safe and returns quickly. The defaults ignore the call.
class IHostCallbacks
{
public:
  virtual ~IHostCallbacks() = default;

  // A parameter value was changed by the plug-in or its editor: paramIdx and the normalised
  // value (0..1) the plug-in passed on.
  virtual void OnParameterChanged(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }
  // The plug-in's latency property changed to samples.
  virtual void OnLatencyChanged(int samples) { (void)samples; }
  // The plug-in's preset or state changed as a whole; the host should read it again.
  virtual void OnPresetChanged() {}
  // [main-thread] The editor's window is now pixelWidth x pixelHeight; a host resizes the window
  // it gave the editor as parent.
  virtual void OnEditorResized(int pixelWidth, int pixelHeight)
  {
    (void)pixelWidth;
    (void)pixelHeight;
  }
};
} // namespace iplug
