#pragma once

// Small rules the per-sample reference and the block path share, so that both evaluate the very
// same expressions.

#include <atomic>
#include <cmath>

namespace talvo_engine
{

// A relaxed load of an atomic value or of a parameter copy.
template <typename Atomic> inline auto Relaxed(const Atomic& value) noexcept
{
  return value.load(std::memory_order_relaxed);
}

// Which inputs feed the main and side-chain pairs (main left is always input 0), and whether the
// layout has two output lanes.
struct IChannelLayout
{
  int mMainRight;
  int mSideChainLeft;
  int mSideChainRight;
  bool mTwoChannel;
};

// The rows of the layout tables, first match wins. nIn and nOut are at least 1. offset is 1 when
// an Audio Unit's output list holds two channels: its side-chain bus then sits after a two-channel
// main bus even when the host connects only one main channel.
inline IChannelLayout ChooseLayout(bool sideChainOn, int nIn, int nOut, int offset) noexcept
{
  if (!sideChainOn)
  {
    if (nOut == 1)
      return {0, 0, 0, false};
    if (nOut == 2)
      return nIn >= 2 && nIn <= 4 ? IChannelLayout{1, 0, 1, true} : IChannelLayout{0, 0, 0, true};
    return nIn == 2 || nIn == 4 ? IChannelLayout{1, 0, 1, true} : IChannelLayout{0, 0, 0, true};
  }
  if (nOut == 1)
  {
    if (nIn == 1)
      return {0, 0, 0, false};
    if (nIn == 2)
      return {0, 1 + offset, 1 + offset, false};
    if (nIn == 3)
      return {0, 1 + offset, 2 + offset, false};
    return {1, 0, 1, false};
  }
  if (nOut == 2)
  {
    if (nIn == 3)
      return {1, 2, 2, true};
    if (nIn == 4)
      return {1, 2, 3, true};
    return {1, 0, 1, true};
  }
  return nIn == 4 ? IChannelLayout{1, 2, 3, true} : IChannelLayout{1, 0, 1, true};
}

inline double WeightedSum(const double* g, const double* band) noexcept
{
  return g[0] * band[0] + g[1] * band[1] + g[2] * band[2] + g[3] * band[3] + g[4] * band[4];
}

inline double UnweightedSum(const double* band) noexcept
{
  return band[0] + band[1] + band[2] + band[3] + band[4];
}

// A sample that is not a number or infinite would stay in the filters' recursion for ever.
inline double FiniteOrZero(double v) noexcept
{
  return std::isfinite(v) ? v : 0.0;
}

inline bool InTransit(double factor) noexcept
{
  return factor > 0.0001 && factor < 0.9999;
}

} // namespace talvo_engine
