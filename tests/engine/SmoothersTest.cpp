/*
 * Tests the one-pole smoother, the snap smoother and the linear ramp by setting their public
 * fields directly and comparing results bit for bit. The one-pole and snap coefficients are
 * expected to equal 10^(−1/(seconds·rate)), so the distance to the target shrinks tenfold after
 * seconds·rate steps. The snap smoother glides until its distance is within the threshold, then
 * takes one landing step that reports a change. The ramp is set up once at a 1000 ms length and
 * restarts from its current value when given a new target. RestsAt and Rests are checked by
 * running the step they predict.
 */
#include "engine/Smoothers.h"
#include "engine/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares every field with ==, so NaN never matches and −0 equals +0. The callers only hold
// finite values.
bool SameBytes(const ILinearRamp& a, const ILinearRamp& b)
{
  return a.mTimeMs == b.mTimeMs && a.mStep == b.mStep && a.mLength == b.mLength && a.mCounter == b.mCounter &&
         a.mValue == b.mValue && a.mStart == b.mStart && a.mEnd == b.mEnd;
}
} // namespace

TEST(OnePoleSmoother, StartsAtZeroAndSetTimeKeepsTheState)
{
  IOnePoleSmoother s;
  EXPECT_EQ(s.mState, 0.0);
  EXPECT_EQ(s.mCoef, 0.0);
  // SetTime changes only the coefficient, so a smoother retimed mid-glide continues from where it
  // was.
  s.SetTime(0.01, 44100.0);
  EXPECT_EQ(s.mState, 0.0);
  s.Process(1.0);
  const double state = s.mState;
  s.SetTime(0.1, 96000.0);
  EXPECT_EQ(s.mState, state);
  // 0.1 s at 96 kHz gives c = 10^(−1/9600).
  EXPECT_EQ(s.mCoef, std::pow(10.0, -1.0 / (0.1 * 96000.0)));
}

TEST(OnePoleSmoother, DistanceShrinksToATenthAfterTheSmoothingTime)
{
  struct Case
  {
    double seconds, sampleRate;
  };
  const Case kCases[] = {{0.01, 44100.0}, {0.1, 48000.0}, {0.02, 96000.0}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.sampleRate << " Hz");
    IOnePoleSmoother s;
    s.SetTime(c.seconds, c.sampleRate);
    // For example, 0.01 s at 44100 Hz gives 441 steps, and c^441 = 0.1, so moving from 0 toward 1
    // leaves a distance of 0.1.
    const int n = static_cast<int>(std::lround(c.seconds * c.sampleRate));
    for (int i = 0; i < n; ++i)
      s.Process(1.0);
    EXPECT_NEAR(1.0 - s.mState, 0.1, 1e-12);
  }
}

// (state - target) * c + target differs in the last bits from state * c + target * (1 - c); the
// engine's crossfades must be reproducible bit for bit, so the order is pinned on values where the
// two forms disagree.
TEST(OnePoleSmoother, StepIsDistanceTimesCoefficientPlusTarget)
{
  IOnePoleSmoother s;
  s.mCoef = 0.7;
  s.mState = 0.1;
  // Counts the targets on which the two forms give different bits; at least one is needed for the
  // test to mean anything.
  int differing = 0;
  const double targets[] = {0.3, 1.0, -0.45, 0.0, 0.9999, 1.0};
  for (double t : targets)
  {
    const double before = s.mState;
    const double expected = (before - t) * 0.7 + t;
    const double other = before * 0.7 + t * (1.0 - 0.7);
    differing += expected != other;
    EXPECT_EQ(s.Process(t), expected);
    EXPECT_EQ(s.mState, expected);
  }
  EXPECT_GT(differing, 0) << "the cases do not tell the two forms apart";
}

