// The checks on every argument of the kit's Audio Unit requests: each refused request answers its
// status and changes nothing a host can read back, and a refused render leaves the host's output
// buffers as they were.

#include "tests/kit/AUInstance.h"
#include "tests/support/AUSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace iplug;
using kit_test::Event;

namespace
{
class AURefusedRequests : public kit_test::AUInstance
{
};

// A valid procedure, so the unknown-property listener case is refused for the property alone.
void Listener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement) {}

// Completes the pull but hands back a null data pointer in the first buffer.
TalvoStatus NullBufferPull(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                           TalvoBufferList* ioData)
{
  ioData->buffers[0].data = nullptr;
  return kTalvoNoErr;
}

// Fails the pull, so render must pass -4242 back to the host as its own status.
TalvoStatus FailingPull(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                        TalvoBufferList*)
{
  return -4242;
}
} // namespace

TEST_F(AURefusedRequests, BadCallsAnswerTheirStatusAndChangeNothing)
{
  // Each format is wrong in one respect only (channels, sample width or rate), and kGood is wrong
  // in none. This lets each case be refused for its own reason.
  static const TalvoStreamFormat kThree{48000.0, 3, 32}, kNone{48000.0, 0, 32}, kSixteen{48000.0, 2, 16},
      kZeroRate{0.0, 2, 32}, kNaNRate{std::nan(""), 2, 32}, kGood{44100.0, 2, 32};
  // Rates outside 1 kHz to 1.536 MHz: the filters and smoothers would not be designed for them.
  static const TalvoStreamFormat kRates[] = {{999.0, 2, 32}, {1e-300, 2, 32},   {1536000.5, 2, 32},
                                             {1e12, 2, 32},  {HUGE_VAL, 2, 32}, {-48000.0, 2, 32}};
  // 0 and 2^32-1, the two values refused below for the maximum frames.
  static const uint32_t kZero = 0, kHuge = 0xffffffffu;
  // A valid event that would set Mode to 1 at frame 10. Putting it first in each refused batch
  // shows the whole batch is refused, not just the bad event.
  const TalvoParameterEvent good = Event(kMode, 10, 1.0);
  struct Case
  {
    const char* what;
    TalvoStatus expected;
    std::function<TalvoStatus(AUTestClient&)> call;
  };
  void* const self = au.Self();
  // Shared by every case. &(size = n) sets it inside the call, since an earlier call may have
  // written to it.
  uint32_t size = 0;
  // Room for every property read here, and the source of the too-long format.
  uint8_t buffer[512];
  double value = 0.0;
  // Each case makes one bad request on the uninitialised instance. The loop below checks its
  // status and that nothing a host can read has changed.
  const Case kCases[] = {
      {"unknown property", kTalvoErr_InvalidProperty,
       [&](AUTestClient& a) { return a.getPropertyInfo(self, 999, kTalvoScope_Global, 0, &size, nullptr); }},
      {"property 0", kTalvoErr_InvalidProperty,
       [&](AUTestClient& a) { return a.getProperty(self, 0, kTalvoScope_Global, 0, buffer, &(size = 512)); }},
      {"unknown scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a)
       { return a.getPropertyInfo(self, kTalvoProperty_StreamFormat, 7, 0, &size, nullptr); }},
      {"format in the global scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) {
         // kGood itself is valid; only the global scope is wrong.
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Global, 0, &kGood,
                              sizeof(kGood));
       }},
      {"latency in the input scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a)
       { return a.getProperty(self, kTalvoProperty_Latency, kTalvoScope_Input, 0, buffer, &(size = 8)); }},
      {"input bus 2", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) { return a.SetFormat(kTalvoScope_Input, 2, 44100.0, 2); }},
      {"output bus 1", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) { return a.SetFormat(kTalvoScope_Output, 1, 44100.0, 2); }},
      {"max frames element 1", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) {
         // Both the element and the value 0 are wrong. The expected status shows the element is
         // checked first.
         return a.setProperty(self, kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 1, &kZero, 4);
       }},
      {"3 channels", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a) {
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kThree,
                              sizeof(kThree));
       }},
      {"0 channels", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a) {
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, &kNone,
                              sizeof(kNone));
       }},
      {"16-bit samples", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       {
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kSixteen,
                              sizeof(kSixteen));
       }},
      {"rate 0", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       {
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kZeroRate,
                              sizeof(kZeroRate));
       }},
      {"rate NaN", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       {
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kNaNRate,
                              sizeof(kNaNRate));
       }},
      {"rate 999 Hz", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kRates[0], 16); }},
      {"rate 1e-300 Hz", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, &kRates[1], 16); }},
      {"rate 1536000.5 Hz", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 1, &kRates[2], 16); }},
      {"rate 1e12 Hz", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kRates[3], 16); }},
      {"rate infinite", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kRates[4], 16); }},
      {"rate negative", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kRates[5], 16); }},
      {"format too short", kTalvoErr_InvalidPropertySize,
       [&](AUTestClient& a)
       {
         // One byte short of a stream format.
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kGood,
                              sizeof(kGood) - 1);
       }},
      {"format too long", kTalvoErr_InvalidPropertySize,
       [&](AUTestClient& a)
       {
         // Reads from buffer, which has room for the eight bytes past a stream format.
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, buffer,
                              sizeof(kGood) + 8);
       }},
      {"set from null", kTalvoErr_NullPointer,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_BypassEffect, kTalvoScope_Global, 0, nullptr, 4); }},
      {"get into null", kTalvoErr_NullPointer,
       [&](AUTestClient& a)
       { return a.getProperty(self, kTalvoProperty_Latency, kTalvoScope_Global, 0, nullptr, &(size = 8)); }},
      {"get without a size", kTalvoErr_NullPointer,
       [&](AUTestClient& a)
       { return a.getProperty(self, kTalvoProperty_Latency, kTalvoScope_Global, 0, buffer, nullptr); }},
      {"get into too little room", kTalvoErr_InvalidPropertySize,
       [&](AUTestClient& a) {
         // 16 bytes is less than the 24-byte state.
         return a.getProperty(self, kTalvoProperty_ClassInfo, kTalvoScope_Global, 0, buffer, &(size = 16));
       }},
      {"write a read-only property", kTalvoErr_PropertyNotWritable,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_Latency, kTalvoScope_Global, 0, buffer, 8); }},
      {"write a parameter value as a property", kTalvoErr_PropertyNotWritable,
       [&](AUTestClient& a)
       { return a.setProperty(self, kTalvoProperty_ParameterValue, kTalvoScope_Global, 0, buffer, 8); }},
      {"max frames 0", kTalvoErr_InvalidPropertyValue,
       [&](AUTestClient& a) { return a.SetU32(kTalvoProperty_MaximumFramesPerSlice, kZero); }},
      {"max frames 2^32-1", kTalvoErr_InvalidPropertyValue,
       [&](AUTestClient& a) { return a.SetU32(kTalvoProperty_MaximumFramesPerSlice, kHuge); }},
      {"info of parameter 3, one past the last", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a)
       {
         // Index 3 is one past the last parameter.
         return a.getProperty(self, kTalvoProperty_ParameterInfo, kTalvoScope_Global, kNParams, buffer,
                              &(size = 512));
       }},
      {"value strings of a parameter without texts", kTalvoErr_InvalidProperty,
       [&](AUTestClient& a)
       {
         // Freq has no display texts, so the property itself is refused for it, with
         // InvalidProperty rather than InvalidParameter.
         return a.getPropertyInfo(self, kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, kFreq,
                                  &size, nullptr);
       }},
      {"a state of nothing", kTalvoErr_InvalidPropertyValue, [&](AUTestClient& a) { return a.SetState({}); }},
      {"get parameter 3", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.getParameter(self, kNParams, kTalvoScope_Global, 0, &value); }},
      {"get parameter in the input scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) { return a.getParameter(self, kGain, kTalvoScope_Input, 0, &value); }},
      {"get parameter element 1", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) { return a.getParameter(self, kGain, kTalvoScope_Global, 1, &value); }},
      {"get parameter into null", kTalvoErr_NullPointer,
       [&](AUTestClient& a) { return a.getParameter(self, kGain, kTalvoScope_Global, 0, nullptr); }},
      {"set parameter 3", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.setParameter(self, kNParams, kTalvoScope_Global, 0, 1.0, 0); }},
      {"set parameter 2^32-1", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.setParameter(self, 0xffffffffu, kTalvoScope_Global, 0, 1.0, 0); }},
      {"set parameter NaN", kTalvoErr_InvalidParameterValue,
       [&](AUTestClient& a) { return a.setParameter(self, kGain, kTalvoScope_Global, 0, std::nan(""), 0); }},
      {"set parameter in the output scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) { return a.setParameter(self, kGain, kTalvoScope_Output, 0, -3.0, 0); }},
      {"reset the input scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) { return a.reset(self, kTalvoScope_Input, 0); }},
      {"reset element 1", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) { return a.reset(self, kTalvoScope_Global, 1); }},
      {"listener without a procedure", kTalvoErr_NullPointer,
       [&](AUTestClient& a)
       { return a.addPropertyListener(self, kTalvoProperty_Latency, nullptr, nullptr); }},
      {"listener of an unknown property", kTalvoErr_InvalidProperty,
       [&](AUTestClient& a) { return a.addPropertyListener(self, 999, &Listener, nullptr); }},
      {"render notification without a procedure", kTalvoErr_NullPointer,
       [&](AUTestClient& a) { return a.addRenderNotify(self, nullptr, nullptr); }},
      {"events from null", kTalvoErr_NullPointer,
       [&](AUTestClient& a) { return a.scheduleParameters(self, nullptr, 2); }},
      {"events with one unknown parameter", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a)
       {
         // Parameter 40 does not exist, and the valid event before it must not be queued either.
         const TalvoParameterEvent events[] = {good, Event(40, 0, 1.0)};
         return a.scheduleParameters(self, events, 2);
       }},
      {"events with one ramp", kTalvoErr_InvalidEventType,
       [&](AUTestClient& a)
       {
         TalvoParameterEvent ramp = good;
         // Type 2 is refused, while the immediate type of the first event is accepted.
         ramp.eventType = 2;
         const TalvoParameterEvent events[] = {good, ramp};
         return a.scheduleParameters(self, events, 2);
       }},
      {"events with one NaN", kTalvoErr_InvalidParameterValue,
       [&](AUTestClient& a)
       {
         const TalvoParameterEvent events[] = {good, Event(kGain, 0, std::nan(""))};
         return a.scheduleParameters(self, events, 2);
       }},
      {"render before initialise", kTalvoErr_Uninitialized,
       [&](AUTestClient& a) { return a.RenderBlock(64); }},
      {"null self", kTalvoErr_NullPointer, [&](AUTestClient& a) { return a.initialize(nullptr); }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Snapshots are taken before and after each call and must be equal.
    const AUSnapshot before = AUSnapshot::Take(au);
    EXPECT_EQ(c.call(au), c.expected);
    EXPECT_TRUE(AUSnapshot::Take(au) == before);
  }
  // The refused events left nothing queued: the first render after initialise keeps Mode at A.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  // If a refused batch had queued good, Mode would read 1 after this block's frame 10; it reads 0.
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kMode), 0.0);
}

