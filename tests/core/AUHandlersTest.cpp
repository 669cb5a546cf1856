// The kit's Audio Unit handlers as a host reaches them through the factory's plug-in interface:
// properties, parameters, listeners, initialisation, render, and the checks on every argument.

#include "core/AUFactory.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TalvoRig.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace iplug;

using talvo_test::TalvoRig;

namespace
{
// Returns the engine object that sits kTalvoInstanceStorageOffset bytes into the instance the
// client opened. Tests use it to read the engine's own fields and to call it directly; the cast is
// right only while that offset matches where the factory places the engine.
TALVO* PlugOf(AUTestClient& au)
{
  return reinterpret_cast<TALVO*>(static_cast<uint8_t*>(au.Self()) + kTalvoInstanceStorageOffset);
}

// Gives n samples drawn uniformly from [-level, level) by a generator seeded with seed, so one
// seed yields the same samples on every run; the tests that compare two instances rely on this to
// feed both the same signal.
std::vector<float> Noise(size_t n, unsigned seed, float level = 0.5f)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> uniform(-level, level);
  std::vector<float> v(n);
  for (float& s : v)
    s = uniform(gen);
  return v;
}

// An opened instance in the widest layout at 48 kHz, 512 frames, host "Reaper", not initialised.
class AUHandlers : public ::testing::Test
{
protected:
  // The slice limit the fixture sets; the bad-render cases ask for one frame more than this to
  // reach the too-many-frames check.
  static constexpr uint32_t kMaxFrames = 512;

  // Each ASSERT stops SetUp at the first refusal. Format(2, 2, 2, ...) gives stereo main in, a
  // stereo side chain and stereo out, the widest of the six configurations. Connect(..., false)
  // leaves the side chain unconnected, just as the no-input render case shows false does for the
  // main bus.
  void SetUp() override
  {
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    ASSERT_EQ(au.SetHostName("Reaper"), kTalvoNoErr);
    ASSERT_EQ(au.Format(2, 2, 2, 48000.0), kTalvoNoErr);
    ASSERT_EQ(au.Connect(kTalvoBus_SideChain, false), kTalvoNoErr);
    ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, kMaxFrames), kTalvoNoErr);
    // Distinct noise for each channel: seeds 1 and 2 feed the main pair, seeds 3 and 4 the side
    // chain, 48000 samples each, one second at this rate.
    au.input[0] = {Noise(48000, 1), Noise(48000, 2)};
    au.input[1] = {Noise(48000, 3), Noise(48000, 4)};
  }

  TALVO& Plug() { return *PlugOf(au); }

  // Wraps one instance made by TALVO_Factory; tests call its raw entries (getProperty, render and
  // the rest) directly and use its helpers for the usual calls.
  AUTestClient au{&TALVO_Factory};
};

// Everything a host can read back, to show that a refused call changed nothing.
struct Snapshot
{
  // The saved state as the host reads it, so a parameter or preset change alters this too.
  std::vector<uint8_t> state;
  // The formats of input 0, input 1 and output 0, joined byte for byte in that order.
  std::vector<uint8_t> formats;
  uint32_t maxFrames, bypass, offline;
  std::vector<uint8_t> hostName;
  // Latency as the host reads it, in seconds.
  double latency;
  std::vector<double> params;
  // Read from the engine's wrapper, not through a property.
  bool initialized;

  // Every field must match; latency uses exact equality, so the same stored value must read back
  // identically.
  bool operator==(const Snapshot& o) const
  {
    return state == o.state && formats == o.formats && maxFrames == o.maxFrames && bypass == o.bypass &&
           offline == o.offline && hostName == o.hostName && latency == o.latency && params == o.params &&
           initialized == o.initialized;
  }
};

// Reads each field through the getters a host would use. The bad-call tests take one before and
// one after each refused call, and every field must match.
Snapshot Take(AUTestClient& au)
{
  Snapshot s;
  s.state = au.GetState();
  for (const auto& [scope, bus] : {std::pair<TalvoScope, TalvoElement>{kTalvoScope_Input, 0},
                                   {kTalvoScope_Input, 1},
                                   {kTalvoScope_Output, 0}})
  {
    const std::vector<uint8_t> f = au.GetBytes(kTalvoProperty_StreamFormat, scope, bus);
    s.formats.insert(s.formats.end(), f.begin(), f.end());
  }
  s.maxFrames = au.GetU32(kTalvoProperty_MaximumFramesPerSlice);
  s.bypass = au.GetU32(kTalvoProperty_BypassEffect);
  s.offline = au.GetU32(kTalvoProperty_OfflineRender);
  s.hostName = au.GetBytes(kTalvoProperty_HostName);
  s.latency = au.GetDouble(kTalvoProperty_Latency);
  // One value per parameter ID, from 0 to kNumParams - 1, in ID order.
  for (int i = 0; i < kNumParams; ++i)
    s.params.push_back(au.GetParam(static_cast<TalvoParameterID>(i)));
  s.initialized = PlugOf(au)->AUWrapper().IsInitialized();
  return s;
}

void Listener(void* userData, TalvoComponentInstance instance, TalvoPropertyID property, TalvoScope scope,
              TalvoElement element);

// One listener call as received: the user data tells which registration fired, and the instance is
// the handle passed back to the host.
struct Heard
{
  void* userData;
  TalvoComponentInstance instance;
  TalvoPropertyID property;
  TalvoScope scope;
  TalvoElement element;
};
// Shared by every listener registration; a test clears it right before the action whose calls it
// counts.
std::vector<Heard> gHeard;

// Appends each call to gHeard, so a test sees which registrations fired, in what order and with
// what arguments.
void Listener(void* userData, TalvoComponentInstance instance, TalvoPropertyID property, TalvoScope scope,
              TalvoElement element)
{
  gHeard.push_back({userData, instance, property, scope, element});
}

// Never registered; a test asks to remove it only to show that removing a registration that does
// not exist leaves the others in place.
void OtherListener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement) {}