// The plain form sticks one ulp short of the target for any coefficient above 0.5; the smoother
// must still arrive, or the all-bands-open and bypass crossfades never give the dry signal exactly.
TEST(OnePoleSmoother, ArrivesExactlyAtTheTargetAndStaysThere)
{
  struct Case
  {
    double from, to;
  };
  const Case kCases[] = {{0.0, 1.0}, {1.0, 0.0}, {0.25, -0.5}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    IOnePoleSmoother s;
    s.SetTime(0.01, 44100.0);
    s.mState = c.from;
    // Plain-form reference: follows it bit for bit until it stops moving.
    double plain = c.from;
    int steps = 0;
    // The step cap turns a smoother that never lands into a failure instead of a hang.
    while (s.mState != c.to && steps < 1000000)
    {
      const double next = (plain - c.to) * s.mCoef + c.to;
      const double got = s.Process(c.to);
      // Steps are compared only while the plain form still moves. Once it sticks, the smoother's
      // landing step is expected to leave it.
      if (next != plain)
      {
        ASSERT_EQ(got, next) << "step " << steps;
      }
      plain = next;
      ++steps;
    }
    EXPECT_LT(steps, 1000000);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(s.Process(c.to), c.to);
  }
}

TEST(OnePoleSmoother, PlainFormAloneWouldStickOneUlpShort)
{
  // Guards the reason for the landing step: if this ever stops holding, the step is dead code.
  const double c = std::pow(10.0, -1.0 / (0.01 * 44100.0));
  // stuck is 1 − 2^−53, the largest double below 1. With c ≈ 0.9948, 1 − 0.9948·2^−53 lies nearer
  // to stuck than to 1, so the plain form rounds back to stuck.
  const double stuck = 1.0 - std::ldexp(1.0, -53);
  EXPECT_EQ((stuck - 1.0) * c + 1.0, stuck);
  IOnePoleSmoother s;
  s.mCoef = c;
  s.mState = stuck;
  EXPECT_EQ(s.Process(1.0), 1.0);
}

TEST(SnapSmoother, InitSetsGlideAndKeepsTheChangeFlag)
{
  ISnapSmoother s;
  EXPECT_FALSE(s.mChanged);
  EXPECT_EQ(s.mState, 0u);
  s.mChanged = true;
  s.mState = 1;
  // Init sets the value, threshold and coefficient and clears mState, but leaves mChanged as it
  // was.
  s.Init(700.0, 1.0, 0.02, 48000.0);
  EXPECT_EQ(s.mValue, 700.0);
  EXPECT_EQ(s.mThreshold, 1.0);
  EXPECT_EQ(s.mCoef, std::pow(10.0, -1.0 / (0.02 * 48000.0)));
  EXPECT_EQ(s.mState, 0u);
  EXPECT_TRUE(s.mChanged);
}

TEST(SnapSmoother, DistanceEqualToTheThresholdSnapsAndReportsOnce)
{
  ISnapSmoother s;
  // The distance 201 − 200 = 1 equals the threshold, so the first call snaps with mState 1. The
  // second call reports no change.
  s.Init(201.0, 1.0, 0.02, 48000.0);
  EXPECT_EQ(s.Process(200.0), 200.0);
  EXPECT_TRUE(s.mChanged);
  EXPECT_EQ(s.mState, 1u);
  EXPECT_EQ(s.Process(200.0), 200.0);
  EXPECT_FALSE(s.mChanged);
  EXPECT_EQ(s.mState, 1u);
}

TEST(SnapSmoother, GlideStepsTowardsTheTargetByTheCoefficient)
{
  ISnapSmoother s;
  s.Init(1000.0, 1.0, 0.02, 48000.0);
  const double c20 = std::pow(10.0, -1.0 / (0.02 * 48000.0));
  // c = 10^(−1/960) ≈ 0.9976, so 700 + 300·c ≈ 999.281.
  EXPECT_EQ(s.Process(700.0), 700.0 + 300.0 * c20);
  EXPECT_NEAR(s.mValue, 999.281, 1e-3);
  EXPECT_TRUE(s.mChanged);
  EXPECT_EQ(s.mState, 0u);
}

