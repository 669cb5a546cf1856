/*
 * Builds the Audio Unit instance from both bases and answers the host's latency, view-class and
 * state requests, staging state in a local chunk so the caller's chunk is only filled on success.
 */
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
  // The count rises whether or not a receiver is installed.
  mLatencyNotifications.fetch_add(1, std::memory_order_relaxed);
  if (IHostCallbacks* host = GetHostCallbacks())
    host->OnLatencyChanged(samples);
}

bool IPlugAU::GetViewClassInfo(WDL_String& className) const
{
  if (!HasUI())
    return false;
  className.Set(mViewFactoryClassName.Get());
  return true;
}

bool IPlugAU::GetState(IStateChunk& state) const
{
  // Serialised aside so that a failure half way never hands the host a partial state.
  IStateChunk chunk;
  const bool ok = SerializeState(chunk);
  // Cleared before the result is checked, so a failed serialisation leaves state empty rather than
  // holding older data.
  state.Clear();
  if (!ok)
    return false;
  state = chunk;
  return true;
}

bool IPlugAU::SetState(const uint8_t* data, int size)
{
  IStateChunk chunk;
  // Only a failed copy returns here; null data or a size of 0 leaves the chunk empty and
  // UnserializeState decides.
  if (data && size > 0 && chunk.PutBytes(data, size) < 0)
    return false;
  if (UnserializeState(chunk, 0) < 1)
    return false;
  OnRestoreState();
  return true;
}
} // namespace iplug
