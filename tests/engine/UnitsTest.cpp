// The engine's one dB-to-gain conversion and its constants.

#include "engine/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
uint64_t Bits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
} // namespace

TEST(Units, ConstantsAreTheNearestDoubles)
{
  // The constant must be bit-identical to the literal and to log(10)/20 worked in long double and
  // then rounded, so it is the double nearest that value; kPi is likewise checked against
  // acos(-1).
  EXPECT_EQ(Bits(kDecibelToLog), Bits(0.11512925464970228));
  EXPECT_EQ(Bits(kDecibelToLog), Bits(static_cast<double>(std::log(10.0L) / 20.0L)));
  EXPECT_EQ(Bits(kPi), Bits(std::acos(-1.0)));
}

TEST(Units, GainIsExpOfDecibelsTimesTheFactorAboveMinus144)
{
  // nextafter(-144, 0) is the first double above -144, the lowest level that must still give a
  // gain; 700 dB gives exp(about 80.6), which is large but still finite.
  const double kLevels[] = {std::nextafter(-144.0, 0.0), -143.9, -60.0, -18.0, -0.1, 0.0, 6.0, 24.0, 700.0};
  for (double db : kLevels)
  {
    SCOPED_TRACE(testing::Message() << db << " dB");
    // Bit equality with exp(db times the same factor) means that any other formula, such as
    // pow(10, db / 20), would fail on rounding alone.
    EXPECT_EQ(Bits(DecibelsToGain(db)), Bits(std::exp(db * 0.11512925464970228)));
    EXPECT_GT(DecibelsToGain(db), 0.0);
  }
  EXPECT_EQ(DecibelsToGain(0.0), 1.0);
  // Worked example: -18 times 0.1151292546 is -2.0723266, and exp of that is 0.125893.
  EXPECT_NEAR(DecibelsToGain(-18.0), 0.125893, 1e-6);
  EXPECT_NEAR(DecibelsToGain(6.0), 1.99526, 1e-5);
}

TEST(Units, Minus144AndBelowAndNotANumberAreSilence)
{
  const double kLevels[] = {-144.0,
                            -144.0000001,
                            -1e9,
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN()};
  for (double db : kLevels)
  {
    SCOPED_TRACE(testing::Message() << db << " dB");
    // Bits(0.0) is positive zero, so a result of -0.0 fails here; both signs of NaN must also give
    // plain silence.
    EXPECT_EQ(Bits(DecibelsToGain(db)), Bits(0.0));
  }
}