// The landing step sits one step after the last glide step and still reports a change; every step
// after it reports none.
TEST(SnapSmoother, GlideEndsWithOneExtraLandingStep)
{
  ISnapSmoother s;
  s.Init(200.0, 1.0, 0.02, 48000.0);
  const double c20 = std::pow(10.0, -1.0 / (0.02 * 48000.0));
  double expected = 200.0;
  int glideSteps = 0;
  // Replays the glide until the distance is at most the threshold of 1. The ratio 7800 gives
  // log10(7800)·960 ≈ 3736 steps.
  while (std::fabs(expected - 8000.0) > 1.0)
  {
    expected = 8000.0 + (expected - 8000.0) * c20;
    ++glideSteps;
  }
  for (int i = 0; i < glideSteps; ++i)
  {
    s.Process(8000.0);
    ASSERT_TRUE(s.mChanged) << "step " << i;
    ASSERT_EQ(s.mState, 0u) << "step " << i;
  }
  // After the glide the value is within 1 of 8000 but not at it; the next call lands on the target
  // exactly.
  EXPECT_EQ(s.mValue, expected);
  EXPECT_NE(s.mValue, 8000.0);
  EXPECT_EQ(s.Process(8000.0), 8000.0);
  EXPECT_TRUE(s.mChanged);
  EXPECT_EQ(s.mState, 1u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(s.Process(8000.0), 8000.0);
    EXPECT_FALSE(s.mChanged);
  }
  // About 3700 samples for 200 Hz -> 8000 Hz at 48 kHz.
  EXPECT_GT(glideSteps, 3500);
  EXPECT_LT(glideSteps, 3900);
}

TEST(SnapSmoother, NewTargetAfterSettlingGlidesAgain)
{
  ISnapSmoother s;
  s.Init(700.0, 1.0, 0.02, 48000.0);
  s.Process(700.0);
  s.Process(700.0);
  ASSERT_FALSE(s.mChanged);
  // The distance of 10 exceeds the threshold, so the smoother glides instead of snapping.
  s.Process(710.0);
  EXPECT_TRUE(s.mChanged);
  EXPECT_EQ(s.mState, 0u);
  EXPECT_GT(s.mValue, 700.0);
  EXPECT_LT(s.mValue, 710.0);
}

TEST(SnapSmoother, DistanceThatIsNotANumberSnaps)
{
  ISnapSmoother fromNaN;
  // A NaN distance fails the glide test and snaps to the target, reporting a change.
  fromNaN.Init(kNaN, 1.0, 0.02, 48000.0);
  EXPECT_EQ(fromNaN.Process(700.0), 700.0);
  EXPECT_TRUE(fromNaN.mChanged);
  EXPECT_EQ(fromNaN.mState, 1u);

  ISnapSmoother toNaN;
  toNaN.Init(700.0, 1.0, 0.02, 48000.0);
  EXPECT_TRUE(std::isnan(toNaN.Process(kNaN)));
  EXPECT_TRUE(toNaN.mChanged);
  EXPECT_EQ(toNaN.mState, 1u);
  // Settled on NaN, the way back is again a NaN distance: a snap that reports no change.
  EXPECT_EQ(toNaN.Process(700.0), 700.0);
  EXPECT_FALSE(toNaN.mChanged);
}

TEST(LinearRamp, InitSetsUpAFullSecondAtOne)
{
  ILinearRamp r;
  EXPECT_EQ(r.mTimeMs, 0.0);
  // The length is the sample rate truncated, 44100.9 → 44100, for a fixed 1000 ms. The ramp starts
  // and ends at 1.
  r.Init(44100.9);
  EXPECT_EQ(r.mTimeMs, 1000.0);
  EXPECT_EQ(r.mLength, 44100);
  EXPECT_EQ(r.mStep, 1.0 / 44100);
  EXPECT_EQ(r.mValue, 1.0);
  EXPECT_EQ(r.mStart, 1.0);
  EXPECT_EQ(r.mEnd, 1.0);
  EXPECT_EQ(r.mCounter, 0);
}

TEST(LinearRamp, InitRunsOnlyOnce)
{
  ILinearRamp r;
  r.Init(44100.0);
  r.SetTarget(0.125);
  for (int i = 0; i < 100; ++i)
    r.Process();
  const ILinearRamp before = r;
  // mTimeMs is already set, so this Init is ignored and the length stays 44100 instead of 96000.
  r.Init(96000.0);
  EXPECT_TRUE(SameBytes(r, before));
  EXPECT_EQ(r.mLength, 44100);
}

TEST(LinearRamp, InitMarkThatIsNotANumberCountsAsNotSetUp)
{
  ILinearRamp r;
  // A NaN mark fails the "already set up" check, so Init runs and resets the value to 1.
  r.mTimeMs = kNaN;
  r.mValue = 0.5;
  r.Init(48000.0);
  EXPECT_EQ(r.mTimeMs, 1000.0);
  EXPECT_EQ(r.mLength, 48000);
  EXPECT_EQ(r.mValue, 1.0);
}

