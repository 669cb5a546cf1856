// The words of the talvo command: the usage and the version wherever they are asked for, options
// and their values, the values a parameter takes, automation the plug-in would not hear, and what
// a run says about crossovers the sample rate limits.

#include "tests/host/CommandFixture.h"
#include "tests/support/FileText.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
using talvo_test::FileText;
using talvo_test::WriteText;
// Counts each place where what occurs; the search resumes one character past each hit. The tests
// use it to count newlines and phrases.
size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}
} // namespace

class CommandWords : public TalvoCommand
{
protected:
  // Both output streams and the exit status of one run; status is -1 when the shell did not exit
  // normally.
  struct Said
  {
    int status = -1;
    std::string out;
    std::string errors;
  };

  // Runs talvo with exactly these arguments (already quoted), both of its outputs kept, the data
  // folder in the test's folder, which is also the current folder, and no display: an editor
  // that wrongly opens a window fails instead of waiting for a person.
  Said Say(const std::string& args) const
  {
    // The data folder comes through XDG_DATA_HOME rather than --data-home, so talvo gets exactly
    // the arguments the test wrote. Running in mDir means any file written under a relative name
    // lands in the test's folder.
    const std::string command = "cd '" + mDir + "' && env -u DISPLAY XDG_DATA_HOME='" + Path("data") + "' '" +
                                TALVO_EXECUTABLE + "' " + args + " >'" + Path("stdout.txt") + "' 2>'" +
                                Path("stderr.txt") + "'";
    Said said;
    const int raw = std::system(command.c_str());
    said.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    said.out = FileText(Path("stdout.txt"));
    said.errors = FileText(Path("stderr.txt"));
    return said;
  }

  std::string Process(const std::string& in, const std::string& out) const
  {
    // Ends with a space, so options can be appended straight after it.
    return "process '" + Path(in) + "' '" + Path(out) + "' ";
  }

  // The output of a run that must succeed.
  std::string ProcessedBytes(const std::string& options, const std::string& in = "in.wav")
  {
    // Each call writes ref.wav and then deletes it, so calls within one test never see an earlier
    // output; the returned bytes are the whole file, header included.
    const Said said = Say(Process(in, "ref.wav") + options);
    EXPECT_EQ(said.status, 0) << options << "\n" << said.errors;
    const std::string bytes = FileText(Path("ref.wav"));
    std::remove(Path("ref.wav").c_str());
    return bytes;
  }
};

// Help wins wherever it appears: after other options, after an unknown option and after --version.
// Each case exits with 0, prints the usage on standard output and nothing on standard error, and
// writes no file.
TEST_F(CommandWords, HelpAnywherePrintsTheUsageAndVersionPrintsTheVersion)
{
  WriteNoise("in.wav", 1, 100);
  const std::string io = Process("in.wav", "out.wav");
  const std::string kHelp[] = {"--help",
                               "-h",
                               "help",
                               "process --help",
                               "process -h",
                               io + "--set 'LF Solo=On' -h",
                               io + "--bogus --help",
                               "editor --help",
                               "editor --png '" + Path("out.wav") + "' -h",
                               "params -h",
                               "demo '" + Path("out.wav") + "' --help",
                               "--version --help"};
  for (const std::string& args : kHelp)
  {
    SCOPED_TRACE(args);
    const Said said = Say(args);
    EXPECT_EQ(said.status, 0);
    // rfind with a start of 0 succeeds only at position 0, so this checks that the output starts
    // with "usage:\n".
    EXPECT_EQ(said.out.rfind("usage:\n", 0), 0u) << said.out;
    EXPECT_NE(said.out.find("--version"), std::string::npos);
    EXPECT_EQ(said.errors, "");
    EXPECT_FALSE(Exists("out.wav"));
  }
  // --version prints the version alone, even after process's file names.
  for (const std::string& args :
       {std::string("--version"), io + "--version", std::string("editor --version")})
  {
    SCOPED_TRACE(args);
    const Said said = Say(args);
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(said.out, "talvo 2.7.7\n");
    EXPECT_EQ(said.errors, "");
    EXPECT_FALSE(Exists("out.wav"));
  }
}