// Reports success but leaves the first buffer without data, so the plug-in gets a good status and
// nothing to read.
TalvoStatus NullBufferPull(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                           TalvoBufferList* ioData)
{
  ioData->buffers[0].data = nullptr;
  return kTalvoNoErr;
}

// Fails with -4242, so a test can see the pull's own status come back from render unchanged.
TalvoStatus FailingPull(void*, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t,
                        TalvoBufferList*)
{
  return -4242;
}

// Builds an immediate change for one global parameter at a frame offset in the next block; the
// zeroed struct leaves every other field zero.
TalvoParameterEvent Event(TalvoParameterID id, uint32_t offset, double value)
{
  TalvoParameterEvent e{};
  e.parameter = id;
  e.scope = kTalvoScope_Global;
  e.element = 0;
  e.eventType = kTalvoParameterEvent_Immediate;
  e.bufferOffset = offset;
  e.value = value;
  return e;
}
} // namespace

TEST_F(AUHandlers, PropertyInfoGivesEachPropertysSizeAndWhetherTheHostMayWriteIt)
{
  // One row per property: where to ask, the size the plug-in must report, and whether the host may
  // write it.
  struct Case
  {
    TalvoPropertyID property;
    TalvoScope scope;
    TalvoElement element;
    uint32_t size;
    bool writable;
  };
  // Sizes that depend on the plug-in are derived from it: ProcessingMode's value strings from its
  // display-text count, ClassInfo from the current state, and the names from the string literals
  // including their terminating zero, so "TALVO_View" gives 11 bytes.
  const Case kCases[] = {
      {kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_StreamFormat, kTalvoScope_Input, 1, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_SupportedChannelConfigs, kTalvoScope_Global, 0, 6 * sizeof(TalvoChannelConfig), false},
      {kTalvoProperty_ElementCount, kTalvoScope_Input, 0, 4, false},
      {kTalvoProperty_ParameterList, kTalvoScope_Global, 0, kNumParams * 4, false},
      {kTalvoProperty_ParameterInfo, kTalvoScope_Global, kXOver1Freq, sizeof(TalvoParameterInfo), false},
      {kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, kProcessingMode,
       static_cast<uint32_t>(Plug().GetParam(kProcessingMode)->NDisplayTexts() *
                             sizeof(TalvoParameterValueString)),
       false},
      {kTalvoProperty_ParameterValue, kTalvoScope_Global, kDimVal, 8, false},
      {kTalvoProperty_Latency, kTalvoScope_Global, 0, 8, false},
      {kTalvoProperty_ClassInfo, kTalvoScope_Global, 0, static_cast<uint32_t>(au.GetState().size()), true},
      {kTalvoProperty_BypassEffect, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_OfflineRender, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, sizeof("TALVO_View"), false},
      {kTalvoProperty_HostName, kTalvoScope_Global, 0, sizeof("Reaper"), true},
      {kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 1, sizeof(TalvoRenderCallbackStruct), true},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.property);
    uint32_t size = 0;
    // Starts at 7, neither 0 nor 1, so a handler that never writes the flag fails the check.
    uint8_t writable = 7;
    ASSERT_EQ(au.getPropertyInfo(au.Self(), c.property, c.scope, c.element, &size, &writable), kTalvoNoErr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(writable, c.writable ? 1 : 0);
    // Both answers are optional.
    EXPECT_EQ(au.getPropertyInfo(au.Self(), c.property, c.scope, c.element, nullptr, nullptr), kTalvoNoErr);
  }
  // The ClassInfo row takes its size from this same state, so this keeps that row from passing on
  // a near-empty state.
  EXPECT_GT(au.GetState().size(), 32u);
}

TEST_F(AUHandlers, PropertiesReadBackWhatTheHostSetAndWhatThePluginIs)
{
  // The limit SetUp wrote reads back unchanged.
  EXPECT_EQ(au.GetU32(kTalvoProperty_MaximumFramesPerSlice), kMaxFrames);
  // Two input elements, main and side chain, and one output: the three buses Take reads.
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Input), 2u);
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Output), 1u);
  EXPECT_EQ(au.GetU32(kTalvoProperty_BypassEffect), 0u);

  const std::vector<uint8_t> name = au.GetBytes(kTalvoProperty_HostName);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "Reaper");
  const std::vector<uint8_t> view = au.GetBytes(kTalvoProperty_ViewClassName);
  EXPECT_STREQ(reinterpret_cast<const char*>(view.data()), "TALVO_View");

  // Six configurations, each given as input, side-chain and output channel counts. Mono and stereo
  // each take a side chain of zero, one or two channels, and the output always matches the input.
  const std::vector<uint8_t> configs = au.GetBytes(kTalvoProperty_SupportedChannelConfigs);
  ASSERT_EQ(configs.size(), 6 * sizeof(TalvoChannelConfig));
  const TalvoChannelConfig kExpected[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}};
  for (int i = 0; i < 6; ++i)
  {
    TalvoChannelConfig c;
    std::memcpy(&c, configs.data() + i * sizeof(c), sizeof(c));
    EXPECT_EQ(c.inputChannels, kExpected[i].inputChannels) << i;
    EXPECT_EQ(c.sideChainChannels, kExpected[i].sideChainChannels) << i;
    EXPECT_EQ(c.outputChannels, kExpected[i].outputChannels) << i;
  }

  // The list holds each ID once, ascending from 0, so IDs double as indices into the engine's
  // parameters.
  const std::vector<uint8_t> list = au.GetBytes(kTalvoProperty_ParameterList);
  ASSERT_EQ(list.size(), kNumParams * sizeof(TalvoParameterID));
  for (int i = 0; i < kNumParams; ++i)
  {
    TalvoParameterID id;
    std::memcpy(&id, list.data() + i * sizeof(id), sizeof(id));
    EXPECT_EQ(id, static_cast<TalvoParameterID>(i));
  }
}

