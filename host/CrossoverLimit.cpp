/*
 * Records which crossover frequencies were set above what LimitToDesignRange allows at the run's
 * sample rate, and turns them into one message line per crossover. The constructor finds the
 * crossover parameters by name. Observe reads their current values from the host each time it is
 * called. Lines then lists the distinct over-range values seen.
 */
#include "host/CrossoverLimit.h"

#include "engine/CrossoverBank.h"
#include "host/OfflineHost.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr const char* kCrossoverNames[] = {"XOver1 Freq.", "XOver2 Freq.", "XOver3 Freq.", "XOver4 Freq."};

// A frequency or rate as a person writes it: 7984, 1234.5, 11002.95.
std::string Hz(double v)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.10g Hz", v);
  return text;
}
} // namespace

ICrossoverLimitNote::ICrossoverLimitNote(const std::vector<IHostParam>& params, double sampleRate)
    : mSampleRate(sampleRate)
{
  for (const char* name : kCrossoverNames)
  {
    const int idx = FindParamByName(params, name);
    // A name the host does not list is skipped, so that crossover is never observed.
    if (idx >= 0)
      mCrossovers.push_back({idx, name, {}});
  }
}

void ICrossoverLimitNote::Observe(IOfflineHost& host)
{
  for (ICrossover& crossover : mCrossovers)
  {
    double v = 0.0;
    // The !(limited < v) form also skips a NaN reading and any value the limit leaves unchanged.
    if (!host.GetParameter(crossover.paramIdx, v) || !(LimitToDesignRange(v, mSampleRate) < v))
      continue;
    std::vector<double>& seen = crossover.limitedValues;
    if (std::find(seen.begin(), seen.end(), v) == seen.end())
      seen.push_back(v);
  }
}

std::vector<std::string> ICrossoverLimitNote::Lines() const
{
  std::vector<std::string> lines;
  for (const ICrossover& crossover : mCrossovers)
  {
    const std::vector<double>& seen = crossover.limitedValues;
    if (seen.empty())
      continue;
    std::string values = Hz(seen[0]);
    for (size_t i = 1; i < seen.size(); ++i)
      values += (i + 1 == seen.size() ? " and " : ", ") + Hz(seen[i]);
    lines.push_back("at " + Hz(mSampleRate) + ", " + crossover.name + " " + values +
                    (seen.size() == 1 ? " works as " : " work as ") +
                    Hz(LimitToDesignRange(seen[0], mSampleRate)));
  }
  return lines;
}
