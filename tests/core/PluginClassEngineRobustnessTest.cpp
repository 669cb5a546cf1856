// A rate change on an open instance, through the plug-in class's reset handler: the engine stays
// finite. The engine's own robustness is tested in tests/engine.

#include "tests/core/EngineHarness.h"
#include "tests/support/HarnessSteps.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace talvo_test;

// An open instance moved to a rate at which its crossovers lie above half the rate.
TEST(EngineRobustness, RateChangeOnAnOpenInstanceStaysFinite)
{
  for (int slope : {kSlope24dBOct, kSlope48dBOct})
  {
    SCOPED_TRACE(testing::Message() << "slope " << slope);
    EngineHarness h(8000.0, 256);
    RefParams p;
    p.filterSlope = slope;
    p.bandGain[kBandHF] = 0.0; // default crossovers (8 kHz at the top), HF muted
    h.Apply(p);
    for (double fs : {8000.0, 11025.0, 8000.0, 22050.0})
    {
      h.plug->SetSampleRate(fs);
      h.plug->OnReset();
      for (int block = 0; block < 30; ++block)
      {
        h.NoiseIn(static_cast<uint32_t>(block + 7));
        h.Run();
        const BlockStats s = Scan(h, 2);
        ASSERT_TRUE(s.finite) << "fs " << fs << " block " << block;
        ASSERT_LT(s.peak, 16.0) << "fs " << fs << " block " << block;
      }
    }
  }
}