TEST_F(AUHandlers, StreamFormatSetsOneRateForEveryBusAndResetsThePlugin)
{
  // Only the output bus is set, yet the new rate is checked on every bus.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, 96000.0, 2), kTalvoNoErr);
  for (const auto& [scope, bus] : {std::pair<TalvoScope, TalvoElement>{kTalvoScope_Input, 0},
                                   {kTalvoScope_Input, 1},
                                   {kTalvoScope_Output, 0}})
  {
    TalvoStreamFormat f{};
    uint32_t size = sizeof(f);
    ASSERT_EQ(au.getProperty(au.Self(), kTalvoProperty_StreamFormat, scope, bus, &f, &size), kTalvoNoErr);
    EXPECT_EQ(f.sampleRate, 96000.0);
    EXPECT_EQ(f.channelsPerFrame, 2u);
    // The sample size stays at 32 bits whatever the rate; a 16-bit format is refused in the
    // bad-call test.
    EXPECT_EQ(f.bitsPerChannel, 32u);
  }
  // The reset followed the new rate into the engine's cache.
  EXPECT_EQ(Plug().mSampleRateCache, 96000.0);
  // The ends of the range a rate may have.
  for (const double rate : {1000.0, 1536000.0, 8000.0})
  {
    SCOPED_TRACE(rate);
    // Each rate must also reach the engine's cache through the reset that follows the format
    // change.
    ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, rate, 2), kTalvoNoErr);
    EXPECT_EQ(Plug().mSampleRateCache, rate);
  }
  // The rate goes back to 96 kHz before the side chain alone is made mono, so only the channel
  // count differs on that bus.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, 96000.0, 2), kTalvoNoErr);
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 96000.0, 1), kTalvoNoErr);
  // Byte 8 follows the 8-byte rate and is the low byte of channelsPerFrame on a little-endian
  // platform, so 1 here means the side chain is now mono.
  EXPECT_EQ(au.GetBytes(kTalvoProperty_StreamFormat, kTalvoScope_Input, 1)[8], 1u);
}

TEST_F(AUHandlers, ParameterInfoAndValueStringsDescribeEveryParameter)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(i);
    // Each field read through the interface is compared with this engine parameter.
    const IParam& param = *Plug().GetParam(i);
    TalvoParameterInfo info;
    uint32_t size = sizeof(info);
    ASSERT_EQ(au.getProperty(au.Self(), kTalvoProperty_ParameterInfo, kTalvoScope_Global, i, &info, &size),
              kTalvoNoErr);
    EXPECT_STREQ(info.name, param.GetName());
    EXPECT_STREQ(info.unitName, param.GetLabel());
    EXPECT_EQ(info.minValue, param.GetMin());
    EXPECT_EQ(info.maxValue, param.GetMax());
    EXPECT_EQ(info.defaultValue, param.GetDefault());
    EXPECT_EQ(info.step, param.GetStep());
    EXPECT_EQ(info.displayPrecision, param.GetDisplayPrecision());
    // A parameter the engine marks as not automatable must carry CannotAutomate, and an
    // automatable one must not.
    EXPECT_EQ((info.flags & kTalvoParameterFlag_CannotAutomate) != 0, !param.GetCanAutomate());
    // Indexed units go to enum parameters and to no others.
    EXPECT_EQ(info.unit == kTalvoUnit_Indexed, param.Type() == IParam::kTypeEnum);

    const std::vector<uint8_t> strings =
        au.GetBytes(kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, i);
    // A parameter without display texts has no value-strings property: the read fails with
    // InvalidProperty and its info lacks HasValueStrings.
    if (param.NDisplayTexts() == 0)
    {
      EXPECT_EQ(au.lastStatus, kTalvoErr_InvalidProperty);
      EXPECT_EQ(info.flags & kTalvoParameterFlag_HasValueStrings, 0u);
      continue;
    }
    ASSERT_EQ(strings.size(), param.NDisplayTexts() * sizeof(TalvoParameterValueString));
    for (int t = 0; t < param.NDisplayTexts(); ++t)
    {
      TalvoParameterValueString entry;
      std::memcpy(&entry, strings.data() + t * sizeof(entry), sizeof(entry));
      double value = 0.0;
      // Each entry pairs a display text with the value it stands for, in the engine's index order.
      EXPECT_STREQ(entry.text, param.GetDisplayTextAtIdx(t, &value));
      EXPECT_EQ(entry.value, value);
    }
  }
  // kGUIScale, checked on its own, must report CannotAutomate.
  TalvoParameterInfo scale;
  uint32_t size = sizeof(scale);
  ASSERT_EQ(
      au.getProperty(au.Self(), kTalvoProperty_ParameterInfo, kTalvoScope_Global, kGUIScale, &scale, &size),
      kTalvoNoErr);
  EXPECT_NE(scale.flags & kTalvoParameterFlag_CannotAutomate, 0u);
}

TEST_F(AUHandlers, SetParameterStoresTheValueAndRunsTheHandlerOnTheCallersThread)
{
  // SetParam returns after the handler has run, so the engine's copy can be read at once.
  ASSERT_EQ(au.SetParam(kDimOnOff, 1.0), kTalvoNoErr);
  EXPECT_EQ(Plug().mDimOn.load(), 1);
  ASSERT_EQ(au.SetParam(kDimVal, -31.25), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kDimVal), -31.25);
  EXPECT_EQ(Plug().mDimVal.load(), -31.25);
  // The same value can be read as the ParameterValue property, with the parameter ID as the
  // element.
  EXPECT_EQ(au.GetDouble(kTalvoProperty_ParameterValue, kDimVal), -31.25);
  // Stepped and clamped as the parameter stores it.
  ASSERT_EQ(au.SetParam(kProcessingMode, 99.0), kTalvoNoErr);
  // 99 lies past the last mode, so the stored value is the parameter's maximum.
  EXPECT_EQ(au.GetParam(kProcessingMode), Plug().GetParam(kProcessingMode)->GetMax());
}

