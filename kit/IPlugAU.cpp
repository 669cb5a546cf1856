#include "kit/IPlugAU.h"

namespace iplug
{
IPlugAU::IPlugAU(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : IPlugAPIBase(config, kAPIAU), IPlugProcessor(config, kAPIAU),
      mViewFactoryClassName(info.mCocoaViewFactoryClassName)
{
}

void IPlugAU::SetLatency(int samples)
{
  IPlugProcessor::SetLatency(samples);
  mLatencyNotifications.fetch_add(1, std::memory_order_relaxed);
}
} // namespace iplug
