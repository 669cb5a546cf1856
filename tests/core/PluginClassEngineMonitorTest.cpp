// The dim ramp through the plug-in class: its length fixed at construction whatever the rate the host
// sets, restarts from the class's dim copy, and a reset in the middle of a ramp. The monitor stage
// itself is tested on the engine alone in tests/engine.

#include "tests/core/EngineHarness.h"
#include "tests/support/HarnessSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace talvo_test;

// Dim: the ramp was set up at the construction rate and keeps that length in samples after the host
// runs the instance at another rate; a restart mid-ramp runs a full ramp from the value reached.
TEST(EngineMonitor, DimRampKeepsItsConstructionLengthAndRestartsMidRamp)
{
  EngineHarness h(96000.0, 480); // constructed at 44100 Hz, then reset to 96 kHz
  FillConstant(h, 1.0, 1.0);
  RunFor(h, 0.5, 96000.0);
  EXPECT_EQ(h.plug->mDimRamp.mLength, 44100);
  h.Run();
  ASSERT_EQ(h.out.data[0][0], 1.0);

  ILinearRamp own;
  own.Init(44100.0);
  const double down = DimTarget(1, -18.0);
  EXPECT_NEAR(down, 0.125893, 1e-6);
  {
    std::lock_guard<std::recursive_mutex> lock(h.plug->mEngineMutex);
    Store(h.plug->mDimOn, 1);
    h.plug->mDimRamp.SetTarget(down);
  }
  own.SetTarget(down);

  // 22050 samples down, then back up: every output is the dry 1.0 times the ramp, exactly.
  int sample = 0;
  auto runAndCompare = [&](int samples)
  {
    const int blocks = samples / h.nFrames;
    for (int b = 0; b < blocks; ++b)
    {
      h.Run();
      for (int i = 0; i < h.nFrames; ++i, ++sample)
      {
        const double d = own.Process();
        ASSERT_EQ(h.out.data[0][i], d) << "sample " << sample;
        ASSERT_EQ(h.out.data[1][i], d) << "sample " << sample;
      }
    }
  };
  runAndCompare(22080);
  const double halfway = own.mValue;
  EXPECT_NEAR(halfway, 1.0 - (1.0 - down) * 22080.0 / 44100.0, 1e-9);

  {
    std::lock_guard<std::recursive_mutex> lock(h.plug->mEngineMutex);
    Store(h.plug->mDimOn, 0);
    h.plug->mDimRamp.SetTarget(1.0);
  }
  own.SetTarget(1.0);
  sample = 0;
  runAndCompare(43680);
  EXPECT_LT(own.mValue, 1.0) << "still ramping after 43680 of 44100 samples";
  runAndCompare(960);
  EXPECT_EQ(h.out.data[0][h.nFrames - 1], 1.0);
}

TEST(EngineMonitor, ResetMidRampLeavesTheRampAsItWas)
{
  EngineHarness h(44100.0, 512);
  {
    std::lock_guard<std::recursive_mutex> lock(h.plug->mEngineMutex);
    h.plug->mDimRamp.SetTarget(0.5);
  }
  for (int b = 0; b < 10; ++b)
    h.Run();
  const ILinearRamp before = h.plug->mDimRamp;
  h.Processor().SetSampleRate(96000.0);
  h.Processor().OnReset();
  const ILinearRamp& after = h.plug->mDimRamp;
  EXPECT_EQ(after.mValue, before.mValue);
  EXPECT_EQ(after.mEnd, before.mEnd);
  EXPECT_EQ(after.mStart, before.mStart);
  EXPECT_EQ(after.mCounter, before.mCounter);
  EXPECT_EQ(after.mLength, 44100);
  EXPECT_EQ(after.mStep, before.mStep);
}
