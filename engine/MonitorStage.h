#pragma once

#include "engine/ParamValues.h"
#include "engine/Units.h"

// The last stage of the engine: what the user listens to (both channels, one channel, mid or side),
// where a one-signal selection sits, and the output volume gain. Pure functions of their arguments.
// [audio-thread] No allocation, no system calls; the caller holds the engine lock.

struct IMonitorPair
{
  double left = 0.0;
  double right = 0.0;
};

// Maps the processed pair (l, r) to the pair written to the outputs. A mode outside 1..4 acts as
// stereo and a placement outside 1..3 as Off, so stray values from a state never mute the output.
// With placement Off each selection keeps its natural place: left on the left, right on the right,
// mid on both, side on both in opposite polarity.
inline IMonitorPair ApplyMonitor(int monitorMode, int placement, double l, double r) noexcept
{
  double v;
  switch (monitorMode)
  {
  case kMonitorLeft:
    v = l;
    if (placement == kPlacementCenter)
      return {v, v};
    if (placement == kPlacementRight)
      return {0.0, v};
    return {v, 0.0};
  case kMonitorRight:
    v = r;
    if (placement == kPlacementCenter)
      return {v, v};
    if (placement == kPlacementLeft)
      return {v, 0.0};
    return {0.0, v};
  case kMonitorMidSum:
    v = (r + l) * 0.5;
    if (placement == kPlacementLeft)
      return {v, 0.0};
    if (placement == kPlacementRight)
      return {0.0, v};
    return {v, v};
  case kMonitorSideDiff:
    v = (l - r) * 0.5;
    if (placement == kPlacementCenter)
      return {v, v};
    if (placement == kPlacementLeft)
      return {v, 0.0};
    if (placement == kPlacementRight)
      return {0.0, v};
    return {v, -v};
  default:
    return {l, r};
  }
}

// Gain of the output volume in dB (DecibelsToGain: -144 dB and below, and a value that is not a
// number, are silence).
inline double OutputVolumeGain(double volumeDb) noexcept
{
  return DecibelsToGain(volumeDb);
}
