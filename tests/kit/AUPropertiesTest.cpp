// The kit's Audio Unit properties as a host reaches them through the plug-in interface: each
// property's size and whether it may be written, what reads back, the buses and their formats,
// the channel configurations initialise checks, offline rendering and reset.

#include "tests/kit/AUInstance.h"
#include "tests/support/AUSnapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

using namespace iplug;
using kit_test::DoublingPlug;

namespace
{
// Adds nothing to the fixture; these tests run on the uninitialised instance it opens, unless a
// test initialises it.
class AUProperties : public kit_test::AUInstance
{
};

// Reads a four-byte property straight from a wrapper built without the client. A failed read is
// reported through EXPECT_EQ and returns 0.
uint32_t Get32(IPlugAUWrapper& au, TalvoPropertyID property, TalvoScope scope, TalvoElement element = 0)
{
  uint32_t v = 0, size = 4;
  EXPECT_EQ(au.GetProperty(property, scope, element, &v, &size), kTalvoNoErr);
  return v;
}
} // namespace

TEST_F(AUProperties, PropertyInfoGivesEachPropertysSizeAndWhetherTheHostMayWriteIt)
{
  struct Case
  {
    TalvoPropertyID property;
    TalvoScope scope;
    TalvoElement element;
    uint32_t size;
    bool writable;
  };
  // Each case is a property address with the size and writability getPropertyInfo must report for
  // it.
  const Case kCases[] = {
      {kTalvoProperty_StreamFormat, kTalvoScope_Input, 0, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_StreamFormat, kTalvoScope_Input, 1, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_StreamFormat, kTalvoScope_Output, 0, sizeof(TalvoStreamFormat), true},
      {kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_SupportedChannelConfigs, kTalvoScope_Global, 0, 6 * sizeof(TalvoChannelConfig), false},
      {kTalvoProperty_ElementCount, kTalvoScope_Input, 0, 4, false},
      {kTalvoProperty_ParameterList, kTalvoScope_Global, 0, kNParams * 4, false},
      {kTalvoProperty_ParameterInfo, kTalvoScope_Global, kFreq, sizeof(TalvoParameterInfo), false},
      {kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, kMode,
       static_cast<uint32_t>(Plug().GetParam(kMode)->NDisplayTexts() * sizeof(TalvoParameterValueString)),
       false},
      {kTalvoProperty_ParameterValue, kTalvoScope_Global, kGain, 8, false},
      {kTalvoProperty_Latency, kTalvoScope_Global, 0, 8, false},
      {kTalvoProperty_ClassInfo, kTalvoScope_Global, 0, static_cast<uint32_t>(au.GetState().size()), true},
      {kTalvoProperty_BypassEffect, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_OfflineRender, kTalvoScope_Global, 0, 4, true},
      {kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, sizeof("Plug_View"), false},
      {kTalvoProperty_HostName, kTalvoScope_Global, 0, sizeof("Reaper"), true},
      {kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 1, sizeof(TalvoRenderCallbackStruct), true},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.property);
    uint32_t size = 0;
    // Starts at 7, so an answer that is never written cannot pass as 0 or 1.
    uint8_t writable = 7;
    ASSERT_EQ(au.getPropertyInfo(au.Self(), c.property, c.scope, c.element, &size, &writable), kTalvoNoErr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(writable, c.writable ? 1 : 0);
    // Both answers are optional.
    EXPECT_EQ(au.getPropertyInfo(au.Self(), c.property, c.scope, c.element, nullptr, nullptr), kTalvoNoErr);
  }
  // Three values of eight bytes each.
  EXPECT_EQ(au.GetState().size(), 24u);
}

