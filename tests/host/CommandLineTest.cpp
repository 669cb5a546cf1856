/*
 * Tests for ParseProcessOptions and ParseDecimal, called directly in the test process with no
 * executable. They fix the order of positional arguments and options, the two spellings of an
 * option's value (separate word or after '='), the exact wording of each bad-use message, and
 * which number spellings are taken. The counts given to --block and --outputs, and the times given
 * to --automate, are stricter than ParseDecimal alone: they are tested both through
 * ParseProcessOptions and beside the plain decimal cases.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

// Options may sit between and after the two file names.
TEST(CommandLine, ParsesEveryOptionAndKeepsSetChangesBeforeAutomation)
{
  IProcessOptions options;
  std::string error;
  // --automate comes before --set on this command line, yet changes[0] is the set, so sets are
  // ordered ahead of automation whatever their place.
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
  // A --set counts as a change at time 0.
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

// Each case must fail, and its error must contain the given text: the option at fault, or "IN and
// OUT" for the wrong count of file names.
TEST(CommandLine, RejectsBadUseWithAMessageNamingIt)
{
  struct Case
  {
    std::vector<std::string> args;
    const char* mention;
  };
  // --block rejects 0 and 8193 and accepts 64, so its range lies within 1 to 8192. --automate
  // needs a "SECONDS:" prefix that is not negative, and --set needs a non-empty value after '='.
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
  // SCOPED_TRACE labels any failure with the case's mention, so the failing row can be identified.
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.mention);
    IProcessOptions options;
    std::string error;
    EXPECT_FALSE(ParseProcessOptions(c.args, options, error));
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}

// The same options, spelled once with separate words and once joined by '=', must parse alike.
TEST(CommandLine, AnOptionsValueAfterAnEqualsSignIsTheNextWord)
{
  const std::vector<std::string> spaced = {"in.wav",       "out.wav", "--set", "LF Solo=On", "--automate",
                                           "1:HF Mute=On", "--block", "64",    "--outputs",  "1",
                                           "--host",       "a=b"};
  // Only the first '=' ends the option's name: "--set=LF Solo=On" gives --set the word "LF
  // Solo=On", which --set then splits into a name and a value.
  const std::vector<std::string> joined = {
      "in.wav",     "out.wav",     "--set=LF Solo=On", "--automate=1:HF Mute=On",
      "--block=64", "--outputs=1", "--host=a=b"};
  IProcessOptions a, b;
  std::string error;
  ASSERT_TRUE(ParseProcessOptions(spaced, a, error)) << error;
  ASSERT_TRUE(ParseProcessOptions(joined, b, error)) << error;
  ASSERT_EQ(b.changes.size(), 2u);
  EXPECT_EQ(b.changes[0].name, "LF Solo");
  EXPECT_EQ(b.changes[0].value, "On");
  EXPECT_FALSE(b.changes[0].automated);
  EXPECT_EQ(b.changes[1].name, "HF Mute");
  EXPECT_EQ(b.changes[1].seconds, 1.0);
  EXPECT_TRUE(b.changes[1].automated);
  EXPECT_EQ(b.block, 64);
  EXPECT_EQ(b.outputs, 1);
  // "--host=a=b" keeps "a=b" whole, which shows that only the first '=' splits the option from its
  // value.
  EXPECT_EQ(b.host, "a=b") << "split at the first '='";
  EXPECT_EQ(a.host, b.host);
}

// These cases compare the whole error text, not just a part of it.
TEST(CommandLine, UnknownOptionsEmptyValuesAndEmptyFileNamesAreNamedExactly)
{
  struct Case
  {
    std::vector<std::string> args;
    const char* error;
  };
  // "--" and "-v" count as unknown options. "--help=1" fails because --help takes no value. An
  // empty value, given as "--set=" or as an empty next word, has a message of its own, apart from
  // a value missing at the end of the line ("--sidechain").
  const Case kCases[] = {
      {{"a", "b", "--bogus"}, "unknown option --bogus"},
      {{"--bogus", "a", "b"}, "unknown option --bogus"},
      {{"a", "b", "--bogus=1"}, "unknown option --bogus"},
      {{"a", "b", "-v"}, "unknown option -v"},
      {{"a", "b", "--"}, "unknown option --"},
      {{"a", "b", "--help=1"}, "option --help takes no value"},
      {{"a", "b", "--set="}, "option --set needs a value, got an empty one"},
      {{"a", "b", "--state-out", ""}, "option --state-out needs a value, got an empty one"},
      {{"a", "b", "--sidechain"}, "option --sidechain needs a value"},
      {{"a", ""}, "OUT is empty: name the file to write"},
      {{"", "b"}, "IN is empty: name a file to read, or - for the standard input"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.error);
    IProcessOptions options;
    std::string error;
    EXPECT_FALSE(ParseProcessOptions(c.args, options, error));
    EXPECT_EQ(error, c.error);
  }
  // "-" alone is a file name (the standard input), not an option.
  IProcessOptions options;
  std::string error;
  EXPECT_TRUE(ParseProcessOptions({"-", "out.wav"}, options, error)) << error;
  EXPECT_EQ(options.input, "-");
}

// ParseDecimal accepts an optional sign, digits with or without a point on either side, and an
// optional exponent with digits.
TEST(CommandLine, NumbersAreDecimalWithoutBlanksHexadecimalOrInfinities)
{
  struct Case
  {
    const char* text;
    bool taken;
    double value;
  };
  // Rejected: hexadecimal, infinities and NaNs, an overflow such as 1e400, surrounding blanks, an
  // empty text, a lone point or sign, an exponent without digits, a comma, a second point, a
  // doubled sign, a suffix letter and a non-ASCII character.
  const Case kCases[] = {
      {"12", true, 12.0},     {"-12", true, -12.0}, {"+6", true, 6.0},     {"0.5", true, 0.5},
      {".5", true, 0.5},      {"5.", true, 5.0},    {"1e3", true, 1000.0}, {"1E-2", true, 0.01},
      {"2.5e+1", true, 25.0}, {"007", true, 7.0},   {"-0", true, 0.0},     {"0x100", false, 0},
      {"0x1p9", false, 0},    {"0X10", false, 0},   {"inf", false, 0},     {"-inf", false, 0},
      {"infinity", false, 0}, {"nan", false, 0},    {"NAN", false, 0},     {"1e400", false, 0},
      {" 300", false, 0},     {"300 ", false, 0},   {"\t1", false, 0},     {"", false, 0},
      {".", false, 0},        {"-", false, 0},      {"e3", false, 0},      {"1e", false, 0},
      {"1e+", false, 0},      {"1,5", false, 0},    {"1.5.2", false, 0},   {"--1", false, 0},
      {"1f", false, 0},       {"١", false, 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.text);
    double value = -99.0;
    EXPECT_EQ(ParseDecimal(c.text, value), c.taken);
    // value starts at -99 and must still be -99 after a rejection, so ParseDecimal writes its
    // output only when it accepts the text.
    EXPECT_EQ(value, c.taken ? c.value : -99.0);
  }
}

// Counts take only plain digits: "+64" and "64.0" fail for --block even though ParseDecimal
// accepts them, while leading zeros ("064") pass. A time of zero passes, and any negative time
// fails, however small.
TEST(CommandLine, CountsAndTimesAreDecimalAndATimeOfZeroIsTaken)
{
  struct Case
  {
    std::vector<std::string> args;
    bool taken;
  };
  const Case kCases[] = {
      {{"a", "b", "--block", "0x40"}, false},
      {{"a", "b", "--block", " 64"}, false},
      {{"a", "b", "--block", "+64"}, false},
      {{"a", "b", "--block", "64.0"}, false},
      {{"a", "b", "--outputs", "0x1"}, false},
      {{"a", "b", "--automate", "0x10:LF Solo=On"}, false},
      {{"a", "b", "--automate", "inf:LF Solo=On"}, false},
      {{"a", "b", "--automate", "-0.001:LF Solo=On"}, false},
      {{"a", "b", "--automate", "-1e-9:LF Solo=On"}, false},
      {{"a", "b", "--automate", "0:LF Solo=On"}, true},
      {{"a", "b", "--automate", "0.0:LF Solo=On"}, true},
      {{"a", "b", "--automate", "1e3:LF Solo=On"}, true},
      {{"a", "b", "--block", "064"}, true},
  };
  for (const Case& c : kCases)
  {
    // args[3] is the option's value, since every case has exactly four words.
    SCOPED_TRACE(c.args[3]);
    IProcessOptions options;
    std::string error;
    EXPECT_EQ(ParseProcessOptions(c.args, options, error), c.taken) << error;
  }
}
