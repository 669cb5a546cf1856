#pragma once

// A reference parameter set stored into the copies an engine reads, one atomic store each, as the
// parameter handler stores them. The host's bypass is not a copy: each rig sets it its own way.

#include "engine/Engine.h"
#include "tests/engine/OracleEngine.h"
#include "tests/support/BlockBuffers.h"

namespace talvo_test
{
inline void StoreCopies(IEngine& e, const RefParams& p)
{
  Store(e.mByPass, p.byPass);
  Store(e.mProcessingMode, p.processingMode);
  Store(e.mFilterSlope, p.filterSlope);
  Store(e.mMonitorMode, p.monitorMode);
  Store(e.mMonitorPlacement, p.monitorPlacement);
  Store(e.mSwapLeftRight, p.swapLeftRight);
  Store(e.mMonitorSideChain, p.monitorSideChain);
  Store(e.mOutputVolume, p.outputVolume);
  for (int i = 0; i < 4; ++i)
    Store(e.mXOverFreq[i], p.xOverFreq[i]);
  for (int b = 0; b < 5; ++b)
  {
    Store(e.mCHRoute[b], p.chRoute[b]);
    Store(e.mBandGain[b], p.bandGain[b]);
  }
}
} // namespace talvo_test
