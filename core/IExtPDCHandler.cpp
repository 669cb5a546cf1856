/*
 * Passes latency reports to the kit, and drops them while the host is still uninitialised.
 */
#include "core/IExtPDCHandler.h"

void IExtPDCHandler::SetHostLatency(iplug::IPlugAU* plug, int samples)
{
  if (plug->GetHost() == iplug::kHostUninit)
    return;
  plug->SetLatency(samples);
}