TEST_F(AUHandlers, InitialiseIdentifiesTheHostByNameThenPassesEveryParameterToTheHandler)
{
  // Set while uninitialised; the engine reports kHostUninit until Initialize turns the name into a
  // host.
  ASSERT_EQ(au.SetHostName("Pro Tools"), kTalvoNoErr);
  EXPECT_EQ(Plug().GetHost(), kHostUninit);
  // Stored without the handler: the copy still holds the default until the reset pass.
  Plug().GetParam(kDimOnOff)->Set(1.0);
  ASSERT_EQ(Plug().mDimOn.load(), 0);
  // Initialize identifies the host from the name and runs the handler for each parameter, which is
  // how a value set without the handler reaches mDimOn.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  EXPECT_EQ(Plug().GetHost(), kHostProTools);
  EXPECT_EQ(Plug().mDimOn.load(), 1);
  // A second initialise is nothing new.
  Plug().GetParam(kDimOnOff)->Set(0.0);
  // A second Initialize on an initialised instance does not repeat that pass, so mDimOn keeps 1
  // though the parameter now holds 0.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  EXPECT_EQ(Plug().mDimOn.load(), 1);
  ASSERT_EQ(au.Uninitialize(), kTalvoNoErr);
  // After Uninitialize, render is refused as it was before the first Initialize.
  EXPECT_EQ(au.RenderBlock(64), kTalvoErr_Uninitialized);
}

TEST_F(AUHandlers, BadCallsAnswerTheirStatusAndChangeNothing)
{
  // Each differs from a good format in a single field: 3 or 0 channels, 16 bits, or a rate of zero
  // or NaN.
  static const TalvoStreamFormat kThree{48000.0, 3, 32}, kNone{48000.0, 0, 32}, kSixteen{48000.0, 2, 16},
      kZeroRate{0.0, 2, 32}, kNaNRate{std::nan(""), 2, 32}, kGood{44100.0, 2, 32};
  // Rates outside 1 kHz to 1.536 MHz: the filters and smoothers would not be designed for them.
  static const TalvoStreamFormat kRates[] = {{999.0, 2, 32}, {1e-300, 2, 32},   {1536000.5, 2, 32},
                                             {1e12, 2, 32},  {HUGE_VAL, 2, 32}, {-48000.0, 2, 32}};
  // The lowest and highest uint32_t values, both refused as a slice limit.
  static const uint32_t kZero = 0, kHuge = 0xffffffffu;
  // Bytes that are not a state this plug-in saved; SetState must refuse them.
  static const char kJunk[] = "RIFF but not a state of this plug-in";
  // A valid event placed first in batches whose second event is bad, so a refused batch must not
  // queue even this one.
  const TalvoParameterEvent good = Event(kDimOnOff, 10, 1.0);
  struct Case
  {
    const char* what;
    TalvoStatus expected;
    std::function<TalvoStatus(AUTestClient&)> call;
  };
  void* const self = au.Self();
  // Cases reassign it, as in &(size = 512), because an earlier call may have written a size into
  // it.
  uint32_t size = 0;
  // Scratch room for reads; the "format too long" case also passes it as a format eight bytes
  // longer than one.
  uint8_t buffer[512];
  double value = 0.0;
  // All cases run in this order on one instance; because each must change nothing, none depends on
  // the ones before it.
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
         // Stream formats belong to input and output buses, so the global scope is refused.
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
         // Element 1 of the global scope does not exist, so the answer is InvalidElement even
         // though kZero would also be refused as a value.
         return a.setProperty(self, kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 1, &kZero, 4);
       }},
      {"3 channels", kTalvoErr_FormatNotSupported,
       [&](AUTestClient& a) {
         // No configuration has three input channels, so the format itself is refused.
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
         return a.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &kGood,
                              sizeof(kGood) - 1);
       }},
      {"format too long", kTalvoErr_InvalidPropertySize,
       [&](AUTestClient& a)
       {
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
         // 16 bytes are less than the state, which the info test shows is over 32 bytes, so
         // ClassInfo cannot fit.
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
      {"info of parameter 34", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) {
         // 34 stands in every case here for an ID no parameter has; getParameter and setParameter
         // below refuse it too.
         return a.getProperty(self, kTalvoProperty_ParameterInfo, kTalvoScope_Global, 34, buffer,
                              &(size = 512));
       }},
      {"value strings of a frequency", kTalvoErr_InvalidProperty,
       [&](AUTestClient& a)
       {
         // A frequency parameter has no display texts, so it has no value-strings property either.
         return a.getPropertyInfo(self, kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, kXOver1Freq,
                                  &size, nullptr);
       }},
      {"a state of nothing", kTalvoErr_InvalidPropertyValue, [&](AUTestClient& a) { return a.SetState({}); }},
      {"a junk state", kTalvoErr_InvalidPropertyValue,
       [&](AUTestClient& a) { return a.SetState(std::vector<uint8_t>(kJunk, kJunk + sizeof(kJunk))); }},
      {"get parameter 34", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.getParameter(self, 34, kTalvoScope_Global, 0, &value); }},
      {"get parameter in the input scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) { return a.getParameter(self, kDimVal, kTalvoScope_Input, 0, &value); }},
      {"get parameter element 1", kTalvoErr_InvalidElement,
       [&](AUTestClient& a) { return a.getParameter(self, kDimVal, kTalvoScope_Global, 1, &value); }},
      {"get parameter into null", kTalvoErr_NullPointer,
       [&](AUTestClient& a) { return a.getParameter(self, kDimVal, kTalvoScope_Global, 0, nullptr); }},
      {"set parameter 34", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.setParameter(self, 34, kTalvoScope_Global, 0, 1.0, 0); }},
      {"set parameter 2^32-1", kTalvoErr_InvalidParameter,
       [&](AUTestClient& a) { return a.setParameter(self, 0xffffffffu, kTalvoScope_Global, 0, 1.0, 0); }},
      {"set parameter NaN", kTalvoErr_InvalidParameterValue,
       [&](AUTestClient& a)
       { return a.setParameter(self, kDimVal, kTalvoScope_Global, 0, std::nan(""), 0); }},
      {"set parameter in the output scope", kTalvoErr_InvalidScope,
       [&](AUTestClient& a) { return a.setParameter(self, kDimVal, kTalvoScope_Output, 0, -3.0, 0); }},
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
         // 40 is refused as a parameter ID, and the whole batch with it, so the good event is not
         // queued.
         const TalvoParameterEvent events[] = {good, Event(40, 0, 1.0)};
         return a.scheduleParameters(self, events, 2);
       }},
      {"events with one ramp", kTalvoErr_InvalidEventType,
       [&](AUTestClient& a)
       {
         TalvoParameterEvent ramp = good;
         // The only change is eventType 2, and the batch is refused whole with InvalidEventType.
         ramp.eventType = 2;
         const TalvoParameterEvent events[] = {good, ramp};
         return a.scheduleParameters(self, events, 2);
       }},
      {"events with one NaN", kTalvoErr_InvalidParameterValue,
       [&](AUTestClient& a)
       {
         const TalvoParameterEvent events[] = {good, Event(kDimVal, 0, std::nan(""))};
         return a.scheduleParameters(self, events, 2);
       }},
      {"render before initialise", kTalvoErr_Uninitialized,
       [&](AUTestClient& a) { return a.RenderBlock(64); }},
      {"null self", kTalvoErr_NullPointer, [&](AUTestClient& a) { return a.initialize(nullptr); }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Before and after must match in every field, which would show any partial write a refusal
    // left behind.
    const Snapshot before = Take(au);
    EXPECT_EQ(c.call(au), c.expected);
    EXPECT_TRUE(Take(au) == before);
  }
  // The refused events left nothing queued: the first render after initialise keeps dim off.
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kDimOnOff), 0.0);
}

