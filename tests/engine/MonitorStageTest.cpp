/*
 * Checks ApplyMonitor over every monitor mode and placement, including out-of-range values, which
 * behave as stereo and off. Also checks OutputVolumeGain's decibel-to-gain mapping and its silence
 * at -144 dB and below. The input values are picked so that the four possible results differ, so a
 * wrong source or sign shows. Comparisons use exact equality, which holds the arithmetic to the
 * forms given.
 */
#include "engine/MonitorStage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
// l and r chosen so that l, r, mid and side are all different and non-zero.
constexpr double kL = 0.75;
// 0.75 and -0.25 make the half-sum 0.25 and the half-difference 0.5, both exact in binary, so the
// matrix can be compared with EXPECT_EQ.
constexpr double kR = -0.25;
constexpr double kM = 0.25; // (r + l) * 0.5
constexpr double kS = 0.5;  // (l - r) * 0.5

struct Expected
{
  double left, right;
};

// Rows: monitor mode stereo, left, right, mid, side. Columns: placement Off, Center, Left, Right.
const Expected kMatrix[5][4] = {
    {{kL, kR}, {kL, kR}, {kL, kR}, {kL, kR}},    {{kL, 0.0}, {kL, kL}, {kL, 0.0}, {0.0, kL}},
    {{0.0, kR}, {kR, kR}, {kR, 0.0}, {0.0, kR}}, {{kM, kM}, {kM, kM}, {kM, 0.0}, {0.0, kM}},
    {{kS, -kS}, {kS, kS}, {kS, 0.0}, {0.0, kS}},
};

// Modes outside 1..4, such as 5, -1 or INT_MIN, select row 0, stereo.
int EffectiveMode(int mode)
{
  return mode >= 1 && mode <= 4 ? mode : 0;
}
// Placements outside 1..3, such as 4 or 9, select column 0, off.
int EffectivePlacement(int placement)
{
  return placement >= 1 && placement <= 3 ? placement : 0;
}
} // namespace

TEST(MonitorStage, EveryModeAndPlacementIncludingOutOfRange)
{
  const int modes[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 7, INT_MAX};
  const int placements[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 9, INT_MAX};
  for (int mode : modes)
    for (int placement : placements)
    {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " placement " << placement);
      // For example, mode 1 (left) with placement 1 (center) expects kL on both outputs.
      const Expected& e = kMatrix[EffectiveMode(mode)][EffectivePlacement(placement)];
      const IMonitorPair p = ApplyMonitor(mode, placement, kL, kR);
      EXPECT_EQ(p.left, e.left);
      EXPECT_EQ(p.right, e.right);
    }
}

TEST(MonitorStage, MidAndSideUseHalfSumAndHalfDifference)
{
  // Values where (r + l) * 0.5 and (l - r) * 0.5 round; the results must match those forms bit for bit.
  const double l = 0.1, r = 0.7;
  EXPECT_EQ(ApplyMonitor(kMonitorMidSum, kPlacementOff, l, r).left, (r + l) * 0.5);
  EXPECT_EQ(ApplyMonitor(kMonitorSideDiff, kPlacementOff, l, r).left, (l - r) * 0.5);
  // The right output of side mode is the exact negation of the same half-difference.
  EXPECT_EQ(ApplyMonitor(kMonitorSideDiff, kPlacementOff, l, r).right, -((l - r) * 0.5));
}

TEST(MonitorStage, StereoPassesValuesUntouchedEvenNaN)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Stereo with placement off must do no arithmetic: adding +0.0 would turn -0.0 into +0.0 and
  // clear the sign bit checked below.
  const IMonitorPair p = ApplyMonitor(kMonitorStereo, kPlacementOff, nan, -0.0);
  EXPECT_TRUE(std::isnan(p.left));
  EXPECT_TRUE(std::signbit(p.right));
}

TEST(OutputVolume, GainIsTenToTheDbOverTwentyAboveMinus144)
{
  struct Case
  {
    double db;
    double approx;
  };
  // -143.9 is just above the silence floor, so it still has to produce the exponential's value.
  const Case kCases[] = {{-143.9, 6.38e-8}, {-18.0, 0.125893}, {0.0, 1.0}, {6.0, 1.99526}, {24.0, 15.8489}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.db << " dB");
    const double g = OutputVolumeGain(c.db);
    EXPECT_NEAR(g, std::pow(10.0, c.db / 20.0), 4e-16 * std::pow(10.0, c.db / 20.0) * 8);
    EXPECT_NEAR(g, c.approx, c.approx * 1e-3);
    // Pins the computation to exp(dB·kDecibelToLog) exactly, not only to within the tolerance of
    // 10^(dB/20).
    EXPECT_EQ(g, std::exp(c.db * kDecibelToLog));
  }
  EXPECT_EQ(OutputVolumeGain(0.0), 1.0);
}

TEST(OutputVolume, MinusOneFortyFourAndBelowIsSilence)
{
  // -144 itself, everything below it, -infinity and NaN must all give exactly 0.
  const double kCases[] = {-144.0, -144.0000001, -200.0, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double db : kCases)
  {
    SCOPED_TRACE(testing::Message() << db << " dB");
    EXPECT_EQ(OutputVolumeGain(db), 0.0);
  }
  // The next double above -144 already gives a positive gain, so the floor sits exactly at -144.
  EXPECT_GT(OutputVolumeGain(std::nextafter(-144.0, 0.0)), 0.0);
}
