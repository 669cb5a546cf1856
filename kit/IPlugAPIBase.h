#pragma once

#include "kit/IPlugPluginBase.h"

namespace iplug
{
// What every API wrapper adds to the plug-in base: the main-thread timer that calls OnIdle.
class IPlugAPIBase : public IPluginBase
{
public:
  using IPluginBase::IPluginBase;

  // Main thread: called on every tick of the kit's timer (every kIdleTimerMs) for the whole life
  // of the instance, editor open or not. The default does nothing.
  virtual void OnIdle() {}

  // Main thread: one tick of the timer. The driver of the instance (the wrapper's timer, or a
  // host or test standing in for it) calls it.
  void OnTimerTick() { OnIdle(); }
};
} // namespace iplug