TEST_F(AUHandlers, BadRenderCallsAnswerTheirStatusAndLeaveTheOutputAlone)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  void* const self = au.Self();
  // One frame longer than the slice limit and filled with 9s, so any write by a refused render
  // shows as a changed sample.
  std::vector<float> out[2] = {std::vector<float>(kMaxFrames + 1, 9.0f),
                               std::vector<float>(kMaxFrames + 1, 9.0f)};
  // Builds a list that reports buffers as its count, filling up to two one-channel buffers over
  // out with bytes as each one's size.
  const auto list = [&](uint32_t buffers, uint32_t bytes)
  {
    TalvoBufferList l{};
    l.numberBuffers = buffers;
    for (uint32_t c = 0; c < buffers && c < 2; ++c)
      l.buffers[c] = TalvoBuffer{1, bytes, out[c].data()};
    return l;
  };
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
         // 513 frames at 4 bytes each fill the buffers exactly, so only the frame count is wrong.
         TalvoBufferList l = list(2, (kMaxFrames + 1) * 4);
         return au.render(self, &flags, &stamp, 0, kMaxFrames + 1, &l);
       }},
      {"one buffer for two channels", kTalvoErr_InvalidBufferList,
       [&]
       {
         // A single buffer cannot carry a stereo output, so the list is refused.
         TalvoBufferList l = list(1, 256);
         return au.render(self, &flags, &stamp, 0, 64, &l);
       }},
      {"a buffer too short", kTalvoErr_InvalidBufferList,
       [&]
       {
         // 63 floats are 252 bytes, one frame short of the 64 asked for.
         TalvoBufferList l = list(2, 63 * 4);
         return au.render(self, &flags, &stamp, 0, 64, &l);
       }},
      {"a buffer without data", kTalvoErr_NullPointer,
       [&]
       {
         // 256 bytes hold exactly 64 floats; only the second buffer lacks data.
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
         // The main input is disconnected for this one call and reconnected before returning, so
         // later cases still have an input.
         au.Connect(kTalvoBus_Main, false);
         TalvoBufferList l = list(2, 256);
         const TalvoStatus s = au.render(self, &flags, &stamp, 0, 64, &l);
         au.Connect(kTalvoBus_Main, true);
         return s;
       }},
      {"an input that fails", -4242,
       [&]
       {
         // The pull is swapped for FailingPull for one render; Connect afterwards reconnects the
         // main bus for the cases that follow.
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
         const TalvoRenderCallbackStruct cb{&NullBufferPull, nullptr};
         au.setProperty(self, kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, &cb, sizeof(cb));
         TalvoBufferList l = list(2, 256);
         const TalvoStatus s = au.render(self, &flags, &stamp, 0, 64, &l);
         au.Connect(kTalvoBus_Main, true);
         return s;
       }},
      {"a new rate while initialised", kTalvoErr_Initialized,
       [&] {
         // While initialised, format and slice limit are fixed, whether the change is to the rate
         // alone or to the channel count alone.
         return au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &k44, sizeof(k44));
       }},
      {"new channels while initialised", kTalvoErr_Initialized,
       [&] {
         return au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, &kMono,
                               sizeof(kMono));
       }},
      {"new max frames while initialised", kTalvoErr_Initialized,
       [&] {
         return au.setProperty(self, kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 0, &k256, 4);
       }},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const Snapshot before = Take(au);
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_TRUE(Take(au) == before);
    // Every sample must still be 9, including the extra frame.
    for (int ch = 0; ch < 2; ++ch)
      EXPECT_EQ(out[ch], std::vector<float>(kMaxFrames + 1, 9.0f));
  }
  // Setting what is already set is no change.
  static const TalvoStreamFormat k48{48000.0, 2, 32};
  // Values the instance already has are accepted even while initialised.
  EXPECT_EQ(au.setProperty(self, kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, &k48, sizeof(k48)),
            kTalvoNoErr);
  EXPECT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, kMaxFrames), kTalvoNoErr);
}