// Each bad use exits with status 2, and its whole standard error is one line.
TEST_F(CommandWords, AnUnknownOptionOrAnEmptyNameIsBadUseInOneLine)
{
  WriteNoise("in.wav", 1, 100);
  const std::string io = Process("in.wav", "out.wav");
  struct Case
  {
    std::string args;
    std::string line; // the whole of standard error
  };
  // The hint that ends most bad-use lines; the empty demo name is the one case here whose line
  // ends without it.
  const std::string help = " (talvo --help shows the usage)\n";
  const Case kCases[] = {
      {io + "--bogus", "talvo: unknown option --bogus" + help},
      {io + "--bogus 1", "talvo: unknown option --bogus" + help},
      {io + "--bogus=1", "talvo: unknown option --bogus" + help},
      {io + "-v", "talvo: unknown option -v" + help},
      {"process -x '" + Path("in.wav") + "' '" + Path("out.wav") + "'", "talvo: unknown option -x" + help},
      {"--bogus", "talvo: unknown option --bogus" + help},
      {"editor --png '" + Path("out.wav") + "' --bogus", "talvo: unknown option --bogus" + help},
      {"params --bogus", "talvo: unknown option --bogus" + help},
      {"demo --bogus", "talvo: unknown option --bogus" + help},
      {"process '" + Path("in.wav") + "' ''", "talvo: OUT is empty: name the file to write" + help},
      {"process '' '" + Path("out.wav") + "'",
       "talvo: IN is empty: name a file to read, or - for the standard input" + help},
      {"demo ''", "talvo: OUT is empty: name the file to write\n"},
      {io + "--state-out ''", "talvo: option --state-out needs a value, got an empty one" + help},
      {io + "--set=", "talvo: option --set needs a value, got an empty one" + help},
      {"editor --png ''", "talvo: option --png needs a value, got an empty one" + help},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const Said said = Say(c.args);
    EXPECT_EQ(said.status, 2);
    EXPECT_EQ(said.errors, c.line);
    EXPECT_FALSE(Exists("out.wav"));
  }
  // Nothing was written in the current folder either (demo would have written "--bogus-in.wav").
  EXPECT_FALSE(Exists("--bogus-in.wav"));
  // No option word, such as "--bogus", or part of one, such as "-in.wav", ever becomes the name of
  // a written file.
  EXPECT_FALSE(Exists("--bogus"));
  EXPECT_FALSE(Exists("-in.wav"));
}

// A run spelled with joined options must produce the same output bytes and the same state file as
// one with separate words.
TEST_F(CommandWords, AnOptionWithItsValueAfterAnEqualsSignIsTheOptionWithTheNextWord)
{
  WriteNoise("in.wav", 2, 3000);
  const std::string spaced =
      ProcessedBytes("--set 'LF Solo=On' --automate '0.02:HF Mute=On' --block 100 --outputs 2 --state-out '" +
                     Path("a.state") + "'");
  const std::string joined =
      ProcessedBytes("'--set=LF Solo=On' '--automate=0.02:HF Mute=On' --block=100 --outputs=2 '--state-out=" +
                     Path("b.state") + "'");
  EXPECT_EQ(joined, spaced);
  // Comparing against a run with no options shows both runs actually used their options, rather
  // than ignoring them alike.
  EXPECT_NE(joined, ProcessedBytes("")) << "the options were heard";
  EXPECT_EQ(FileText(Path("b.state")), FileText(Path("a.state")));

  // The editor's options too.
  const Said said =
      Say("editor '--png=" + Path("e.png") +
          "' --scale=2 '--do=click 47,108; choose Tooltips' '--state-out=" + Path("e.state") + "'");
  // The editor takes the joined spelling for --png, --scale, --do and --state-out, and writes both
  // files.
  ASSERT_EQ(said.status, 0) << said.errors;
  EXPECT_TRUE(Exists("e.png"));
  EXPECT_TRUE(Exists("e.state"));
}

