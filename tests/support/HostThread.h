#pragma once

#include "core/TALVO.h"

#include <thread>

namespace talvo_test
{
// Sets a parameter as a host does through the kit, on a thread of its own: the value is stored,
// handed to the controls (which follow at the next timer tick, being off the main thread), then
// the handler runs. Returns once that thread has finished.
inline void HostSetsOnItsThread(TALVO& plug, int paramIdx, double value)
{
  std::thread hostThread(
      [&plug, paramIdx, value]
      {
        plug.GetParam(paramIdx)->Set(value);
        plug.SendParameterValueFromAPI(paramIdx, value, false);
        plug.OnParamChange(paramIdx, iplug::kSourceHost, -1);
      });
  hostThread.join();
}
} // namespace talvo_test
