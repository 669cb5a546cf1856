#pragma once

#include "kit/IPlugAPIBase.h"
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
  IPlugAU(const IPlugInstanceInfo& info, const IPlugConfig& config);
  ~IPlugAU() override = default;

  // Any thread (main, audio, reset, parameter): stores the latency as ReportedLatency and tells
  // the host's listeners that the latency property changed.
  void SetLatency(int samples) override;

  // Any thread: how many latency-property notifications the host's listeners have had.
  int NLatencyNotifications() const { return mLatencyNotifications.load(std::memory_order_relaxed); }

  // Any thread: the editor view factory class the instance was created with.
  const char* GetViewFactoryClassName() const { return mViewFactoryClassName.Get(); }

private:
  WDL_String mViewFactoryClassName;
  std::atomic<int> mLatencyNotifications{0};
};
} // namespace iplug
