#include "tests/support/HostRecorder.h"

#include <gtest/gtest.h>

using namespace iplug;

// Without an editor: the parameter writes and host notifications of the write-back, and the
// editor steps that have nothing to act on.

TEST(WriteBack, ACorrectedValueIsStoredAndTheHostToldOnceWithoutAnotherHandlerCall)
{
  CountingTALVO plug;
  HostRecorder host(plug);
  plug.SetParamValueFromPlugin(kXOver2Freq, false, 699.0); // the parameter is 700
  const IParam* param = plug.GetParam(kXOver2Freq);
  EXPECT_NEAR(param->Value(), 699.0, 1e-9);
  EXPECT_EQ(param->GetPrevious(), 700.0);
  ASSERT_EQ(host.Params().size(), 1u);
  EXPECT_EQ(host.Params()[0].idx, kXOver2Freq);
  EXPECT_EQ(host.Params()[0].normalized, param->ToNormalizedForm(699.0));
  EXPECT_TRUE(plug.mCalls.empty());
  EXPECT_EQ(plug.mXOverFreq[1], 700.0) << "the caller keeps its own copies";
}

TEST(WriteBack, TheValueTheParameterAlreadyHasChangesNothing)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  plug.SetParamValueFromPlugin(kXOver2Freq, false, 700.0);
  plug.SetParamValueFromPlugin(kDimVal, false, -18.0);
  plug.SetParamValueFromPlugin(kGUIScale, true, plug.GetParam(kGUIScale)->ToNormalizedForm(1.0));
  EXPECT_TRUE(host.Params().empty());
  EXPECT_EQ(plug.GetParam(kXOver2Freq)->GetPrevious(), 700.0);
}

TEST(WriteBack, RealValuesAreComparedBeforeSteppingAndClamping)
{
  struct Case
  {
    int idx;
    double value;
    double stored;
  };
  const Case kCases[] = {
      {kMonitorMode, 0.4, 0.0},    // steps back to the value it has, but was not equal
      {kOutputVolume, 30.0, 24.0}, // clamped to the maximum
      {kOutputVolume, 0.2, 0.2},   // not stepped: the step only sets the display precision
      {kProcessingMode, 9.0, 5.0}, // an enumeration clamps to its last value
      {kProcessingMode, 2.5, 3.0}, // and takes the nearest, halves away from zero
      {kLFSolo, 0.7, 1.0},         // a switch takes the nearest state
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.idx);
    TALVO plug(MakeTALVOInstanceInfo());
    HostRecorder host(plug);
    plug.SetParamValueFromPlugin(c.idx, false, c.value);
    EXPECT_NEAR(plug.GetParam(c.idx)->Value(), c.stored, 1e-12);
    EXPECT_EQ(host.Params().size(), 1u);
  }
}

TEST(WriteBack, NormalisedValuesAreComparedWithTheCurrentNormalisedForm)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  const IParam* volume = plug.GetParam(kOutputVolume); // -24..24, 0 dB = 0.5
  plug.SetParamValueFromPlugin(kOutputVolume, true, 0.5);
  EXPECT_TRUE(host.Params().empty());
  plug.SetParamValueFromPlugin(kOutputVolume, true, 0.75);
  EXPECT_EQ(volume->Value(), 12.0);
  ASSERT_EQ(host.Params().size(), 1u);
  EXPECT_EQ(host.Params()[0].normalized, 0.75);
}

TEST(WriteBack, AnIndexOutsideTheListDoesNothing)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  for (int idx : {-1, int{kNumParams}, 44, 1000})
  {
    plug.SetParamValueFromPlugin(idx, false, 1.0);
    plug.SetParamValueFromPlugin(idx, true, 1.0);
  }
  EXPECT_TRUE(host.Params().empty());
}

TEST(WriteBack, ClearOtherBandSwitchesWithoutEditorDoesNothing)
{
  TALVO plug(MakeTALVOInstanceInfo());
  for (int idx : {int{kLFMute}, int{kMFMute}, int{kHFSolo}})
    plug.GetParam(idx)->Set(1.0);
  plug.mControlsBuilt = true; // no editor all the same
  HostRecorder host(plug);
  plug.ClearOtherBandSwitches(kLMFSolo);
  for (int idx : {int{kLFMute}, int{kMFMute}, int{kHFSolo}})
    EXPECT_EQ(plug.GetParam(idx)->Value(), 1.0) << idx;
  // Not even the copies are refreshed.
  EXPECT_EQ(plug.mBandMute[kBandLF], 0);
  EXPECT_EQ(plug.mBandSolo[kBandHF], 0);
  EXPECT_TRUE(host.Params().empty());
}

TEST(WriteBack, EditorHooksWithoutControlsKeepTheOpenFlag)
{
  TALVO plug(MakeTALVOInstanceInfo());
  HostRecorder host(plug);
  EXPECT_FALSE(plug.mUIOpen);
  plug.UpdateControlStates(); // no editor: nothing to do
  plug.OnUIOpen();
  EXPECT_TRUE(plug.mUIOpen);
  plug.OnUIClose();
  EXPECT_FALSE(plug.mUIOpen);
  EXPECT_TRUE(host.Params().empty());
}
