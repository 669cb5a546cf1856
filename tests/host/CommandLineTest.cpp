#include "host/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, ParsesEveryOptionAndKeepsSetChangesBeforeAutomation)
{
  IProcessOptions options;
  std::string error;
  const std::vector<std::string> args = {"in.wav",
                                         "--automate",
                                         "1.5:LF Solo=On",
                                         "--set",
                                         "Processing Mode=Mid/Sum",
                                         "out.wav",
                                         "--outputs",
                                         "1",
                                         "--block",
                                         "64",
                                         "--host",
                                         "Reaper",
                                         "--sidechain",
                                         "sc.wav",
                                         "--state-in",
                                         "a.state",
                                         "--state-out",
                                         "b.state",
                                         "--data-home",
                                         "/tmp/x"};
  ASSERT_TRUE(ParseProcessOptions(args, options, error)) << error;
  EXPECT_EQ(options.input, "in.wav");
  EXPECT_EQ(options.output, "out.wav");
  ASSERT_EQ(options.changes.size(), 2u);
  EXPECT_EQ(options.changes[0].name, "Processing Mode");
  EXPECT_EQ(options.changes[0].value, "Mid/Sum");
  EXPECT_EQ(options.changes[0].seconds, 0.0);
  EXPECT_EQ(options.changes[1].name, "LF Solo");
  EXPECT_EQ(options.changes[1].seconds, 1.5);
  EXPECT_EQ(options.outputs, 1);
  EXPECT_EQ(options.block, 64);
  EXPECT_EQ(options.host, "Reaper");
  EXPECT_EQ(options.sidechain, "sc.wav");
  EXPECT_EQ(options.stateIn, "a.state");
  EXPECT_EQ(options.stateOut, "b.state");
  EXPECT_EQ(options.dataHome, "/tmp/x");
}

TEST(CommandLine, RejectsBadUseWithAMessageNamingIt)
{
  struct Case
  {
    std::vector<std::string> args;
    const char* mention;
  };
  const Case kCases[] = {
      {{"in.wav"}, "IN and OUT"},
      {{"a", "b", "c"}, "IN and OUT"},
      {{"a", "b", "--block", "0"}, "--block"},
      {{"a", "b", "--block", "8193"}, "--block"},
      {{"a", "b", "--block", "12x"}, "--block"},
      {{"a", "b", "--outputs", "3"}, "--outputs"},
      {{"a", "b", "--set", "NoValue"}, "--set"},
      {{"a", "b", "--set", "Name="}, "--set"},
      {{"a", "b", "--automate", "-1:LF Solo=On"}, "--automate"},
      {{"a", "b", "--automate", "LF Solo=On"}, "--automate"},
      {{"a", "b", "--frobnicate", "1"}, "--frobnicate"},
      {{"a", "b", "--host"}, "--host"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.mention);
    IProcessOptions options;
    std::string error;
    EXPECT_FALSE(ParseProcessOptions(c.args, options, error));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}