TEST_F(AUHandlers, InitialiseRefusesChannelCountsThatNoConfigurationPairs)
{
  ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, 48000.0, 1), kTalvoNoErr); // 2 in, 1 out
  const Snapshot before = Take(au);
  // Each format was accepted alone; the refusal comes when Initialize matches the layout against
  // the six configurations, and it leaves the instance as it was.
  EXPECT_EQ(au.Initialize(), kTalvoErr_FormatNotSupported);
  EXPECT_TRUE(Take(au) == before);
  EXPECT_EQ(au.RenderBlock(64), kTalvoErr_Uninitialized);
  // One channel in, the stereo side chain and one channel out match the 1-2-1 configuration.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 0, 48000.0, 1), kTalvoNoErr);
  EXPECT_EQ(au.Initialize(), kTalvoNoErr);
}

TEST(AUViewClass, IsAbsentWhenTheSettingsSwitchTheEditorOff)
{
  talvo_test::ScopedDataHome home;
  // Written before Open; with HasUI=0 the view-class property is absent both for its info and for
  // a read.
  home.WriteFile("TALVO/plugin.ini", "HasUI=0\n");
  AUTestClient au(&TALVO_Factory);
  ASSERT_EQ(au.Open(), kTalvoNoErr);
  uint32_t size = 0;
  EXPECT_EQ(
      au.getPropertyInfo(au.Self(), kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, &size, nullptr),
      kTalvoErr_InvalidProperty);
  char name[64];
  size = sizeof(name);
  EXPECT_EQ(au.getProperty(au.Self(), kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, name, &size),
            kTalvoErr_InvalidProperty);
}

TEST_F(AUHandlers, PropertyListenersHearChangesWithTheHostsHandleUntilRemoved)
{
  // Their addresses serve as user data that tells the registrations apart.
  int a = 0, b = 0;
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_Latency, &Listener, &a), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_Latency, &Listener, &b), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_ParameterValue, &Listener, &a), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_StreamFormat, &Listener, &b), kTalvoNoErr);

  gHeard.clear();
  // Both Latency registrations fire, in the order they were added, each with the instance handle
  // the host holds.
  Plug().SetLatency(96);
  ASSERT_EQ(gHeard.size(), 2u);
  for (const Heard& h : gHeard)
  {
    EXPECT_EQ(h.instance, au.Handle());
    EXPECT_EQ(h.property, kTalvoProperty_Latency);
    EXPECT_EQ(h.scope, kTalvoScope_Global);
  }
  EXPECT_EQ(gHeard[0].userData, &a);
  EXPECT_EQ(gHeard[1].userData, &b);
  // 96 frames at 48 kHz read back as 0.002 seconds.
  EXPECT_EQ(au.GetDouble(kTalvoProperty_Latency), 96.0 / 48000.0);

  // A value the plug-in itself changes; the host's own set is not echoed.
  gHeard.clear();
  Plug().SetParameterValue(kLFMute, 1.0);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].property, kTalvoProperty_ParameterValue);
  // The element of a parameter change is the parameter's index.
  EXPECT_EQ(gHeard[0].element, static_cast<TalvoElement>(kLFMute));
  gHeard.clear();
  ASSERT_EQ(au.SetParam(kLFMute, 0.0), kTalvoNoErr);
  EXPECT_TRUE(gHeard.empty());

  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_ClassInfo, &Listener, nullptr), kTalvoNoErr);
  gHeard.clear();
  // A preset change is reported as a change of ClassInfo, the property that holds the state.
  Plug().InformHostOfPresetChange();
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].property, kTalvoProperty_ClassInfo);

  gHeard.clear();
  // Only b listens to StreamFormat; the side-chain change arrives with scope Input and element 1.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 48000.0, 1), kTalvoNoErr);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].scope, kTalvoScope_Input);
  EXPECT_EQ(gHeard[0].element, 1u);

  // With user data only that registration goes; without, every one of the procedure's.
  ASSERT_EQ(au.removePropertyListenerWithUserData(au.Self(), kTalvoProperty_Latency, &Listener, &b),
            kTalvoNoErr);
  // No such registration of OtherListener exists, yet removal succeeds and the one for a stays.
  ASSERT_EQ(au.removePropertyListenerWithUserData(au.Self(), kTalvoProperty_Latency, &OtherListener, &a),
            kTalvoNoErr);
  gHeard.clear();
  Plug().SetLatency(0);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].userData, &a);
  ASSERT_EQ(au.removePropertyListener(au.Self(), kTalvoProperty_ParameterValue, &Listener), kTalvoNoErr);
  // Without user data every Latency registration of Listener goes at once; the ParameterValue one
  // went the same way just before.
  ASSERT_EQ(au.removePropertyListener(au.Self(), kTalvoProperty_Latency, &Listener), kTalvoNoErr);
  gHeard.clear();
  Plug().SetLatency(5);
  Plug().SetParameterValue(kLFMute, 1.0);
  EXPECT_TRUE(gHeard.empty());
}

namespace
{
// What Notify saw on each call, in call order.
struct NotifyLog
{
  std::vector<TalvoRenderActionFlags> flags;
  std::vector<float> firstSample;
};

// Records the flags and the first sample of buffer 0; the test compares that sample to tell the
// buffer before the block from the buffer after it.
TalvoStatus Notify(void* userData, TalvoRenderActionFlags* flags, const TalvoTimeStamp*, uint32_t, uint32_t,
                   TalvoBufferList* ioData)
{
  NotifyLog& log = *static_cast<NotifyLog*>(userData);
  log.flags.push_back(*flags);
  log.firstSample.push_back(ioData->buffers[0].data[0]);
  return kTalvoNoErr;
}
} // namespace

