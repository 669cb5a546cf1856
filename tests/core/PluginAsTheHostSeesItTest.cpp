// The plug-in through the kit's Audio Unit layer, as a host sees it: its buses, channel
// configurations, view class and parameters, the view class gone when the settings switch the
// editor off, and the plug-in's own state restorer refusing a state it cannot apply. The layer
// itself is tested on the kit's test plug-in (tests/kit/AU*Test.cpp).

#include "core/AUFactory.h"
#include "tests/support/AUSnapshot.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

using namespace iplug;

namespace
{
// An opened instance in the widest layout at 48 kHz, 512 frames, host "Reaper", not initialised.
class PluginAsTheHostSeesIt : public ::testing::Test
{
protected:
  static constexpr uint32_t kMaxFrames = 512;

  void SetUp() override
  {
    ASSERT_EQ(au.Start("Reaper", 2, 2, 2, 48000.0, kMaxFrames), kTalvoNoErr);
    ASSERT_EQ(au.Connect(kTalvoBus_SideChain, false), kTalvoNoErr);
  }

  TALVO& Plug()
  {
    return *reinterpret_cast<TALVO*>(static_cast<uint8_t*>(au.Self()) + kTalvoInstanceStorageOffset);
  }

  AUTestClient au{&TALVO_Factory};
};

// A property that holds an array of T, read as the host reads it; what a whole T does not fill
// is left out, so that a size that is not a whole number of them fails the comparison.
template <typename T> std::vector<T> Array(AUTestClient& au, TalvoPropertyID property)
{
  const std::vector<uint8_t> bytes = au.GetBytes(property);
  std::vector<T> values(bytes.size() / sizeof(T));
  if (!values.empty())
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  EXPECT_EQ(bytes.size() % sizeof(T), 0u) << "property " << property;
  return values;
}
} // namespace

TEST_F(PluginAsTheHostSeesIt, TheProductsBusesConfigurationsViewAndParameters)
{
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Input), 2u);
  EXPECT_EQ(au.GetU32(kTalvoProperty_ElementCount, kTalvoScope_Output), 1u);
  const std::vector<uint8_t> view = au.GetBytes(kTalvoProperty_ViewClassName);
  EXPECT_STREQ(reinterpret_cast<const char*>(view.data()), "TALVO_View");

  // Mono and stereo, each without a side chain and with a mono or a stereo one, as the host reads
  // them: main input, side chain and output channels.
  std::vector<std::array<int32_t, 3>> configs;
  for (const TalvoChannelConfig& c : Array<TalvoChannelConfig>(au, kTalvoProperty_SupportedChannelConfigs))
    configs.push_back({c.inputChannels, c.sideChainChannels, c.outputChannels});
  EXPECT_EQ(configs, (std::vector<std::array<int32_t, 3>>{
                         {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}}));

  std::vector<TalvoParameterID> ids(kNumParams);
  std::iota(ids.begin(), ids.end(), 0u);
  EXPECT_EQ(Array<TalvoParameterID>(au, kTalvoProperty_ParameterList), ids);
}

TEST_F(PluginAsTheHostSeesIt, ParameterInfoAndValueStringsDescribeEveryParameter)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(i);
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
    EXPECT_EQ((info.flags & kTalvoParameterFlag_CannotAutomate) != 0, !param.GetCanAutomate());
    EXPECT_EQ(info.unit == kTalvoUnit_Indexed, param.Type() == IParam::kTypeEnum);

    const std::vector<uint8_t> strings =
        au.GetBytes(kTalvoProperty_ParameterValueStrings, kTalvoScope_Global, i);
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
      EXPECT_STREQ(entry.text, param.GetDisplayTextAtIdx(t, &value));
      EXPECT_EQ(entry.value, value);
    }
  }
  TalvoParameterInfo scale;
  uint32_t size = sizeof(scale);
  ASSERT_EQ(
      au.getProperty(au.Self(), kTalvoProperty_ParameterInfo, kTalvoScope_Global, kGUIScale, &scale, &size),
      kTalvoNoErr);
  EXPECT_NE(scale.flags & kTalvoParameterFlag_CannotAutomate, 0u);
}

TEST_F(PluginAsTheHostSeesIt, NoViewClassWhenTheSettingsSwitchTheEditorOff)
{
  talvo_test::ScopedDataHome home;
  home.WriteFile("TALVO/plugin.ini", "HasUI=0\n");
  AUTestClient noEditor(&TALVO_Factory);
  ASSERT_EQ(noEditor.Open(), kTalvoNoErr);
  uint32_t size = 0;
  EXPECT_EQ(noEditor.getPropertyInfo(noEditor.Self(), kTalvoProperty_ViewClassName, kTalvoScope_Global, 0,
                                     &size, nullptr),
            kTalvoErr_InvalidProperty);
  char name[64];
  size = sizeof(name);
  EXPECT_EQ(
      noEditor.getProperty(noEditor.Self(), kTalvoProperty_ViewClassName, kTalvoScope_Global, 0, name, &size),
      kTalvoErr_InvalidProperty);
}

TEST_F(PluginAsTheHostSeesIt, AStateThePluginCannotApplyIsRefusedAndChangesNothing)
{
  // The plug-in's own restorer decides, not the kit's: a state whose document it refuses.
  static const char kJunk[] = "RIFF but not a state of this plug-in";
  struct Case
  {
    const char* what;
    std::vector<uint8_t> state;
  };
  const Case kCases[] = {
      {"a state of nothing", {}},
      {"a junk state", std::vector<uint8_t>(kJunk, kJunk + sizeof(kJunk))},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const AUSnapshot before = AUSnapshot::Take(au);
    EXPECT_EQ(au.SetState(c.state), kTalvoErr_InvalidPropertyValue);
    EXPECT_TRUE(AUSnapshot::Take(au) == before);
  }
}
