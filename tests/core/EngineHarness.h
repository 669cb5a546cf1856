#pragma once

// The plug-in's engine driven as the host's audio side would (TalvoRig), set up the way the engine
// tests start (512-frame blocks), with the reference's parameter sets applied to the copies.

#include "tests/engine/OracleEngine.h"
#include "tests/engine/StoreCopies.h"
#include "tests/support/TalvoRig.h"

namespace talvo_test
{

struct EngineHarness : TalvoRig
{
  explicit EngineHarness(double sampleRate = 44100.0, int blockSize = 512) : TalvoRig(sampleRate, blockSize)
  {
  }

  // The copies the engine reads, set directly as the parameter handler would store them, and the
  // host's bypass.
  void Apply(const RefParams& p)
  {
    StoreCopies(*plug, p);
    Processor().SetBypassed(p.hostBypassed);
  }
};

} // namespace talvo_test