TEST_F(AUProperties, PropertiesReadBackWhatTheHostSetAndWhatThePluginIs)
{
  EXPECT_EQ(au.GetU32(kTalvoProperty_MaximumFramesPerSlice), kMaxFrames);
  // Two input buses (main and side chain) and one output bus.
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Input), 2u);
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Output), 1u);
  EXPECT_EQ(au.GetU32(kTalvoProperty_BypassEffect), 0u);

  const std::vector<uint8_t> name = au.GetBytes(kTalvoProperty_HostName);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "Reaper");
  const std::vector<uint8_t> view = au.GetBytes(kTalvoProperty_ViewClassName);
  EXPECT_STREQ(reinterpret_cast<const char*>(view.data()), "Plug_View");

  const std::vector<uint8_t> configs = au.GetBytes(kTalvoProperty_SupportedChannelConfigs);
  ASSERT_EQ(configs.size(), 6 * sizeof(TalvoChannelConfig));
  // Each io pair, 1-1 then 2-2, is listed once for each side-chain width 0, 1 and 2.
  const TalvoChannelConfig kExpected[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}};
  for (int i = 0; i < 6; ++i)
  {
    TalvoChannelConfig c;
    // Copied out with memcpy, because the returned bytes need not be aligned for
    // TalvoChannelConfig.
    std::memcpy(&c, configs.data() + i * sizeof(c), sizeof(c));
    EXPECT_EQ(c.inputChannels, kExpected[i].inputChannels) << i;
    EXPECT_EQ(c.sideChainChannels, kExpected[i].sideChainChannels) << i;
    EXPECT_EQ(c.outputChannels, kExpected[i].outputChannels) << i;
  }

  const std::vector<uint8_t> list = au.GetBytes(kTalvoProperty_ParameterList);
  ASSERT_EQ(list.size(), kNParams * sizeof(TalvoParameterID));
  for (TalvoParameterID i = 0; i < kNParams; ++i)
  {
    TalvoParameterID id;
    std::memcpy(&id, list.data() + i * sizeof(id), sizeof(id));
    // The IDs are the parameter indices 0, 1 and 2, in order.
    EXPECT_EQ(id, i);
  }
}

TEST_F(AUProperties, StreamFormatSetsOneRateForEveryBusAndResetsThePlugin)
{
  // One rate set on the output bus becomes the rate of all three buses, and every bus keeps two
  // channels.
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
    EXPECT_EQ(f.bitsPerChannel, 32u);
  }
  // The reset found the new rate.
  EXPECT_EQ(Plug().mResetRate, 96000.0);
  // The ends of the range a rate may have.
  for (const double rate : {1000.0, 1536000.0, 8000.0})
  {
    SCOPED_TRACE(rate);
    ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, rate, 2), kTalvoNoErr);
    EXPECT_EQ(Plug().mResetRate, rate);
  }
  ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, 96000.0, 2), kTalvoNoErr);
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 1, 96000.0, 1), kTalvoNoErr);
  // Byte 8 follows the eight-byte rate and starts the channel count, which is 1 once the side
  // chain is made mono.
  EXPECT_EQ(au.GetBytes(kTalvoProperty_StreamFormat, kTalvoScope_Input, 1)[8], 1u);
}

TEST_F(AUProperties, InitialiseRefusesChannelCountsThatNoConfigurationPairs)
{
  // Two inputs to one output matches none of the six configurations. The refusal leaves everything
  // a host can read unchanged and the instance uninitialised.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Output, 0, 48000.0, 1), kTalvoNoErr); // 2 in, 1 out
  const AUSnapshot before = AUSnapshot::Take(au);
  EXPECT_EQ(au.Initialize(), kTalvoErr_FormatNotSupported);
  EXPECT_TRUE(AUSnapshot::Take(au) == before);
  EXPECT_EQ(au.RenderBlock(64), kTalvoErr_Uninitialized);
  // One input to one output pairs with the stereo side chain as {1, 2, 1}, so initialise now
  // succeeds.
  ASSERT_EQ(au.SetFormat(kTalvoScope_Input, 0, 48000.0, 1), kTalvoNoErr);
  EXPECT_EQ(au.Initialize(), kTalvoNoErr);
}

TEST_F(AUProperties, OfflineAndResetReachThePlugin)
{
  // Offline rendering is a four-byte flag that reaches the plug-in and reads back.
  ASSERT_EQ(au.SetU32(kTalvoProperty_OfflineRender, 1), kTalvoNoErr);
  EXPECT_TRUE(Plug().IsRenderingOffline());
  EXPECT_EQ(au.GetU32(kTalvoProperty_OfflineRender), 1u);
  ASSERT_EQ(au.SetU32(kTalvoProperty_OfflineRender, 0), kTalvoNoErr);
  EXPECT_FALSE(Plug().IsRenderingOffline());
  // A reset finds a block-size change.
  Plug().SetBlockSize(128);
  // The block size was set on the plug-in alone; a global reset hands 128 to the plug-in's reset
  // handler.
  ASSERT_EQ(au.reset(au.Self(), kTalvoScope_Global, 0), kTalvoNoErr);
  EXPECT_EQ(Plug().mResetBlockSize, 128);
}