TEST(LinearRamp, MovesInLengthEqualStepsThenHoldsTheEndExactly)
{
  ILinearRamp r;
  // A length of 4 from 1 to 0 steps by 0.25. The counter stops at the length and the value holds
  // at the end.
  r.Init(4.0);
  r.SetTarget(0.0);
  const double expected[] = {0.75, 0.5, 0.25, 0.0};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(r.Process(), expected[i], 1e-15) << "step " << i + 1;
    EXPECT_EQ(r.mCounter, i + 1);
  }
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(r.Process(), 0.0);
    EXPECT_EQ(r.mCounter, 4);
  }
}

TEST(LinearRamp, LongRampReachesTheEndAfterLengthPlusOneSteps)
{
  ILinearRamp r;
  r.Init(44100.0);
  const double target = std::exp(-18.0 * kDecibelToLog);
  r.SetTarget(target);
  double previous = 1.0;
  for (int i = 0; i < 44100; ++i)
  {
    const double v = r.Process();
    ASSERT_LT(v, previous) << "step " << i + 1;
    previous = v;
  }
  // After length steps the accumulated sum is only within 1e-9 of the target; the following step
  // sets it to the end value exactly.
  EXPECT_NEAR(r.mValue, target, 1e-9);
  EXPECT_EQ(r.Process(), target);
}

TEST(LinearRamp, SameTargetMidRampChangesNothing)
{
  ILinearRamp r;
  r.Init(100.0);
  r.SetTarget(0.0);
  for (int i = 0; i < 30; ++i)
    r.Process();
  const ILinearRamp before = r;
  r.SetTarget(0.0);
  EXPECT_TRUE(SameBytes(r, before));
}

TEST(LinearRamp, NewTargetMidRampStartsAFullRampFromTheValueReached)
{
  ILinearRamp r;
  r.Init(100.0);
  r.SetTarget(0.0);
  for (int i = 0; i < 50; ++i)
    r.Process();
  const double reached = r.mValue;
  EXPECT_NEAR(reached, 0.5, 1e-12);
  // A new target resets the counter and takes the full length from the value reached, so the
  // second half-distance is covered in 100 steps, not 50.
  r.SetTarget(1.0);
  EXPECT_EQ(r.mStart, reached);
  EXPECT_EQ(r.mEnd, 1.0);
  EXPECT_EQ(r.mCounter, 0);
  EXPECT_EQ(r.mLength, 100);
  EXPECT_EQ(r.mStep, 1.0 / 100);
  const double step = (1.0 - reached) / 100.0;
  for (int i = 0; i < 99; ++i)
  {
    r.Process();
    ASSERT_LT(r.mValue, 1.0) << "step " << i + 1;
  }
  // This is the 100th step, at reached + 100·step. Step 101 gives 1.0 exactly.
  EXPECT_NEAR(r.Process() - reached, 100 * step, 1e-12);
  EXPECT_EQ(r.Process(), 1.0);
}

TEST(LinearRamp, TargetThatIsNotANumberAlwaysRestarts)
{
  ILinearRamp r;
  r.Init(100.0);
  // NaN never equals NaN, so repeating a NaN target always counts as new and resets the counter.
  r.SetTarget(kNaN);
  for (int i = 0; i < 5; ++i)
    r.Process();
  EXPECT_EQ(r.mCounter, 5);
  r.SetTarget(kNaN);
  EXPECT_EQ(r.mCounter, 0);
}

