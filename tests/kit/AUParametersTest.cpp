// The kit's Audio Unit parameters as a host reaches them: a set stores the value and runs the
// handler, initialise identifies the host and passes every parameter to the handler.

#include "tests/kit/AUInstance.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace iplug;

namespace
{
class AUParameters : public kit_test::AUInstance
{
};
} // namespace

TEST_F(AUParameters, SetParameterStoresTheValueAndRunsTheHandlerOnTheCallersThread)
{
  ASSERT_EQ(au.SetParam(kMode, 3.0), kTalvoNoErr);
  EXPECT_EQ(Plug().mCalls, (std::vector<std::pair<int, EParamChangeSource>>{{1, kSourceHost}}));
  EXPECT_EQ(Plug().mValuesSeen, std::vector<double>{3.0});
  ASSERT_EQ(au.SetParam(kFreq, 31.25), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kFreq), 31.25);
  EXPECT_EQ(Plug().mValuesSeen, (std::vector<double>{3.0, 31.25}));
  EXPECT_EQ(au.GetDouble(kTalvoProperty_ParameterValue, kFreq), 31.25);
  // Stepped and clamped as the parameter stores it.
  ASSERT_EQ(au.SetParam(kMode, 99.0), kTalvoNoErr);
  EXPECT_EQ(au.GetParam(kMode), Plug().GetParam(kMode)->GetMax());
}

TEST_F(AUParameters, InitialiseIdentifiesTheHostByNameThenPassesEveryParameterToTheHandler)
{
  ASSERT_EQ(au.SetHostName("Pro Tools"), kTalvoNoErr);
  EXPECT_EQ(Plug().GetHost(), kHostUninit);
  // Stored without the handler: the handler has not seen it until the reset pass.
  Plug().GetParam(kMode)->Set(1.0);
  ASSERT_TRUE(Plug().mCalls.empty());
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  EXPECT_EQ(Plug().GetHost(), kHostProTools);
  EXPECT_EQ(Plug().mCalls, (std::vector<std::pair<int, EParamChangeSource>>{
                               {0, kSourceReset}, {1, kSourceReset}, {2, kSourceReset}}));
  EXPECT_EQ(Plug().mValuesSeen, (std::vector<double>{0.0, 1.0, 1000.0})) << "what was stored before";
  // A second initialise is nothing new.
  Plug().GetParam(kMode)->Set(0.0);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  EXPECT_EQ(Plug().mCalls.size(), 3u);
  ASSERT_EQ(au.Uninitialize(), kTalvoNoErr);
  EXPECT_EQ(au.RenderBlock(64), kTalvoErr_Uninitialized);
}
