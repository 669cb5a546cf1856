#pragma once

// The plug-in's engine driven as the host's audio side would (TalvoRig), set up the way the engine
// tests start (512-frame blocks), with the reference's parameter sets applied to the copies.

#include "tests/engine/OracleEngine.h"
#include "tests/support/TalvoRig.h"

namespace talvo_test
{

struct EngineHarness : TalvoRig
{
  explicit EngineHarness(double sampleRate = 44100.0, int blockSize = 512) : TalvoRig(sampleRate, blockSize)
  {
  }

  // The copies the engine reads, set directly as the parameter handler would store them.
  void Apply(const RefParams& p)
  {
    TALVO& t = *plug;
    Store(t.mByPass, p.byPass);
    Store(t.mProcessingMode, p.processingMode);
    Store(t.mFilterSlope, p.filterSlope);
    Store(t.mMonitorMode, p.monitorMode);
    Store(t.mMonitorPlacement, p.monitorPlacement);
    Store(t.mSwapLeftRight, p.swapLeftRight);
    Store(t.mMonitorSideChain, p.monitorSideChain);
    Store(t.mOutputVolume, p.outputVolume);
    for (int i = 0; i < 4; ++i)
      Store(t.mXOverFreq[i], p.xOverFreq[i]);
    for (int b = 0; b < 5; ++b)
    {
      Store(t.mCHRoute[b], p.chRoute[b]);
      Store(t.mBandGain[b], p.bandGain[b]);
    }
    Processor().SetBypassed(p.hostBypassed);
  }
};

} // namespace talvo_test