TEST_F(AUHandlers, RenderNotificationsComeBeforeAndAfterEachBlockUntilRemoved)
{
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  NotifyLog log, other;
  // The same procedure registered twice, told apart by user data.
  ASSERT_EQ(au.addRenderNotify(au.Self(), &Notify, &log), kTalvoNoErr);
  ASSERT_EQ(au.addRenderNotify(au.Self(), &Notify, &other), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(32), kTalvoNoErr);
  // One block yields a pre-render call and then a post-render call.
  ASSERT_EQ(log.flags.size(), 2u);
  EXPECT_EQ(log.flags[0], static_cast<TalvoRenderActionFlags>(kTalvoRenderAction_PreRender));
  EXPECT_EQ(log.flags[1], static_cast<TalvoRenderActionFlags>(kTalvoRenderAction_PostRender));
  EXPECT_EQ(log.firstSample[0], -7.0f); // the host's buffer before the block
  // After the block the notified buffer holds what the host gets as output.
  EXPECT_EQ(log.firstSample[1], au.output[0][0]);
  ASSERT_EQ(au.removeRenderNotify(au.Self(), &Notify, &log), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(32), kTalvoNoErr);
  EXPECT_EQ(log.flags.size(), 2u);
  // other heard both blocks, two calls each, while log kept only its first two.
  EXPECT_EQ(other.flags.size(), 4u);
}

TEST_F(AUHandlers, RenderGivesTheFloatOfThePluginsOwnOutputForEveryLayout)
{
  // The same blocks through the interface and straight into ProcessBlock.
  struct Case
  {
    uint32_t main, sideChain, out;
  };
  // The six configurations the plug-in reports, as main, side-chain and output channels.
  const Case kCases[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::to_string(c.main) + "." + std::to_string(c.sideChain) + "-" + std::to_string(c.out));
    // A fresh instance per layout; it shadows the fixture's and starts with no input.
    AUTestClient au(&TALVO_Factory);
    ASSERT_EQ(au.Open(), kTalvoNoErr);
    ASSERT_EQ(au.Format(c.main, c.sideChain, c.out, 48000.0), kTalvoNoErr);
    // With no side chain in the layout, the side-chain bus still gets a valid stereo format, since
    // a zero-channel format is refused.
    if (c.sideChain == 0)
    {
      ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 48000.0, 2), kTalvoNoErr);
    }
    ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 256), kTalvoNoErr);
    ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    // Set after Initialize, so they reach the engine by the host path; the rig gets the same
    // values below.
    ASSERT_EQ(au.SetParam(kEnableSideChain, 1.0), kTalvoNoErr);
    ASSERT_EQ(au.SetParam(kMonitorSideChain, c.sideChain > 0 ? 1.0 : 0.0), kTalvoNoErr);
    ASSERT_EQ(au.SetParam(kLMFSolo, 1.0), kTalvoNoErr);

    // The rig drives a second engine directly at the same rate and block size.
    TalvoRig rig;
    rig.SetSampleRate(48000.0);
    rig.SetBlockSize(256);
    rig.Reset();
    rig.IdentifyHost("");
    // The kit's input list: main left and right, then the side chain's pair.
    rig.plug->SetChannelConnections(kInput, 0, 4, false);
    rig.plug->SetChannelConnections(kInput, 0, static_cast<int>(c.main), true);
    rig.plug->SetChannelConnections(kInput, 2, static_cast<int>(c.sideChain), true);
    rig.plug->SetChannelConnections(kOutput, 0, 2, false);
    rig.plug->SetChannelConnections(kOutput, 0, static_cast<int>(c.out), true);
    // After a reset pass, each of the three changed parameters is copied from the interface
    // instance and handed to the handler as a host change.
    rig.plug->OnParamReset(kSourceReset);
    for (int idx : {kEnableSideChain, kMonitorSideChain, kLMFSolo})
    {
      rig.plug->GetParam(idx)->Set(au.GetParam(static_cast<TalvoParameterID>(idx)));
      rig.plug->OnParamChange(idx, kSourceHost, -1);
    }

    // 2560 samples are ten 256-frame blocks; seeds from 10 feed main and seeds from 20 the side
    // chain.
    for (uint32_t ch = 0; ch < c.main; ++ch)
      au.input[0].push_back(Noise(2560, 10 + ch));
    for (uint32_t ch = 0; ch < c.sideChain; ++ch)
      au.input[1].push_back(Noise(2560, 20 + ch));
    for (int block = 0; block < 10; ++block)
    {
      SCOPED_TRACE(block);
      ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
      // Block b takes samples b*256 to b*256+255 of each channel, the frames the interface pulled
      // for that block; block 3, say, copies 768 to 1023.
      for (uint32_t ch = 0; ch < c.main; ++ch)
        for (int i = 0; i < 256; ++i)
          rig.in[ch][i] = au.input[0][ch][static_cast<size_t>(block * 256 + i)];
      for (uint32_t ch = 0; ch < c.sideChain; ++ch)
        for (int i = 0; i < 256; ++i)
          rig.in[2 + ch][i] = au.input[1][ch][static_cast<size_t>(block * 256 + i)];
      rig.Run(256);
      for (uint32_t ch = 0; ch < c.out; ++ch)
        for (int i = 0; i < 256; ++i)
          ASSERT_EQ(au.output[ch][i], static_cast<float>(rig.out[ch][i])) << ch << " " << i;
    }
    // The side chain is pulled once per block when it has channels, ten times in all, and never
    // otherwise.
    EXPECT_EQ(au.pulls[1], c.sideChain > 0 ? 10 : 0);
  }
}

