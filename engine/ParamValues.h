#pragma once

// Values of the enumerated parameters, shared by the parameter copies and the engine.
// [any-thread] Constants only.

enum EProcessingMode
{
  kProcessingStereo = 0,
  kProcessingLeft,
  kProcessingRight,
  kProcessingMidSum,
  kProcessingSideDiff,
  kProcessingMultiChannel,
  kNumProcessingModes
};

enum EFilterSlope
{
  kSlope24dBOct = 0,
  kSlope48dBOct,
  kNumFilterSlopes
};

enum EMonitorMode
{
  kMonitorStereo = 0,
  kMonitorLeft,
  kMonitorRight,
  kMonitorMidSum,
  kMonitorSideDiff,
  kNumMonitorModes
};

enum EMonitorPlacement
{
  kPlacementOff = 0,
  kPlacementCenter,
  kPlacementLeft,
  kPlacementRight,
  kNumMonitorPlacements
};

enum ECHRoute
{
  kOutputPair12 = 0,
  kOutputPair34,
  kOutputPair56,
  kOutputPair78,
  kOutputPair910,
  kNumCHRoutes
};
