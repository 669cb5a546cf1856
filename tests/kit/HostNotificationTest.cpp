/*
 * Checks that a plug-in reports parameter, latency and preset changes to the host callbacks it was
 * given, and that it stores values stepped and clamped. HostLog receives each callback and appends
 * it as an Event under a mutex. Plug sets up three parameters, points its host callbacks at its
 * own HostLog, and records every OnParamChange call together with how many host events had been
 * logged at that moment. That count lets the tests tell whether the host was told before the
 * handler ran. The last tests check host name lookup and a parameter's normalized form.
 */
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace iplug;

namespace
{
// The host's side: every notification, in order.
struct HostLog : IHostCallbacks
{
  struct Event
  {
    char kind; // 'p' parameter, 'l' latency, 's' preset/state
    // Holds the parameter index for 'p', the sample count for 'l', and -1 for 's'.
    int idx;
    double value;
  };

  void OnParameterChanged(int paramIdx, double normalizedValue) override
  {
    Add({'p', paramIdx, normalizedValue});
  }
  void OnLatencyChanged(int samples) override { Add({'l', samples, 0.0}); }
  void OnPresetChanged() override { Add({'s', -1, 0.0}); }

  void Add(const Event& e)
  {
    // The lock lets the many-threads test append from four threads at once; its total of 2000
    // events depends on no append being lost.
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(e);
  }

  std::mutex mMutex;
  std::vector<Event> mEvents;
};

// A plug-in with "Gain" (-12..12 dB, step 0.5, stepped) at 0, "Mode" (enum of 4) at 1 and
// "Freq" (20..20000, power curve 2) at 2, recording its handler calls and what the host had
// heard when each came.
class Plug : public IPlugAU
{
public:
  Plug() : IPlugAU(IPlugInstanceInfo(), talvo_test::KitConfig(3))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.5, "dB", IParam::kFlagStepped);
    GetParam(1)->InitEnum("Mode", 0, 4);
    GetParam(2)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapePowCurve(2.0));
    // Notifications go to this object's own log, so every test reads plug.mHost.
    SetHostCallbacks(&mHost);
  }

  void OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset) override
  {
    // Records the value the parameter holds during the call and the number of host events already
    // logged. Tests compare that number to tell whether the host was told first.
    mCalls.push_back({paramIdx, source, sampleOffset, GetParam(paramIdx)->Value(), mHost.mEvents.size()});
  }

  struct Call
  {
    int idx;
    EParamChangeSource source;
    int sampleOffset;
    double valueSeen;
    size_t hostEventsSeen;
  };
  std::vector<Call> mCalls;
  HostLog mHost;
};
} // namespace

TEST(HostNotification, SetParameterValueStoresSteppedAndClampedAndTellsTheHostOnce)
{
  Plug plug;
  // Normalised 0.77 of -12..12 is 6.48 dB, stepped to 6.5.
  plug.SetParameterValue(0, 0.77);
  EXPECT_EQ(plug.GetParam(0)->Value(), 6.5);
  // GetPrevious holds the value from before the last set, here the 0.0 default.
  EXPECT_EQ(plug.GetParam(0)->GetPrevious(), 0.0);
  ASSERT_EQ(plug.mHost.mEvents.size(), 1u);
  EXPECT_EQ(plug.mHost.mEvents[0].kind, 'p');
  EXPECT_EQ(plug.mHost.mEvents[0].idx, 0);
  // The host is given the normalized value as passed, not the stepped 6.5.
  EXPECT_EQ(plug.mHost.mEvents[0].value, 0.77);
  EXPECT_TRUE(plug.mCalls.empty()) << "the handler is not called by default";

  // Beyond 1: clamped to the maximum.
  plug.SetParameterValue(0, 1.5, false);
  EXPECT_EQ(plug.GetParam(0)->Value(), 12.0);
  // Previous now follows the value stored by the earlier call.
  EXPECT_EQ(plug.GetParam(0)->GetPrevious(), 6.5);
  EXPECT_EQ(plug.mHost.mEvents.size(), 2u);
  EXPECT_TRUE(plug.mCalls.empty());
}

TEST(HostNotification, SetParameterValueWithTheFlagRunsTheHandlerAfterTheHostIsTold)
{
  Plug plug;
  // Normalized 1.0 of an enum of 4 is its last value, 3.
  plug.SetParameterValue(1, 1.0, true);
  ASSERT_EQ(plug.mCalls.size(), 1u);
  EXPECT_EQ(plug.mCalls[0].idx, 1);
  EXPECT_EQ(plug.mCalls[0].source, kSourceUI);
  // -1 is the sample offset expected for a change that has no position in an audio block.
  EXPECT_EQ(plug.mCalls[0].sampleOffset, -1);
  EXPECT_EQ(plug.mCalls[0].valueSeen, 3.0);
  // One host event was already logged when the handler ran, so the host was told first.
  EXPECT_EQ(plug.mCalls[0].hostEventsSeen, 1u);
}

