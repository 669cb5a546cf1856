#pragma once

// Small rules the per-sample reference and the block path share, so that both evaluate the very
// same expressions. [audio-thread] Pure functions of their arguments.

#include "engine/ParamValues.h"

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

// A frame's four input samples (made finite): the main pair and the side-chain pair.
struct IFrameInput
{
  double mainL, mainR, sideL, sideR;
};

struct IStereoPair
{
  double l, r;
};

// Whether the side chain is monitored (the side-chain monitor copy above 0).
inline bool MonitorsSideChain(int monitorSideChain) noexcept
{
  return monitorSideChain > 0;
}

// A one-output layout folds one pair to mono: the side-chain pair while it is monitored, the main
// pair otherwise; the other pair stays as read.
inline void FoldToOneOutput(IFrameInput& in, bool monitorSideChain) noexcept
{
  if (monitorSideChain)
    in.sideL = in.sideR = (in.sideL + in.sideR) * 0.5;
  else
    in.mainL = in.mainR = (in.mainL + in.mainR) * 0.5;
}

// Whether a crossfade factor is on its way (not settled at either end).
inline bool InTransit(double factor) noexcept
{
  return factor > 0.0001 && factor < 0.9999;
}

// The dry pair after the side-chain monitor crossfade by factor s; once it has settled, the switch,
// not the factor, picks the pair.
inline IStereoPair DryPair(const IFrameInput& in, double s, bool monitorSideChain) noexcept
{
  if (InTransit(s))
    return {in.sideL * s + in.mainL * (1.0 - s), in.sideR * s + in.mainR * (1.0 - s)};
  if (monitorSideChain)
    return {in.sideL, in.sideR};
  return {in.mainL, in.mainR};
}

// The all-bands-open target: 1.0 when the five band-gain targets (added in band order) say every
// band is open, else 0.0.
inline double AllBandsOpenTarget(const double* bandGain) noexcept
{
  return bandGain[0] + bandGain[1] + bandGain[2] + bandGain[3] + bandGain[4] > 4.5 ? 1.0 : 0.0;
}

// Bypass is on when its copy is exactly 1 (2 counts as off) or the host bypasses the plug-in.
inline bool BypassOn(int byPass, bool hostBypassed) noexcept
{
  return byPass == 1 || hostBypassed;
}

// The modes whose banks split mid and side instead of left and right.
inline bool SplitsMidSide(int processingMode) noexcept
{
  return processingMode == kProcessingMidSum || processingMode == kProcessingSideDiff;
}

inline double MidOf(double l, double r) noexcept
{
  return (r + l) * 0.5;
}

inline double SideOf(double l, double r) noexcept
{
  return (l - r) * 0.5;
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

} // namespace talvo_engine