TEST_F(AUHandlers, ScheduledParametersLandOnTheirFramesInsideTheBlock)
{
  // One instance gets the changes as events inside 256-frame blocks; the other gets the same
  // values by SetParameter between blocks cut at the same frames.
  AUTestClient cut(&TALVO_Factory);
  // cut is stereo with no side chain; the fixture's side chain is unconnected, so both process the
  // same main input.
  ASSERT_EQ(cut.Open(), kTalvoNoErr);
  ASSERT_EQ(cut.SetHostName("Reaper"), kTalvoNoErr);
  ASSERT_EQ(cut.Format(2, 0, 2, 48000.0), kTalvoNoErr);
  ASSERT_EQ(cut.SetU32(kTalvoProperty_MaximumFramesPerSlice, kMaxFrames), kTalvoNoErr);
  ASSERT_EQ(cut.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  // Both read the same main samples from the start.
  cut.input[0] = au.input[0];

  // Given out of frame order; each must still land at its offset: 17 for HFMute and OutputVolume,
  // 200 for DimOnOff, 255 for DimVal.
  const TalvoParameterEvent events[] = {Event(kDimOnOff, 200, 1.0), Event(kHFMute, 17, 1.0),
                                        Event(kOutputVolume, 17, -6.0), Event(kDimVal, 255, -40.0)};
  ASSERT_EQ(au.scheduleParameters(au.Self(), events, 4), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  std::vector<float> scheduled = au.output[0];

  std::vector<float> pieces;
  const auto piece = [&](uint32_t n)
  {
    ASSERT_EQ(cut.RenderBlock(n), kTalvoNoErr);
    pieces.insert(pieces.end(), cut.output[0].begin(), cut.output[0].end());
  };
  // 17 + 183 + 55 + 1 = 256: the pieces end at frames 17, 200, 255 and 256, and each change is set
  // just before the piece that starts at its offset.
  piece(17);
  cut.SetParam(kHFMute, 1.0);
  cut.SetParam(kOutputVolume, -6.0);
  piece(183);
  cut.SetParam(kDimOnOff, 1.0);
  piece(55);
  cut.SetParam(kDimVal, -40.0);
  piece(1);
  // A change applied a frame early or late would make the scheduled block differ from the pieces.
  EXPECT_EQ(scheduled, pieces);
  // After the block, the parameter holds the value of the last event.
  EXPECT_EQ(au.GetParam(kDimVal), -40.0);

  // An offset past the block takes effect after it; the queue is empty afterwards.
  const TalvoParameterEvent late = Event(kLFMute, 5000, 1.0);
  // 5000 lies far past a 64-frame block.
  ASSERT_EQ(au.scheduleParameters(au.Self(), &late, 1), kTalvoNoErr);
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kLFMute), 1.0);
  ASSERT_EQ(au.SetParam(kLFMute, 0.0), kTalvoNoErr);
  // The value set between blocks stays, so the late event was not applied a second time.
  ASSERT_EQ(au.RenderBlock(64), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kLFMute), 0.0);
}

TEST_F(AUHandlers, HostBypassPassesTheInputUnchangedWithoutCallingThePlugin)
{
  // One instance renders A, B (bypassed), C; the other renders A and C only. The engine did not
  // see B: both give the same C. Each bypass switch is a reset, so the other gets two resets too.
  AUTestClient other(&TALVO_Factory);
  ASSERT_EQ(other.Open(), kTalvoNoErr);
  ASSERT_EQ(other.SetHostName("Reaper"), kTalvoNoErr);
  ASSERT_EQ(other.Format(2, 0, 2, 48000.0), kTalvoNoErr);
  ASSERT_EQ(other.SetU32(kTalvoProperty_MaximumFramesPerSlice, kMaxFrames), kTalvoNoErr);
  ASSERT_EQ(other.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.Connect(kTalvoBus_SideChain, false), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  for (AUTestClient* c : {&au, &other})
    ASSERT_EQ(c->SetParam(kMFSolo, 1.0), kTalvoNoErr);

  const std::vector<float> a = Noise(256, 5), b = Noise(256, 6), cc = Noise(256, 7);
  au.input[0] = {a, a};
  other.input[0] = {a, a};
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  ASSERT_EQ(other.RenderBlock(256), kTalvoNoErr);
  // Bypass is switched on between blocks, and the engine reports itself bypassed.
  ASSERT_EQ(au.SetU32(kTalvoProperty_BypassEffect, 1), kTalvoNoErr);
  EXPECT_EQ(au.GetU32(kTalvoProperty_BypassEffect), 1u);
  EXPECT_TRUE(Plug().IsBypassed());
  // The client reads on from frame 256, so 256 zeros go first and B is what the second block
  // reads.
  au.input[0] = {std::vector<float>(256), std::vector<float>(256)};
  au.input[0][0].insert(au.input[0][0].end(), b.begin(), b.end());
  au.input[0][1].insert(au.input[0][1].end(), b.begin(), b.end());
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  // Bypassed output is B, bit for bit, on both channels.
  EXPECT_EQ(au.output[0], b);
  EXPECT_EQ(au.output[1], b);
  ASSERT_EQ(au.SetU32(kTalvoProperty_BypassEffect, 0), kTalvoNoErr);
  // Two resets match the two bypass switches, so both engines see the same sequence of resets.
  ASSERT_EQ(other.reset(other.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  ASSERT_EQ(other.reset(other.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  au.input[0][0].insert(au.input[0][0].end(), cc.begin(), cc.end());
  au.input[0][1].insert(au.input[0][1].end(), cc.begin(), cc.end());
  other.input[0][0].insert(other.input[0][0].end(), cc.begin(), cc.end());
  other.input[0][1].insert(other.input[0][1].end(), cc.begin(), cc.end());
  ASSERT_EQ(au.RenderBlock(256), kTalvoNoErr);
  ASSERT_EQ(other.RenderBlock(256), kTalvoNoErr);
  EXPECT_EQ(au.output, other.output);
  // Output equal to C would mean the input was passed through; the mid-band solo must change it.
  EXPECT_NE(au.output[0], cc);
}

TEST_F(AUHandlers, OfflineAndResetReachThePlugin)
{
  // The flag reaches the engine and reads back as set.
  ASSERT_EQ(au.SetU32(kTalvoProperty_OfflineRender, 1), kTalvoNoErr);
  EXPECT_TRUE(Plug().IsRenderingOffline());
  EXPECT_EQ(au.GetU32(kTalvoProperty_OfflineRender), 1u);
  ASSERT_EQ(au.SetU32(kTalvoProperty_OfflineRender, 0), kTalvoNoErr);
  EXPECT_FALSE(Plug().IsRenderingOffline());
  // A reset follows a block-size change into the engine's cache.
  Plug().SetBlockSize(128);
  ASSERT_EQ(au.reset(au.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  EXPECT_EQ(Plug().mBlockSizeCache, 128);
}
