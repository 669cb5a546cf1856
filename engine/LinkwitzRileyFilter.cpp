// Kept on purpose: the plug-in runs 24 and 48 dB/oct (slope indices 0, 1); steeper ones are tested alike.

#include "engine/LinkwitzRileyFilter.h"

#include "engine/Units.h"

#include <cmath>

namespace
{

struct IButterworthQValues
{
  double q[8][8];
};

void BuildButterworthQ(IButterworthQValues& t)
{
  for (int s = 0; s <= kLRMaxSlopeIndex; ++s)
  {
    const int n = 2 * (s + 1);
    for (int p = 0; p < 8; ++p)
    {
      if (p <= s)
      {
        const int k = p + 1;
        // Example: s = 0 gives n = 2 and k = 1, so cos(π/4) ≈ 0.7071, doubled ≈ 1.414, and Q ≈
        // 0.7071.
        t.q[p][s] = 1.0 / (2.0 * std::cos((2 * k - 1) * kPi / (2 * n)));
      }
      else
      {
        t.q[p][s] = kLRIdleQ;
      }
    }
  }
}

const IButterworthQValues& ButterworthQValues()
{
  static IButterworthQValues table;
  // The comma expression runs BuildButterworthQ once, under the local static's initialisation
  // guard, before any caller receives the table.
  static const bool built = (BuildButterworthQ(table), true);
  (void)built;
  return table;
}

} // namespace

const double* IButterworthQTable::operator[](uint32_t pair) const
{
  return ButterworthQValues().q[pair];
}

void ILinkwitzRileyFilter::Design(uint32_t type, uint32_t slopeIndex, double frequency, double sampleRate)
{
  double q[8];
  // A slope index above 7 designs every section with kLRIdleQ.
  if (slopeIndex > static_cast<uint32_t>(kLRMaxSlopeIndex))
  {
    for (double& v : q)
      v = kLRIdleQ;
  }
  else
  {
    for (uint32_t p = 0; p < 8; ++p)
      q[p] = kButterworthQ[p][slopeIndex];
  }
  for (int i = 0; i < kLRMaxSections; ++i)
    mSections[i].Design(type, frequency, 0.0, q[i / 2], sampleRate);
}
