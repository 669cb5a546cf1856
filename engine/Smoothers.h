#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The engine's small smoothers: the one-pole smoother of band gains and crossfade factors, the
// snapping glide of the crossover frequencies and the linear dim ramp. Plain values, held by value
// inside the plug-in instance.
//
// Set-up (Init, SetTime) runs at construction or reset. Process and RestsAt run every sample:
// [audio-thread] No allocation, no system calls; the caller holds the engine lock.

// Whether two values are the same bits (0.0 and -0.0 differ, a NaN equals only its own bits).
inline bool SameBits(double a, double b) noexcept
{
  uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Per-sample coefficient of an exponential approach that shrinks the distance to a fixed target
// to a tenth after `seconds`: c^(seconds * sampleRate) = 1/10.
inline double SmootherCoefficient(double seconds, double sampleRate) noexcept
{
  return std::pow(10.0, -1.0 / (seconds * sampleRate));
}

struct IOnePoleSmoother
{
  double mCoef = 0.0;
  double mState = 0.0;

  // The order of operations is part of the result: (state - target) * c + target.
  // Trap: with c > 0.5 that form alone never arrives. One ulp short of the target, the distance
  // times c rounds back to the same ulp (1 - 2^-53 stays 1 - 2^-53 on the way to 1.0, the smallest
  // denormal stays on the way to 0.0), and a crossfade by a factor stuck there never gives exactly
  // the signal it fades to. So a step that would leave the state where it is lands on the target;
  // every step before that is the plain form, bit for bit.
  double Process(double target) noexcept
  {
    const double next = (mState - target) * mCoef + target;
    mState = next == mState ? target : next;
    return mState;
  }

  // Whether Process(target) would leave the state as it is: at the target bit for bit, with a
  // finite coefficient ((s − t)·c + t is t again, and so is the landing step). A state or target
  // that is not a number never rests.
  bool RestsAt(double target) const noexcept
  {
    return mState == target && SameBits(mState, target) && std::isfinite(mCoef);
  }

  // Leaves the state alone, so a change of sample rate does not jump the smoothed value.
  void SetTime(double seconds, double sampleRate) noexcept
  {
    mCoef = SmootherCoefficient(seconds, sampleRate);
  }
};

struct ISnapSmoother
{
  double mValue = 0.0;
  double mThreshold = 1.0;
  double mCoef = 0.0;
  bool mChanged = false;
  uint32_t mState = 0; // 0 while gliding or just initialised, 1 once settled

  // mChanged is left as it was; with mState 0 the next step reports a change in any case.
  void Init(double value, double threshold, double seconds, double sampleRate) noexcept
  {
    mValue = value;
    mThreshold = threshold;
    mCoef = SmootherCoefficient(seconds, sampleRate);
    mState = 0;
  }

  // A glide ends with one extra step that lands on the target and still reports a change; only
  // the step after that reports none. A distance that is not a number takes the snapping branch
  // (the comparison is false), so a NaN value or target never sticks in the glide.
  double Process(double target) noexcept
  {
    const double d = mValue - target;
    if (std::fabs(d) > mThreshold)
    {
      mValue = target + d * mCoef;
      mChanged = true;
      mState = 0;
    }
    else if (mState == 1)
    {
      mValue = target;
      mChanged = false;
    }
    else
    {
      mValue = target;
      mChanged = true;
      mState = 1;
    }
    return mValue;
  }

  // Whether Process(target) would keep every field: settled on the target bit for bit, with no
  // change reported, and a threshold a distance of 0 does not exceed. That last test is the step's
  // own glide test at a distance of 0, fabs(0) > threshold, negated: written so, not as
  // threshold >= 0, it also holds for a NaN threshold, for which the step's comparison is false
  // too and the step keeps the state.
  bool RestsAt(double target) const noexcept
  {
    return mState == 1 && !mChanged && mValue == target && SameBits(mValue, target) && !(0.0 > mThreshold);
  }
};

struct ILinearRamp
{
  double mTimeMs = 0.0; // 1000 once set up; doubles as the "set up" mark
  double mStep = 0.0;
  int32_t mLength = 0;
  int32_t mCounter = 0;
  double mValue = 0.0;
  double mStart = 0.0;
  double mEnd = 0.0;

  // Runs once: later calls, whatever the sample rate, change nothing, so the ramp keeps the length
  // in samples of its first set-up. A mark that is not a number counts as not set up.
  void Init(double sampleRate) noexcept
  {
    if (mTimeMs == 1000.0)
      return;
    mTimeMs = 1000.0;
    mLength = static_cast<int32_t>(sampleRate);
    mStep = 1.0 / mLength;
    mEnd = 1.0;
    mValue = 1.0;
    mStart = 1.0;
    mCounter = 0;
  }

  // A new target restarts a full-length ramp from the value reached; the same target again does
  // nothing, also mid-ramp. NaN on either side compares unequal and restarts.
  void SetTarget(double target) noexcept
  {
    if (mEnd == target)
      return;
    mStart = mValue;
    mEnd = target;
    mCounter = 0;
  }

  // mLength equal steps of (end - start) / length reach the end up to rounding; the step after
  // that pins the value to the end exactly and holds the counter there.
  double Process() noexcept
  {
    mValue = (mEnd - mStart) * mStep + mValue;
    const int32_t c = mCounter;
    mCounter = c + 1;
    if (c >= mLength)
    {
      mValue = mEnd;
      mCounter = mLength;
    }
    return mValue;
  }

  // Whether Process() would keep every field: held at the end, exactly on it.
  bool Rests() const noexcept { return mCounter == mLength && SameBits(mValue, mEnd); }
};