TEST_F(AURefusedRequests, BadRenderCallsAnswerTheirStatusAndLeaveTheOutputAlone)
{
  // Initialised, so render gets past the uninitialised check and reaches its argument checks.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  void* const self = au.Self();
  // One frame over the maximum and filled with 9.0f; after each refused render every sample must
  // still be 9.0f.
  std::vector<float> out[2] = {std::vector<float>(kMaxFrames + 1, 9.0f),
                               std::vector<float>(kMaxFrames + 1, 9.0f)};
  // Builds a list of one-channel buffers of the given byte size over out. At most two are filled,
  // whatever count is given.
  const auto list = [&](uint32_t buffers, uint32_t bytes)
  {
    TalvoBufferList l{};
    l.numberBuffers = buffers;
    for (uint32_t c = 0; c < buffers && c < 2; ++c)
      l.buffers[c] = TalvoBuffer{1, bytes, out[c].data()};
    return l;
  };
  // Valid flags and time stamp, so each case below has just one bad argument.
  TalvoRenderActionFlags flags = 0;
  const TalvoTimeStamp stamp{0.0, 0, 0};
  static const TalvoStreamFormat k44{44100.0, 2, 32}, kMono{48000.0, 1, 32};
  static const uint32_t k256 = 256;
  struct Case
  {
    const char* what;
    TalvoStatus expected;
    std::function<TalvoStatus()> call;
  };
  const Case kCases[] = {
      {"more frames than the maximum", kTalvoErr_TooManyFramesToProcess,
       [&]
       {
         // 513 frames, with buffers of 513 * 4 bytes, so only the frame count is over.
         TalvoBufferList l = list(2, (kMaxFrames + 1) * 4);
         return au.render(self, &flags, &stamp, 0, kMaxFrames + 1, &l);
       }},
      {"one buffer for two channels", kTalvoErr_InvalidBufferList,
       [&]
       {
         // 256 bytes hold 64 frames of one channel, but the output is stereo.
         TalvoBufferList l = list(1, 256);
         return au.render(self, &flags, &stamp, 0, 64, &l);
       }},
      {"a buffer too short", kTalvoErr_InvalidBufferList,
       [&]
       {
         // 252 bytes hold 63 frames, one short of the 64 asked for.
         TalvoBufferList l = list(2, 63 * 4);
         return au.render(self, &flags, &stamp, 0, 64, &l);
       }},
      {"a buffer without data", kTalvoErr_NullPointer,
       [&]
       {
         TalvoBufferList l = list(2, 256);
         l.buffers[1].data = nullptr;
         return au.render(self, &flags, &stamp, 0, 64, &l);
       }},
      {"output bus 1", kTalvoErr_InvalidElement,
       [&]
       {
         TalvoBufferList l = list(2, 256);
         return au.render(self, &flags, &stamp, 1, 64, &l);
       }},
      {"no flags", kTalvoErr_NullPointer,
       [&]
       {
         TalvoBufferList l = list(2, 256);
         return au.render(self, nullptr, &stamp, 0, 64, &l);
       }},
      {"no time stamp", kTalvoErr_NullPointer,
       [&]
       {
         TalvoBufferList l = list(2, 256);
         return au.render(self, &flags, nullptr, 0, 64, &l);
       }},
      {"no buffer list", kTalvoErr_NullPointer,
       [&] { return au.render(self, &flags, &stamp, 0, 64, nullptr); }},
      {"no input connected", kTalvoErr_NoConnection,
       [&]
       {
         // Disconnects the main input for this render only. It is reconnected before the snapshot
         // is compared, so the state matches again.
         au.Connect(kTalvoBus_Main, false);
         TalvoBufferList l = list(2, 256);
         const TalvoStatus s = au.render(self, &flags, &stamp, 0, 64, &l);
         au.Connect(kTalvoBus_Main, true);
         return s;
       }},
      {"an input that fails", -4242,
       [&]
       {
         // Installs the failing source on input 0, then restores the client's own connection after
         // the render so the snapshot compares equal.
         const TalvoRenderCallbackStruct cb{&FailingPull, nullptr};
         au.setProperty(self, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, &cb, sizeof(cb));
         TalvoBufferList l = list(2, 256);
         const TalvoStatus s = au.render(self, &flags, &stamp, 0, 64, &l);
         au.Connect(kTalvoBus_Main, true);
         return s;
       }},
      {"an input that hands back no buffer", kTalvoErr_NullPointer,
       [&]
       {
         // Here the null data pointer comes back from the pull, not from the host's output list.
         const TalvoRenderCallbackStruct cb{&NullBufferPull, nullptr};
         au.setProperty(self, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, &cb, sizeof(cb));
         TalvoBufferList l = list(2, 256);
         const TalvoStatus s = au.render(self, &flags, &stamp, 0, 64, &l);
         au.Connect(kTalvoBus_Main, true);
         return s;
       }},
      {"a new rate while initialised", kTalvoErr_Initialized,
       [&] {
         // 44.1 kHz differs from the 48 kHz in place; while initialised, only the format a bus
         // already has is accepted.
         return au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &k44, sizeof(k44));
       }},
      {"new channels while initialised", kTalvoErr_Initialized,
       [&] {
         return au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, &kMono,
                               sizeof(kMono));
       }},
      {"new max frames while initialised", kTalvoErr_Initialized,
       [&] {
         // 256 differs from the 512 in place.
         return au.setProperty(self, kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 0, &k256, 4);
       }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const AUSnapshot before = AUSnapshot::Take(au);
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_TRUE(AUSnapshot::Take(au) == before);
    // Both channels, all 513 samples, must be untouched.
    for (int ch = 0; ch < 2; ++ch)
      EXPECT_EQ(out[ch], std::vector<float>(kMaxFrames + 1, 9.0f));
  }
  // Setting what is already set is no change.
  static const TalvoStreamFormat k48{48000.0, 2, 32};
  // The 48 kHz stereo format and 512 frames already in place are accepted while initialised.
  EXPECT_EQ(au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &k48, sizeof(k48)),
            kTalvoNoErr);
  EXPECT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, kMaxFrames), kTalvoNoErr);
}
