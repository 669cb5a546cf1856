#pragma once

#include "engine/Biquad.h"

#include <cstdint>

constexpr int kLRMaxSections = 16;
constexpr int kLRMaxSlopeIndex = 7;

// Butterworth section Qs, [section pair][slope index].
extern const double kButterworthQ[8][8];

// A Linkwitz-Riley low- or high-pass: each Butterworth section of order 2(s + 1) twice in a row.
// The slope index is not stored: the caller passes it to every design and every processing call.
struct ILinkwitzRileyFilter
{
  IBiquad mSections[kLRMaxSections];

  void Design(uint32_t type, uint32_t slopeIndex, double frequency, double sampleRate);

  // Audio thread. No allocation, no system calls.
  double Process(int32_t slopeIndex, double input);
};