TEST(HostNotification, SendParameterValueFromUIRunsTheHandlerBeforeItReturns)
{
  Plug plug;
  plug.SendParameterValueFromUI(2, 0.5, true);
  // With power curve 2, normalized 0.5 maps to 0.5 squared, 0.25, of the span: 20 + 0.25 * 19980 =
  // 5015 Hz.
  const double expected = 20.0 + 0.25 * (20000.0 - 20.0);
  EXPECT_EQ(plug.GetParam(2)->Value(), expected);
  ASSERT_EQ(plug.mHost.mEvents.size(), 1u);
  EXPECT_EQ(plug.mHost.mEvents[0].idx, 2);
  ASSERT_EQ(plug.mCalls.size(), 1u);
  EXPECT_EQ(plug.mCalls[0].source, kSourceUI);
  EXPECT_EQ(plug.mCalls[0].valueSeen, expected);
  EXPECT_EQ(plug.mCalls[0].hostEventsSeen, 1u);

  // Through the delegate's interface, as an editor control reaches it.
  IEditorDelegate& delegate = plug;
  // The call through the base reference must reach the same notifying path, adding one host event
  // and one handler call.
  delegate.SendParameterValueFromUI(1, 0.0, true);
  EXPECT_EQ(plug.mCalls.size(), 2u);
  EXPECT_EQ(plug.mHost.mEvents.size(), 2u);
}

TEST(HostNotification, IndicesOutsideTheListChangeNothing)
{
  Plug plug;
  // -1 is below the list and 3 is one past its last index, since there are three parameters.
  for (int idx : {-1, 3, 100})
  {
    SCOPED_TRACE(idx);
    plug.SetParameterValue(idx, 0.5, true);
    plug.SendParameterValueFromUI(idx, 0.5, true);
  }
  EXPECT_TRUE(plug.mHost.mEvents.empty());
  EXPECT_TRUE(plug.mCalls.empty());
}

TEST(HostNotification, WithoutReceiverNothingIsToldButValuesAreStored)
{
  Plug plug;
  // With the receiver cleared, values, latency and state must still be kept.
  plug.SetHostCallbacks(nullptr);
  // 2/3 of an enum running 0..3 is 2.
  plug.SetParameterValue(1, 2.0 / 3.0);
  plug.SetLatency(32);
  plug.InformHostOfPresetChange();
  EXPECT_EQ(plug.GetParam(1)->Value(), 2.0);
  EXPECT_EQ(plug.ReportedLatency(), 32);
  EXPECT_TRUE(plug.mHost.mEvents.empty());
}

TEST(HostNotification, LatencyAndPresetChangesReachTheHost)
{
  Plug plug;
  // Setting latency through the processor base must still notify the host.
  IPlugProcessor& processor = plug;
  processor.SetLatency(64);
  plug.InformHostOfPresetChange();
  ASSERT_EQ(plug.mHost.mEvents.size(), 2u);
  EXPECT_EQ(plug.mHost.mEvents[0].kind, 'l');
  EXPECT_EQ(plug.mHost.mEvents[0].idx, 64);
  EXPECT_EQ(plug.mHost.mEvents[1].kind, 's');
  // NLatencyNotifications counts latency reports sent, here one.
  EXPECT_EQ(plug.NLatencyNotifications(), 1);
}

TEST(HostNotification, ParameterChangesFromManyThreadsAreAllHeard)
{
  Plug plug;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(
        [&plug, t]
        {
          // Four threads each make 500 changes spread over the three parameters, so 4 * 500 = 2000
          // events must all be logged.
          for (int i = 0; i < 500; ++i)
            plug.SetParameterValue(t % 3, (i % 10) / 10.0);
        });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(plug.mHost.mEvents.size(), 2000u);
}

TEST(HostLookUp, TheSixLatencyHostsHaveTheirNumbers)
{
  struct Case
  {
    const char* word;
    int host;
  };
  // Each word must also be found inside a longer name and regardless of case, which the loop
  // checks by wrapping each word in a phrase and upper-casing it.
  const Case kCases[] = {{"fruity", 7},    {"logic", 21}, {"garageband", 22}, {"presonus", 26},
                         {"waveform", 38}, {"sadie", 45}, {"reaper", 1}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(IPluginBase::LookUpHost(c.word), c.host);
    const std::string upper = std::string("The ") + c.word + " host";
    std::string shouted;
    for (char ch : upper)
      shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(IPluginBase::LookUpHost(shouted.c_str()), c.host);
  }
}

TEST(ParamNormalizedForm, StepsHalvesAwayFromZeroClampsAndMapsThroughTheShape)
{
  IParam stepped;
  stepped.InitDouble("Gain", 0.0, -12.0, 12.0, 0.5, "dB", IParam::kFlagStepped);
  IParam curve;
  curve.InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapePowCurve(2.0));
  struct Case
  {
    const IParam* param;
    double value;
    double normalized;
  };
  // On -12..12 the span is 24, so one 0.5 step is 0.5/24 in normalized terms, added to or taken
  // from the middle 0.5. For the curve, (5030 - 20) / 19980 = 5010/19980, and the inverse of
  // squaring is the square root.
  const Case kCases[] = {
      {&stepped, 0.25, 0.5 + 0.5 / 24.0},  // 0.25 is half a step: away from zero, to 0.5
      {&stepped, -0.25, 0.5 - 0.5 / 24.0}, // and to -0.5 below zero
      {&stepped, 0.24, 0.5},
      {&stepped, 13.0, 1.0},
      {&stepped, -99.0, 0.0},
      {&curve, 5030.0, std::sqrt(5010.0 / 19980.0)}, // not stepped; the curve's inverse
      {&curve, 20000.0, 1.0},
      {&curve, 1.0, 0.0}, // below the range: clamped before the shape
      {&curve, 25000.0, 1.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.value);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the square-root case needs.
    EXPECT_DOUBLE_EQ(c.param->ToNormalizedForm(c.value), c.normalized);
  }
}
