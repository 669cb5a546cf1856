#pragma once

// Steps that the engine's rig (tests/engine/EngineHarness.h) and the plug-in's
// (tests/core/EngineHarness.h) share: both hold `in`, `out` and `nFrames` and run a block with
// `Run()`, so a test of either reads alike.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace talvo_test
{
// Runs whole blocks of the current input for at least `seconds`.
template <typename Harness> void RunFor(Harness& h, double seconds, double sampleRate)
{
  const int blocks = static_cast<int>(std::ceil(seconds * sampleRate / h.nFrames));
  for (int b = 0; b < blocks; ++b)
    h.Run();
}

// Every even input channel (left) at `left`, every odd one at `right`.
template <typename Harness> void FillConstant(Harness& h, double left, double right)
{
  for (size_t c = 0; c < h.in.data.size(); ++c)
    for (double& v : h.in.data[c])
      v = c % 2 == 0 ? left : right;
}

// Whether the last block's first nOut outputs are all finite, and their largest magnitude.
struct BlockStats
{
  bool finite = true;
  double peak = 0.0;
};

template <typename Harness> BlockStats Scan(const Harness& h, int nOut)
{
  BlockStats s;
  for (int c = 0; c < nOut; ++c)
    for (int i = 0; i < h.nFrames; ++i)
    {
      const double v = h.out.data[c][i];
      s.finite = s.finite && std::isfinite(v);
      s.peak = std::max(s.peak, std::fabs(v));
    }
  return s;
}
} // namespace talvo_test
