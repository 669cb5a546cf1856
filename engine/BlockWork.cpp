/*
 * Tells whether two frames' mixes match, field by field, and copies every per-frame value of one
 * work-area slot into another.
 */
#include "engine/BlockWork.h"

#include <cstring>

namespace talvo_engine
{
bool SameChoices(const IChoices& a, const IChoices& b) noexcept
{
  // XOR is zero only for equal fields, so OR-ing them all tests every integer field without a
  // branch.
  int diff = (a.mode ^ b.mode) | (a.monitorMode ^ b.monitorMode) | (a.placement ^ b.placement) |
             static_cast<int>(a.slope ^ b.slope) | (a.kind ^ b.kind) | (a.transit ^ b.transit) |
             (a.swap ^ b.swap);
  for (int k = 0; k < kNumBands; ++k)
    diff |= a.route[k] ^ b.route[k];
  return diff == 0 && SameBits(a.gain, b.gain);
}
} // namespace talvo_engine

void IBlockWork::MoveSlot(int from, int to) noexcept
{
  xL[to] = xL[from];
  xR[to] = xR[from];
  for (int b = 0; b < kNumBands; ++b)
    g[b][to] = g[b][from];
  su[to] = su[from];
  sb[to] = sb[from];
  dim[to] = dim[from];
  // Per-slot rows are copied whole; sizeof of one row gives its length.
  std::memcpy(designFreq[to], designFreq[from], sizeof designFreq[to]);
  designSlope[to] = designSlope[from];
  design[to] = design[from];
  std::memcpy(bankIn[to], bankIn[from], sizeof bankIn[to]);
  redesign[to] = redesign[from];
}
