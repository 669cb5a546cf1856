#pragma once

#include "kit/IPlugAU.h"

#include <atomic>

// Latency reporting: the one way the plug-in tells the host its latency. A mixin without virtual
// operations; the plug-in passes itself in.
class IExtPDCHandler
{
public:
  // [any-thread] Main, audio under the engine lock, reset, parameter: reports samples to the host,
  // or drops the report while the kit has not identified the host yet (a host that has not
  // initialised the plug-in has no listener for it).
  void SetHostLatency(iplug::IPlugAU* plug, int samples);

  // The latency the plug-in wants the host to see, in samples. Written by the reset path and the
  // parameter handler, read by the processing entry and the idle handler: any thread.
  std::atomic<int> mLatency{0};
};