TEST(AUBuses, CountAndDefaultFormatsFollowTheChannelString)
{
  struct Case
  {
    const char* io;
    uint32_t inputBuses, mainDefault, sideDefault, outDefault;
  };
  // A string with no side chain gives one input bus. The defaults come from the widest
  // configuration: 2-2 in the first string, 1.2-1 in the second, 2.1-2 in the third.
  const Case kCases[] = {{"1-1 2-2", 1, 2, 0, 2}, {"1-1 1.2-1", 2, 1, 2, 1}, {"2.1-2 1-1", 2, 2, 1, 2}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.io);
    // Built directly, without factory or client, so the wrapper is reached through AUWrapper.
    DoublingPlug plug(c.io);
    IPlugAUWrapper& au = plug.AUWrapper();
    EXPECT_EQ(Get32(au, kTalvoProperty_ElementCount, kTalvoScope_Input), c.inputBuses);
    EXPECT_EQ(au.BusChannels(kTalvoScope_Input, 0), static_cast<int>(c.mainDefault));
    EXPECT_EQ(au.BusChannels(kTalvoScope_Input, 1), static_cast<int>(c.sideDefault));
    EXPECT_EQ(au.BusChannels(kTalvoScope_Output, 0), static_cast<int>(c.outDefault));
    const TalvoStreamFormat f{48000.0, 1, 32};
    // Element inputBuses is one past the last input bus.
    EXPECT_EQ(au.SetProperty(kTalvoProperty_StreamFormat, kTalvoScope_Input, c.inputBuses, &f, sizeof(f)),
              kTalvoErr_InvalidElement);
  }
}

// A host may set a bus's format again while render runs: the format it already has changes
// nothing, neither the layout render reads nor the rate, and the plug-in is not reset.
TEST(AUBuses, SettingTheFormatABusAlreadyHasChangesNothing)
{
  // From 2.1-2: main input 2, side chain 1, output 2, the formats kBuses sets again.
  DoublingPlug plug("1-1 2.1-2");
  IPlugAUWrapper& au = plug.AUWrapper();
  const auto set = [&au](TalvoScope scope, TalvoElement bus, double rate, uint32_t channels)
  {
    const TalvoStreamFormat f{rate, channels, 32};
    return au.SetProperty(kTalvoProperty_StreamFormat, scope, bus, &f, sizeof(f));
  };
  // The first 48 kHz set counts as a new rate, so resets goes from 0 to 1.
  ASSERT_EQ(set(kTalvoScope_Output, 0, 48000.0, 2), kTalvoNoErr);
  ASSERT_EQ(plug.resets, 1) << "a new rate resets the plug-in";

  struct Bus
  {
    TalvoScope scope;
    TalvoElement bus;
    uint32_t channels;
  };
  const Bus kBuses[] = {{kTalvoScope_Input, 0, 2}, {kTalvoScope_Input, 1, 1}, {kTalvoScope_Output, 0, 2}};
  // Each bus is set to the format it already has, first uninitialised and then initialised;
  // neither pass resets the plug-in or changes its rate or channels.
  for (const bool initialised : {false, true})
  {
    if (initialised)
    {
      ASSERT_EQ(au.Initialize(), kTalvoNoErr);
    }
    for (const Bus& b : kBuses)
    {
      SCOPED_TRACE(std::string(initialised ? "initialised, " : "") +
                   (b.scope == kTalvoScope_Input ? "input " : "output ") + std::to_string(b.bus));
      EXPECT_EQ(set(b.scope, b.bus, 48000.0, b.channels), kTalvoNoErr);
      EXPECT_EQ(plug.resets, 1);
      EXPECT_EQ(plug.SampleRate(), 48000.0);
      EXPECT_EQ(au.BusChannels(b.scope, b.bus), static_cast<int>(b.channels));
    }
  }
  // Another format still waits for the instance to be uninitialised, and then resets it.
  EXPECT_EQ(set(kTalvoScope_Output, 0, 96000.0, 2), kTalvoErr_Initialized);
  // New channels are refused while initialised just as a new rate is, and neither causes a reset.
  EXPECT_EQ(set(kTalvoScope_Input, 0, 48000.0, 1), kTalvoErr_Initialized);
  EXPECT_EQ(plug.resets, 1);
  ASSERT_EQ(au.Uninitialize(), kTalvoNoErr);
  // Once uninitialised, the new rate is taken and resets the plug-in a second time.
  EXPECT_EQ(set(kTalvoScope_Output, 0, 96000.0, 2), kTalvoNoErr);
  EXPECT_EQ(plug.resets, 2);
  EXPECT_EQ(plug.SampleRate(), 96000.0);
}