// Each case either gives output identical to the run named in sameAs, or is bad use whose
// single-line message contains mention.
TEST_F(CommandWords, AValueIsATextOrADecimalNumberAndAnEnumeratedOnesNumberIsWhole)
{
  WriteNoise("in.wav", 2, 2000);
  struct Case
  {
    const char* change;
    const char* sameAs; // the run it equals; nullptr: bad use
    const char* mention = "";
  };
  // For an enumerated parameter, 3.0 is taken as 3, but 1.5 and 2.9999 are rejected, not rounded.
  // A value with a blank before or after it is rejected, and the message suggests the trimmed
  // text.
  const Case kCases[] = {
      {"LF Solo=0.5", nullptr, "whole-number indices"},
      {"Processing Mode=1.5", nullptr, "whole-number indices"},
      {"Processing Mode=2.9999", nullptr, "whole-number indices"},
      {"Processing Mode=3", "Processing Mode=Mid/Sum"},
      {"Processing Mode=3.0", "Processing Mode=Mid/Sum"},
      {"LF Solo=1", "LF Solo=On"},
      {"XOver1 Freq.=0x100", nullptr, "\"0x100\" is not a value"},
      {"XOver1 Freq.=0x1p9", nullptr, "\"0x1p9\" is not a value"},
      {"Processing Mode=0x3", nullptr, "\"0x3\" is not a value"},
      {"Output Volume=inf", nullptr, "\"inf\" is not a value"},
      {"Output Volume=-inf", nullptr, "\"-inf\" is not a value"},
      {"Output Volume=nan", nullptr, "\"nan\" is not a value"},
      {"XOver2 Freq.=1e3", "XOver2 Freq.=1000"},
      {"Output Volume=+6", "Output Volume=6"},
      {"Output Volume=-.5", "Output Volume=-0.5"},
      {"XOver2 Freq.= 1000", nullptr, "did you mean \"1000\"?"},
      {"XOver2 Freq.=1000 ", nullptr, "did you mean \"1000\"?"},
      {"LF Solo= On", nullptr, "did you mean \"On\"?"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.change);
    if (c.sameAs)
    {
      // Two whole processed files are compared, so the two changes must have the same effect on
      // every sample.
      EXPECT_EQ(ProcessedBytes(std::string("--set '") + c.change + "'"),
                ProcessedBytes(std::string("--set '") + c.sameAs + "'"));
      continue;
    }
    const Said said = Say(Process("in.wav", "out.wav") + "--set '" + c.change + "'");
    EXPECT_EQ(said.status, 2);
    EXPECT_NE(said.errors.find(c.mention), std::string::npos) << said.errors;
    // Exactly one newline: the message is a single line.
    EXPECT_EQ(Count(said.errors, "\n"), 1u) << said.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
  // The editor's numbers are decimal too: its scale and its steps.
  for (const char* options : {"--scale 0x1p1", "--scale ' 2'", "--do 'click 0x10,5'", "--do 'move 1e1,inf'"})
  {
    SCOPED_TRACE(options);
    // The editor rejects hexadecimal, blank-padded and infinite numbers in --scale and --do with
    // status 2, and then writes no picture.
    const Said said = Say("editor --png '" + Path("out.png") + "' " + options);
    EXPECT_EQ(said.status, 2) << said.errors;
    EXPECT_FALSE(Exists("out.png"));
  }
}

// For each of these four parameters, automation at 0 s or later is rejected with a message naming
// the request and the parameter, while a --set of the same change succeeds.
TEST_F(CommandWords, AutomatingAParameterTheHostCannotAutomateIsBadUse)
{
  WriteNoise("in.wav", 1, 2000);
  for (const char* change :
       {"GUI Scale=2", "Toggle Tooltips=Off", "Enable Keyboard Control=On", "Online Update Check=Off"})
  {
    SCOPED_TRACE(change);
    for (const char* seconds : {"0", "0.01"})
    {
      const std::string request = std::string(seconds) + ":" + change;
      const Said said = Say(Process("in.wav", "out.wav") + "--automate '" + request + "'");
      EXPECT_EQ(said.status, 2);
      // The parameter's name is the text before '=', for example "GUI Scale".
      const std::string name = std::string(change).substr(0, std::string(change).find('='));
      EXPECT_NE(said.errors.find("--automate '" + request + "': \"" + name + "\" is not automatable"),
                std::string::npos)
          << said.errors;
      EXPECT_FALSE(Exists("out.wav"));
    }
    // Set before the run, it is the plug-in's value: saved with the state.
    const Said set = Say(Process("in.wav", "out.wav") + "--set '" + change + "'");
    EXPECT_EQ(set.status, 0) << set.errors;
    // Removing the output keeps the next iteration's Exists check from seeing this run's file.
    std::remove(Path("out.wav").c_str());
  }
}

// A time of zero in any spelling ("-0", "0e5" included) gives output byte for byte equal to the
// --set run; a negative time is bad use whose message names "SECONDS >= 0".
TEST_F(CommandWords, AutomationAtZeroSecondsIsASetAndANegativeTimeIsBadUse)
{
  WriteNoise("in.wav", 1, 2000);
  const std::string set = ProcessedBytes("--set 'Output Volume=-24'");
  EXPECT_NE(set, ProcessedBytes(""));
  for (const char* zero : {"0", "0.0", "-0", "0e5"})
  {
    SCOPED_TRACE(zero);
    EXPECT_EQ(ProcessedBytes(std::string("--automate '") + zero + ":Output Volume=-24'"), set);
  }
  for (const char* negative : {"-0.001", "-1e-9", "-1"})
  {
    SCOPED_TRACE(negative);
    const Said said = Say(Process("in.wav", "out.wav") + "--automate '" + negative + ":Output Volume=-24'");
    EXPECT_EQ(said.status, 2);
    EXPECT_NE(said.errors.find("SECONDS >= 0"), std::string::npos) << said.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
}

TEST_F(CommandWords, AutomationAtZeroSecondsHoldsBeforeTheFirstBlockAsASetDoes)
{
  // The samples of a change before the first block and of one on its first frame are alike; what
  // the plug-in held before the first block is not: at 16 kHz the default XOver4 Freq. (8000 Hz)
  // works as 7984 Hz, 5000 Hz as itself.
  WriteNoise("in16.wav", 1, 1600, 16000.0);
  // At 0.001 s, which is frame 16 at 16 kHz, the default 8000 Hz has already been used for frames
  // 0 to 15, so the limit message appears; at time 0 the 5000 Hz setting takes effect before the
  // first block, so it does not.
  const std::string limited = "talvo: at 16000 Hz, XOver4 Freq. 8000 Hz works as 7984 Hz\n";
  struct Case
  {
    std::string options;
    bool saysLimited;
  };
  const Case kCases[] = {
      {"--set 'XOver4 Freq.=5000'", false},
      {"--automate '0:XOver4 Freq.=5000'", false},
      {"--automate '0.0:XOver4 Freq.=5000'", false},
      {"--automate '0.001:XOver4 Freq.=5000'", true},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.options);
    const Said said = Say(Process("in16.wav", "out.wav") + c.options);
    ASSERT_EQ(said.status, 0) << said.errors;
    // The limit message must appear exactly when saysLimited is set, and "works as" at most once.
    EXPECT_EQ(said.errors.find(limited) != std::string::npos, c.saysLimited) << said.errors;
    EXPECT_EQ(Count(said.errors, "works as"), c.saysLimited ? 1u : 0u) << said.errors;
    std::remove(Path("out.wav").c_str());
  }
}

TEST_F(CommandWords, AutomationAtOrAfterTheInputsEndIsNamedInAWarning)
{
  // 1000 frames at 8 kHz end at 0.125 s: a change at 0.125 s would land on frame 1000, which the
  // input does not hold; one at 0.0625 s lands on frame 500.
  WriteNoise("in.wav", 1, 1000, 8000.0);
  // At 8 kHz, 0.0625 s lands on frame 500 and is applied; 0.125 s lands on frame 1000 and 9 s on
  // frame 72000, both past the input. The late ones share one warning, in the order given, with
  // the plural "land" and "they".
  const std::string late = "--automate '0.0625:HF Mute=On' --automate '0.125:LF Solo=On' --automate "
                           "'9:MF Solo=On'";
  const std::string warning =
      "talvo: warning: --automate '0.125:LF Solo=On', '9:MF Solo=On' land at or after "
      "the input's end (1000 frames, 0.125 s): they were not applied\n";
  struct Case
  {
    const char* what;
    std::string options;
    bool piped;
    std::string warning; // empty: no warning at all
  };
  const Case kCases[] = {
      {"from a file", late, false, warning},
      {"through a pipe", late, true, warning},
      {"one", "--automate '0.2:LF Solo=On'", false,
       "talvo: warning: --automate '0.2:LF Solo=On' lands at or after the input's end "
       "(1000 frames, 0.125 s): it was not applied\n"},
      {"none late", "--automate '0.0625:HF Mute=On' --automate '0.12:LF Solo=On'", false, ""},
      {"a --set is never late", "--set 'LF Solo=On'", false, ""},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // The piped case expects the same warning as the file case, frame count included, although the
    // input's length is only known once the pipe ends.
    const CommandResult result = c.piped
                                     ? Run("process - '" + Path("out.wav") + "' " + c.options, Path("in.wav"))
                                     : Run(Process("in.wav", "out.wav") + c.options);
    ASSERT_EQ(result.status, 0) << result.errors;
    // There must be one line with "warning" when a warning is expected, and none otherwise.
    EXPECT_EQ(Count(result.errors, "warning"), c.warning.empty() ? 0u : 1u) << result.errors;
    if (!c.warning.empty())
    {
      EXPECT_NE(result.errors.find(c.warning), std::string::npos) << result.errors;
    }
    std::remove(Path("out.wav").c_str());
  }
}

TEST_F(CommandWords, ACrossoverTheSampleRateLimitsIsNamedOnceWithWhatItWorksAs)
{
  // The engine designs a crossover at most at 0.499 x the rate: 7984 Hz at 16 kHz, 3992 Hz at
  // 8 kHz, 22005.9 Hz at 44.1 kHz (above the range of every crossover).
  WriteNoise("in16.wav", 1, 3200, 16000.0);
  WriteNoise("in8.wav", 1, 1600, 8000.0);
  WriteNoise("in44.wav", 1, 882, 44100.0);
  WriteNoise("in48.wav", 1, 960, 48000.0);
  // At 48 kHz the limit is 0.499 × 48000 = 23952 Hz, so 9000 Hz is saved in the state unchanged;
  // loaded in the 16 kHz run, it is limited.
  ASSERT_EQ(Run(Process("in48.wav", "s.wav") + "--set 'XOver4 Freq.=9000' --state-out '" +
                Path("x9000.state") + "'")
                .status,
            0);
  struct Case
  {
    const char* what;
    std::string args;
    std::vector<std::string> lines; // every line that says "works as" or "work as", in order
  };
  // The limit is 0.499 × 16000 = 7984 Hz, so 7984 is not named and 7985 is. Each limited crossover
  // gets one line. Values of one crossover, whether set or reached by automation, share a line
  // ("8000 Hz and 9000 Hz work as"). A value repeated by automation is named once, and a value set
  // but never over the limit is not named at all.
  const Case kCases[] = {
      {"the defaults at 16 kHz",
       Process("in16.wav", "out.wav"),
       {"talvo: at 16000 Hz, XOver4 Freq. 8000 Hz works as 7984 Hz"}},
      {"the defaults at 48 kHz", Process("in48.wav", "out.wav"), {}},
      {"the top of the range at 44.1 kHz", Process("in44.wav", "out.wav") + "--set 'XOver4 Freq.=22000'", {}},
      {"at the limit", Process("in16.wav", "out.wav") + "--set 'XOver4 Freq.=7984'", {}},
      {"1 Hz above it",
       Process("in16.wav", "out.wav") + "--set 'XOver4 Freq.=7985'",
       {"talvo: at 16000 Hz, XOver4 Freq. 7985 Hz works as 7984 Hz"}},
      {"two crossovers",
       Process("in8.wav", "out.wav") + "--set 'XOver3 Freq.=5000'",
       {"talvo: at 8000 Hz, XOver3 Freq. 5000 Hz works as 3992 Hz",
        "talvo: at 8000 Hz, XOver4 Freq. 8000 Hz works as 3992 Hz"}},
      {"reached by automation",
       Process("in16.wav", "out.wav") + "--automate '0.1:XOver4 Freq.=9000'",
       {"talvo: at 16000 Hz, XOver4 Freq. 8000 Hz and 9000 Hz work as 7984 Hz"}},
      {"only by automation",
       Process("in16.wav", "out.wav") +
           "--set 'XOver4 Freq.=5000' --automate '0.05:XOver4 Freq.=9000' --automate '0.1:XOver4 Freq.=5000' "
           "--automate '0.15:XOver4 Freq.=9000'",
       {"talvo: at 16000 Hz, XOver4 Freq. 9000 Hz works as 7984 Hz"}},
      {"automation after the end is never reached",
       Process("in16.wav", "out.wav") + "--set 'XOver4 Freq.=5000' --automate '1:XOver4 Freq.=9000'",
       {}},
      {"as the plug-in holds it: below its neighbour",
       Process("in16.wav", "out.wav") + "--set 'XOver3 Freq.=7000' --set 'XOver4 Freq.=7500'"
                                        " --automate '0.1:XOver3 Freq.=9000'",
       {}},
      {"from a state",
       Process("in16.wav", "out.wav") + "--state-in '" + Path("x9000.state") + "'",
       {"talvo: at 16000 Hz, XOver4 Freq. 9000 Hz works as 7984 Hz"}},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const CommandResult result = Run(c.args);
    ASSERT_EQ(result.status, 0) << result.errors;
    std::vector<std::string> lines;
    // Splits standard error into lines at each newline; a final line without one is not examined.
    for (size_t at = 0, end; (end = result.errors.find('\n', at)) != std::string::npos; at = end + 1)
    {
      const std::string line = result.errors.substr(at, end - at);
      if (line.find("works as") != std::string::npos || line.find("work as") != std::string::npos)
        lines.push_back(line);
    }
    // Comparing vectors checks the order of the lines as well as their text.
    EXPECT_EQ(lines, c.lines) << result.errors;
    std::remove(Path("out.wav").c_str());
  }
}

TEST_F(CommandWords, TheHeadlessEditorSaysWhatItWrote)
{
  // The headless editor reports each file it writes on standard error, the picture first and then
  // the state, and nothing more.
  const Said picture = Say("editor --png '" + Path("e.png") + "'");
  ASSERT_EQ(picture.status, 0) << picture.errors;
  EXPECT_EQ(picture.errors, "talvo: wrote " + Path("e.png") + "\n");
  const Said both = Say("editor --png '" + Path("e.png") + "' --state-out '" + Path("e.state") + "'");
  ASSERT_EQ(both.status, 0) << both.errors;
  EXPECT_EQ(both.errors, "talvo: wrote " + Path("e.png") + "\ntalvo: wrote " + Path("e.state") +
                             " (the plug-in's state)\n");
  EXPECT_TRUE(Exists("e.state"));
}
