#pragma once

// Kept on purpose: the plug-in runs 24 and 48 dB/oct (slope indices 0, 1); steeper ones are tested alike.

#include "engine/Biquad.h"

#include <cstdint>

constexpr int kLRMaxSections = 16;
constexpr int kLRMaxSlopeIndex = 7;

// 1/√2: the Q of every section pair beyond those a slope index runs, and of all pairs for a slope
// index above 7.
constexpr double kLRIdleQ = 0.7071067811865476;

// Butterworth section Qs, kButterworthQ[section pair p][slope index s], p and s in 0..7: for
// n = 2(s + 1), pair p <= s holds Q_(p+1) = 1 / (2·cos((2(p+1) − 1)·π / (2n))), computed in double
// precision with the library's cosine; every pair p > s holds kLRIdleQ.
//
// The values are computed once, on first use, thread-safely (a function-local static), so reading
// kButterworthQ[p][s] is valid at any time, also during static initialisation.
struct IButterworthQTable
{
  // Row p of the 8 × 8 table.
  const double* operator[](uint32_t pair) const;
};
constexpr IButterworthQTable kButterworthQ{};

// A Linkwitz-Riley low- or high-pass: each Butterworth section of order 2(s + 1) twice in a row.
// The slope index is not stored: the caller passes it to every design and every processing call.
struct ILinkwitzRileyFilter
{
  IBiquad mSections[kLRMaxSections];

  // Designs all 16 sections (gain 0 dB), whatever the slope index; keeps their state.
  void Design(uint32_t type, uint32_t slopeIndex, double frequency, double sampleRate);

  // Runs 2·(min(max(slopeIndex, 0), 7) + 1) sections in index order.
  // [audio-thread] No allocation, no system calls.
  double Process(int32_t slopeIndex, double input)
  {
    double v = mSections[0].Process(input);
    v = mSections[1].Process(v);
    if (slopeIndex < 1)
      return v;
    v = mSections[2].Process(v);
    v = mSections[3].Process(v);
    if (slopeIndex < 2)
      return v;
    v = mSections[4].Process(v);
    v = mSections[5].Process(v);
    if (slopeIndex < 3)
      return v;
    v = mSections[6].Process(v);
    v = mSections[7].Process(v);
    if (slopeIndex < 4)
      return v;
    v = mSections[8].Process(v);
    v = mSections[9].Process(v);
    if (slopeIndex < 5)
      return v;
    v = mSections[10].Process(v);
    v = mSections[11].Process(v);
    if (slopeIndex < 6)
      return v;
    v = mSections[12].Process(v);
    v = mSections[13].Process(v);
    if (slopeIndex < 7)
      return v;
    v = mSections[14].Process(v);
    v = mSections[15].Process(v);
    return v;
  }
};