// RestsAt says exactly when a step would leave the smoother as it is, so that a caller may pass the
// step over: checked against the step itself, on states at, near and away from the target, signed
// zeros, values that are not numbers and coefficients that are not finite. A state that is not a
// number never rests: its step runs, whatever it gives.
TEST(OnePoleSmoother, RestsAtExactlyWhenAStepKeepsTheState)
{
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    double state, target, coef;
  };
  const Case kCases[] = {
      {1.0, 1.0, 0.99},   {0.0, 0.0, 0.99},  {-0.0, -0.0, 0.99},
      {0.0, -0.0, 0.99},  {-0.0, 0.0, 0.99}, {std::nextafter(1.0, 0.0), 1.0, 0.99},
      {0.5, 1.0, 0.99},   {1.0, 1.0, kNaN},  {1.0, 1.0, inf},
      {kNaN, kNaN, 0.99}, {kNaN, 1.0, 0.99}, {1.0, kNaN, 0.99},
      {1.0, 1.0, 0.0},    {1.0, 1.0, -0.5},  {4.9e-324, 0.0, 0.99},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " target " << c.target << " coef " << c.coef);
    IOnePoleSmoother s;
    s.mState = c.state;
    s.mCoef = c.coef;
    const bool rests = s.RestsAt(c.target);
    s.Process(c.target);
    uint64_t before, after;
    // States are compared by bit pattern, so +0 and −0 differ. NaN states are excluded from
    // resting whatever the step gives.
    std::memcpy(&before, &c.state, sizeof before);
    std::memcpy(&after, &s.mState, sizeof after);
    EXPECT_EQ(rests, before == after && !std::isnan(c.state));
  }
}

TEST(SnapSmoother, RestsAtExactlyWhenAStepKeepsEveryField)
{
  struct Case
  {
    double value, target, threshold;
    bool changed;
    uint32_t state;
  };
  const Case kCases[] = {
      {700.0, 700.0, 1.0, false, 1},  {700.0, 700.0, 1.0, true, 1}, {700.0, 700.0, 1.0, false, 0},
      {700.5, 700.0, 1.0, false, 1},  {0.0, -0.0, 1.0, false, 1},   {700.0, 700.0, -1.0, false, 1},
      {700.0, 700.0, kNaN, false, 1}, {kNaN, kNaN, 1.0, false, 1},  {900.0, 700.0, 1.0, false, 1},
      {700.0, 700.0, 0.0, false, 1},  {-0.0, -0.0, 1.0, false, 1},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " target " << c.target << " threshold "
                                    << c.threshold << " changed " << c.changed << " state " << c.state);
    ISnapSmoother s;
    // Init builds a valid smoother; mChanged and mState are then overwritten to reach settled and
    // unsettled states.
    s.Init(c.value, c.threshold, 0.02, 48000.0);
    s.mChanged = c.changed;
    s.mState = c.state;
    const ISnapSmoother before = s;
    const bool rests = s.RestsAt(c.target);
    s.Process(c.target);
    // Only mValue (bitwise), mChanged and mState decide whether the step kept the smoother
    // unchanged.
    const bool kept = std::memcmp(&before.mValue, &s.mValue, sizeof s.mValue) == 0 &&
                      before.mChanged == s.mChanged && before.mState == s.mState;
    EXPECT_EQ(rests, kept && !std::isnan(c.value));
  }
}

TEST(LinearRamp, RestsExactlyWhenAStepKeepsEveryField)
{
  struct Case
  {
    int32_t length, counter;
    double value, end, start;
  };
  const Case kCases[] = {
      {4, 4, 0.0, 0.0, 1.0},  {4, 3, 0.25, 0.0, 1.0}, {4, 4, 0.1, 0.0, 1.0},
      {4, 4, -0.0, 0.0, 1.0}, {4, 5, 0.0, 0.0, 1.0},  {4, 4, kNaN, kNaN, 1.0},
      {0, 0, 1.0, 1.0, 1.0},  {4, 0, 1.0, 1.0, 1.0},  {44100, 44100, 0.5, 0.5, 1.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " counter " << c.counter << " value "
                                    << c.value << " end " << c.end);
    ILinearRamp r;
    r.Init(48000.0);
    r.mLength = c.length;
    // The fields are overwritten after Init to build each state, with step 1/length, or 0 when the
    // length is 0.
    r.mStep = c.length > 0 ? 1.0 / c.length : 0.0;
    r.mCounter = c.counter;
    r.mValue = c.value;
    r.mEnd = c.end;
    r.mStart = c.start;
    const ILinearRamp before = r;
    const bool rests = r.Rests();
    r.Process();
    // A ramp rests when a step keeps mValue bit for bit and leaves mCounter unchanged.
    const bool kept =
        std::memcmp(&before.mValue, &r.mValue, sizeof r.mValue) == 0 && before.mCounter == r.mCounter;
    EXPECT_EQ(rests, kept);
  }
}
