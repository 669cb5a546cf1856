/*
 * Drives the talvo executable end to end through the TalvoCommand fixture. Each test writes input
 * WAVs into the test's folder, runs a command line with Run, and checks the exit status, the text
 * gathered in result.errors and the files left behind. Status 0 means the run succeeded and 2
 * means the command refused its arguments or inputs without writing anything; one case expects 1,
 * for a state that could not be written. The first test also rebuilds the expected audio with
 * InProcessReference, so both paths must read the same data folder and use the same sample rate
 * and block size.
 */
#include "tests/host/CommandFixture.h"
#include "tests/host/InProcessReference.h"
#include "tests/support/FileText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using talvo_test::FileText;
using talvo_test::WriteText;
} // namespace

TEST_F(TalvoCommand, ProcessedFileEqualsThePluginClassRunInProcess)
{
  // Through the bundle, with a change at the start and one inside a block, against the plug-in
  // class driven directly (which cuts its blocks at the change instead).
  struct Case
  {
    int channels;
    std::string options;
    std::vector<InProcessReference::Change> changes;
  };
  // Each change is a frame, a parameter and a value. The frames are the --automate seconds at
  // 48000 Hz, so 0.05 s is 2400, 0.1 s is 4800 and 0.03 s is 1440, while every --set lands at
  // frame 0.
  const Case kCases[] = {
      {2,
       "--set 'Processing Mode=Mid/Sum' --set 'LF Solo=On' --block 256",
       {{0, kProcessingMode, kProcessingMidSum}, {0, kLFSolo, 1.0}}},
      {2,
       "--set 'Monitor Mode=Side/Diff' --automate '0.05:HMF Mute=On' --automate '0.1:Dim Off/On=On' --block "
       "100",
       {{0, kMonitorMode, kMonitorSideDiff}, {2400, kHMFMute, 1.0}, {4800, kDimOnOff, 1.0}}},
      {1,
       "--set 'XOver2 Freq.=1234.5' --automate '0.03:MF Solo=On' --block 333",
       {{0, kXOver2Freq, 1234.5}, {1440, kMFSolo, 1.0}}},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.options);
    // 6000 frames, so every change frame in the cases (at most 4800) falls inside the file.
    WriteNoise("in.wav", c.channels, 6000);
    const CommandResult result =
        Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' " + c.options);
    ASSERT_EQ(result.status, 0) << result.errors;
    // A successful run reports its speed against real time on the error stream, which the fixture
    // collects in result.errors.
    EXPECT_NE(result.errors.find("x real time"), std::string::npos);

    // Points XDG_DATA_HOME at the test's data folder before the reference is built. That is the
    // same folder the other tests hand to the executable, so both sides read their settings from
    // one place.
    setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    // Every case ends in "--block N", so the text after the last space is the block size: "...
    // --block 333" gives 333.
    const int block = std::stoi(c.options.substr(c.options.rfind(' ') + 1));
    // The reference runs at 48000 Hz, the rate the change frames above are counted at, with the
    // block size parsed from the options.
    InProcessReference reference(48000.0, block, c.channels, 0, c.channels);
    const IAudioData expected = reference.Process(Read("in.wav"), nullptr, c.changes);

    const IAudioData out = Read("out.wav");
    ASSERT_EQ(out.NChannels(), c.channels);
    ASSERT_EQ(out.NFrames(), 6000);
    // The output file holds 32-bit floats, so each expected double is rounded to float and widened
    // back before the exact comparison. The message names the channel and frame of the first
    // mismatch.
    for (int ch = 0; ch < c.channels; ++ch)
      for (long i = 0; i < 6000; ++i)
        ASSERT_EQ(out.channels[ch][i], static_cast<double>(static_cast<float>(expected.channels[ch][i])))
            << ch << " " << i;
  }
}

// The first run saves the state after two --set changes, and the second run gives only --state-in.
// Equal samples therefore show that the state carried both settings.
TEST_F(TalvoCommand, SavedStateRestoresTheSameOutput)
{
  WriteNoise("in.wav", 2, 3000);
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("a.wav") +
                "' --set 'HMF Mute=On' --set 'Monitor Mode=Side/Diff' --state-out '" + Path("saved.state") +
                "'")
                .status,
            0);
  // Checked before the second run, which would otherwise fail on a missing state file rather than
  // on a difference.
  ASSERT_TRUE(Exists("saved.state"));
  ASSERT_EQ(
      Run("process '" + Path("in.wav") + "' '" + Path("b.wav") + "' --state-in '" + Path("saved.state") + "'")
          .status,
      0);
  const IAudioData a = Read("a.wav");
  const IAudioData b = Read("b.wav");
  // Compares every sample of every channel exactly.
  ASSERT_EQ(a.channels, b.channels);
}

// Every case must end with status 2, with a message containing the case's key text, and with no
// out.wav.
TEST_F(TalvoCommand, BadUseSaysWhatIsWrongExitsTwoAndWritesNothing)
{
  WriteNoise("in.wav", 2, 1000);
  WriteNoise("three.wav", 3, 1000);
  // A file with no frames at all.
  WriteNoise("empty.wav", 1, 0);
  // A 44100 Hz side chain against an input at the fixture's default rate; the message must name
  // 44100.
  WriteNoise("sc44.wav", 1, 1000, 44100.0);
  // 999 frames against the 1000 of in.wav, so the side chain runs out before the input does.
  WriteNoise("short.wav", 1, 999);
  // 500 Hz here and 2000000 Hz on the next line are rates the command must refuse, each named in
  // its message.
  WriteNoise("slow.wav", 2, 1000, 500.0);
  WriteNoise("fast.wav", 1, 1000, 2000000.0);
  {
    // A file that exists and can be read but holds no state, so only the restore itself can fail.
    std::ofstream junk(Path("junk.state"), std::ios::binary);
    junk << "RIFF but not a state";
  }
  // A FIFO as the output, which must be rejected as not a regular file.
  ASSERT_EQ(mkfifo(Path("fifo.wav").c_str(), 0644), 0);
  {
    // A header that gives the largest data chunk there is, over a file that holds it (sparse).
    std::string huge = FileText(Path("in.wav")).substr(0, 58);
    // Overwrites the RIFF size at offset 4 and the data chunk size at offset 54 of the first 58
    // bytes of in.wav with these values.
    const uint32_t riff = 0xffffffffu, data = 0xfffffff8u;
    std::memcpy(&huge[4], &riff, 4);
    std::memcpy(&huge[54], &data, 4);
    std::ofstream(Path("huge.wav"), std::ios::binary) << huge;
    // Extends the file to 58 + 4294967288 bytes, so the input really holds the data its header
    // claims and is not merely short. A WAV's 32-bit size fields cannot describe an output of that
    // length.
    ASSERT_EQ(truncate(Path("huge.wav").c_str(), 58 + static_cast<off_t>(data)), 0);
  }
  struct Case
  {
    std::string args;
    std::string mention;
  };
  // Shared prefix for the cases whose input and output are the ordinary files.
  const std::string io = "process '" + Path("in.wav") + "' '" + Path("out.wav") + "' ";
  // The first four cases reach the parameter checks: an unknown name, a value outside the range,
  // and texts that match none of a parameter's choices, where the message lists the choices.
  const Case kCases[] = {
      {io + "--set 'No Such Param=1'", "unknown parameter"},
      {io + "--set 'XOver1 Freq.=5'", "outside the range"},
      {io + "--set 'Processing Mode=Sideways'", "Mid/Sum"},
      {io + "--automate '1:LF Solo=maybe'", "\"Off\", \"On\""},
      {"process '" + Path("missing.wav") + "' '" + Path("out.wav") + "'", "missing.wav"},
      {"process '" + Path("three.wav") + "' '" + Path("out.wav") + "'", "1 or 2"},
      {"process '" + Path("empty.wav") + "' '" + Path("out.wav") + "'", "no frames"},
      {io + "--sidechain '" + Path("sc44.wav") + "'", "44100"},
      {io + "--sidechain '" + Path("short.wav") + "'", "shorter"},
      {io + "--state-in '" + Path("junk.state") + "'", "not restored"},
      {io + "--block 0", "--block"},
      {io + "--outputs 1", "no channel configuration 2-1"},
      {"process '" + Path("slow.wav") + "' '" + Path("out.wav") + "'",
       "does not run at a sample rate of 500 Hz"},
      {"process '" + Path("fast.wav") + "' '" + Path("out.wav") + "'", "sample rate of 2000000 Hz"},
      {"frobnicate", "unknown command"},
      {"process '" + Path("in.wav") + "' '" + Path("fifo.wav") + "'", "is not a regular file"},
      {"process '" + Path("huge.wav") + "' '" + Path("out.wav") + "'", "too long for a WAV output"},
      {"process - '" + Path("out.wav") + "' --sidechain -", "cannot both be the standard input"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const CommandResult result = Run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    // Checked after each case, so a case that left out.wav behind would also fail every case after
    // it.
    EXPECT_FALSE(Exists("out.wav"));
  }
}

// A refused run must leave an existing out.wav byte for byte as it was.
TEST_F(TalvoCommand, FailedRunKeepsAnExistingOutput)
{
  WriteNoise("in.wav", 1, 100);
  {
    std::ofstream keep(Path("out.wav"), std::ios::binary);
    keep << "keep me";
  }
  // "Dim Val=3" is refused, so the run ends with 2 before anything replaces out.wav.
  EXPECT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --set 'Dim Val=3'").status, 2);
  std::ifstream in(Path("out.wav"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
}

TEST_F(TalvoCommand, ParamsListsEveryHostParameterWithItsTexts)
{
  const std::string list = Path("params.txt");
  // Runs the executable through the shell, so that its standard output lands in params.txt.
  ASSERT_EQ(std::system(("XDG_DATA_HOME='" + Path("data") + "' '" + std::string(TALVO_EXECUTABLE) +
                         "' params >'" + list + "'")
                            .c_str()),
            0);
  std::ifstream in(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // One line per host parameter, 34 in all, in index order from 0.
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_NE(lines[2].find("\"ByPass Off/On\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"Off\", \"In\""), std::string::npos);
  EXPECT_NE(lines[4].find("10 to 22000"), std::string::npos);
  EXPECT_NE(lines[0].find("not automatable"), std::string::npos);
  EXPECT_NE(lines[33].find("\"Monitor side chain\""), std::string::npos);
}

// Each unreadable state file gives status 2, the fixed text "cannot read state file" plus the
// case's reason, and no output.
TEST_F(TalvoCommand, AStateFileThatCannotBeReadIsBadUse)
{
  WriteNoise("in.wav", 2, 1000);
  // A folder and a FIFO named like state files, next to one that does not exist at all.
  ASSERT_EQ(mkdir(Path("folder.state").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe.state").c_str(), 0644), 0);
  struct Case
  {
    const char* file;
    const char* mention;
  };
  // For the missing file, the reason is the system's own error text.
  const Case kCases[] = {{"folder.state", "it is a folder"},
                         {"missing.state", "No such file"},
                         {"pipe.state", "not a regular file"}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.file);
    const CommandResult result =
        Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --state-in '" + Path(c.file) + "'");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("cannot read state file"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
}

// Each case makes one destination unwritable. Afterwards out.wav and old.state must keep their
// text, and no temporary file may be left.
TEST_F(TalvoCommand, AnOutputThatCannotBeWrittenLeavesEveryOutputAsItWas)
{
  WriteNoise("in.wav", 1, 500);
  WriteText(Path("out.wav"), "keep me");
  WriteText(Path("old.state"), "old state");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  struct Case
  {
    const char* what;
    std::string options;
    int status;
  };
  // A state into a folder that does not exist ends with 1. The two cases that aim a file at an
  // existing folder end with 2.
  const Case kCases[] = {
      {"a state into a missing folder", "--state-out '" + Path("missing/s.state") + "'", 1},
      {"a state onto a folder", "--state-out '" + Path("folder") + "'", 2},
      {"the output onto a folder, with a state", "--state-out '" + Path("old.state") + "'", 2},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Only the third case writes the audio onto the folder, chosen by its description. The other
    // two write to out.wav, which must still hold "keep me" after the state write fails.
    const std::string output =
        std::string(c.what).find("output onto") != std::string::npos ? "folder" : "out.wav";
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path(output) + "' " + c.options);
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_EQ(FileText(Path("out.wav")), "keep me");
    // In the third case old.state is the state target, so the failed output must not have replaced
    // it either.
    EXPECT_EQ(FileText(Path("old.state")), "old state");
    const std::string listing = Path("listing.txt");
    // ls -A includes dot files, so any leftover named ".talvo-..." in the test folder shows in the
    // listing.
    std::system(("ls -A '" + mDir + "' > '" + listing + "'").c_str());
    EXPECT_EQ(FileText(listing).find(".talvo-"), std::string::npos) << "no temporary file left";
  }
}

// Every pair of roles that resolves to one file is refused, whether through a symlink, a hard
// link, "/./" or "/../". The run must end with status 2, a message naming both roles, and no
// output.
TEST_F(TalvoCommand, TwoRolesNamingOneFileAreBadUse)
{
  WriteNoise("in.wav", 2, 800);
  WriteNoise("sc.wav", 2, 800, 48000.0, 2);
  // link.wav is a symlink to in.wav and hard.wav a hard link to sc.wav, so the paths differ while
  // the files are the same.
  ASSERT_EQ(symlink(Path("in.wav").c_str(), Path("link.wav").c_str()), 0);
  ASSERT_EQ(link(Path("sc.wav").c_str(), Path("hard.wav").c_str()), 0);
  // Kept to show that no case overwrote the input, including the ones that named in.wav as
  // --state-out.
  const std::string before = FileText(Path("in.wav"));
  const std::string in = "'" + Path("in.wav") + "' ";
  const std::string sideChain = " --set 'Enable side chain=On' --sidechain '" + Path("sc.wav") + "'";
  struct Case
  {
    std::string args;
    std::string mention;
  };
  const Case kCases[] = {
      {in + "'" + Path("out.wav") + "' --state-out '" + Path("in.wav") + "'", "the input and --state-out"},
      {in + "'" + Path("out.wav") + "' --state-out '" + mDir + "/./link.wav'", "the input and --state-out"},
      {in + "'" + Path("out.wav") + "'" + sideChain + " --state-out '" + Path("hard.wav") + "'",
       "the side chain and --state-out"},
      {in + "'" + Path("out.wav") + "' --state-out '" + mDir + "/../" + mDir.substr(mDir.rfind('/') + 1) +
           "/out.wav'",
       "the output and --state-out"},
      {in + "'" + Path("link.wav") + "'", "the input and the output"},
      {in + "'" + Path("hard.wav") + "'" + sideChain, "the side chain and the output"},
      {in + "'" + Path("out.wav") + "' --state-in '" + Path("out.wav") + "'", "--state-in and the output"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const CommandResult result = Run("process " + c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("name the same file"), std::string::npos) << result.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
  EXPECT_EQ(FileText(Path("in.wav")), before);

  // Reading a file twice is fine, and so is saving a state over the one restored.
  ASSERT_EQ(Run("process " + in + "'" + Path("a.wav") + "' --state-out '" + Path("s.state") + "'").status, 0);
  const std::string state = FileText(Path("s.state"));
  const CommandResult again =
      Run("process " + in + "'" + Path("b.wav") + "' --set 'Enable side chain=On' --sidechain '" +
          Path("in.wav") + "' --state-in '" + Path("s.state") + "' --state-out '" + Path("s.state") + "'");
  EXPECT_EQ(again.status, 0) << again.errors;
  // The side chain switch turned on in the second run makes the saved state differ from the one it
  // restored.
  EXPECT_NE(FileText(Path("s.state")), state) << "the side chain switch was saved";
}

// Automation times too large to count in frames are refused. Smaller times past the end of the
// file leave the output as if no change had been given.
TEST_F(TalvoCommand, AutomationTimesBeyondTheEndNeverApplyAndUncountableOnesAreBadUse)
{
  WriteNoise("in.wav", 2, 2000);
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("plain.wav") + "'").status, 0);
  // At 48000 Hz these are 4.8e19, 9.6e18 and far more frames, and all must be refused as "too
  // large".
  for (const char* seconds : {"1e15", "2e14", "1e300"})
  {
    SCOPED_TRACE(seconds);
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path("out.wav") +
                                     "' --automate '" + seconds + ":LF Solo=On'");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find("too large"), std::string::npos) << result.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
  // 1e10 s is 4.8e14 frames, 1 s is 48000 and 0.0417 s is 2001.6. Each lies past the 2000 frames,
  // so late.wav must equal plain.wav.
  for (const char* seconds : {"1e10", "1", "0.0417"})
  {
    SCOPED_TRACE(seconds);
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path("late.wav") +
                                     "' --automate '" + seconds + ":LF Solo=On'");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(Read("late.wav").channels, Read("plain.wav").channels) << "2000 frames end before the change";
  }
}

TEST_F(TalvoCommand, AFileShorterThanItsHeaderSaysIsProcessedWithAWarning)
{
  // 1000 stereo float frames: 8000 bytes of data after a 44-byte header (libsndfile may add
  // chunks; the data chunk ends the file).
  WriteNoise("full.wav", 2, 1000);
  const std::string full = FileText(Path("full.wav"));
  // Offset of the "data" chunk id; its 32-bit size follows at data + 4.
  const size_t data = full.find("data");
  ASSERT_NE(data, std::string::npos);
  std::string claims = full;
  // Tripling the data size to 24000 bytes makes the header claim 3000 frames over the 1000 that
  // are there.
  const uint32_t tripled = 3 * 8000;
  std::memcpy(&claims[data + 4], &tripled, 4);
  struct Case
  {
    const char* what;
    std::string bytes;
    std::string mention;
    long frames;
  };
  const Case kCases[] = {
      {"cut after 500 frames", full.substr(0, full.size() - 4000), "holds 500 of the 1000 frames", 500},
      {"cut inside a frame", full.substr(0, full.size() - 3), "holds 999 of the 1000 frames", 999},
      {"a header claiming three times the data", claims, "holds 1000 of the 3000 frames", 1000},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // Each case replaces in.wav with its bytes.
    WriteText(Path("in.wav"), c.bytes);
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "'");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("warning"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    // The output keeps only the frames the file actually holds.
    EXPECT_EQ(Read("out.wav").NFrames(), c.frames);
  }
  // The intact file must not warn, which shows the warnings above come from the shortfall.
  const CommandResult whole = Run("process '" + Path("full.wav") + "' '" + Path("out.wav") + "'");
  EXPECT_EQ(whole.errors.find("warning"), std::string::npos) << whole.errors;
}

TEST_F(TalvoCommand, ANameOrTextThatMissesOnlyByCaseOrATrailingPeriodGetsADidYouMean)
{
  WriteNoise("in.wav", 1, 100);
  struct Case
  {
    std::string change;
    const char* suggestion; // nullptr: none, the miss is more than case or a period
  };
  // A suggestion is offered only when the text differs from a name or value text by letter case or
  // a trailing period. A missing letter, a doubled space or an extra letter gets none.
  const Case kCases[] = {
      {"--set 'lf solo=On'", "did you mean \"LF Solo\"?"},
      {"--set 'XOver1 Freq=300'", "did you mean \"XOver1 Freq.\"?"},
      {"--automate '1:Enable Side Chain=On'", "did you mean \"Enable side chain\"?"},
      {"--set 'LF Solo.=On'", "did you mean \"LF Solo\"?"},
      {"--set 'LF Solo=on'", "did you mean \"On\"?"},
      {"--set 'Filter Slope=48 db/oct'", "did you mean \"48 dB/Oct\"?"},
      {"--set 'Processing Mode=mid/sum.'", "did you mean \"Mid/Sum\"?"},
      {"--set 'LF Sol=On'", nullptr},
      {"--set 'LF  Solo=On'", nullptr},
      {"--set 'LF Solo=Onn'", nullptr},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.change);
    const CommandResult result =
        Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' " + c.change);
    EXPECT_EQ(result.status, 2);
    // With no suggestion expected, "did you mean" must appear nowhere in the errors.
    if (c.suggestion)
      EXPECT_NE(result.errors.find(c.suggestion), std::string::npos) << result.errors;
    else
      EXPECT_EQ(result.errors.find("did you mean"), std::string::npos) << result.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
}

TEST_F(TalvoCommand, ASyntaxErrorIsOneLineWithAPointerToTheHelp)
{
  const std::string io = "process '" + Path("in.wav") + "' '" + Path("out.wav") + "' ";
  // Malformed arguments: a --set without "=", a time that is not a number, a block that is not a
  // number, and an unknown command with options.
  for (const std::string& args : {io + "--set 'LF Solo'", io + "--automate 'soon:LF Solo=On'",
                                  io + "--block x", std::string("editor --set 'LF Solo'")})
  {
    SCOPED_TRACE(args);
    const CommandResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    // Exactly one newline, so the message is a single line.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_NE(result.errors.find("talvo --help"), std::string::npos) << result.errors;
  }
  const std::string help = Path("help.txt");
  // --help must succeed with both streams sent to help.txt, and its text must start with "usage:".
  ASSERT_EQ(std::system(("'" + std::string(TALVO_EXECUTABLE) + "' --help >'" + help + "' 2>&1").c_str()), 0);
  const std::string usage = FileText(help);
  EXPECT_EQ(usage.rfind("usage:", 0), 0u) << usage;
  EXPECT_NE(usage.find("--set NAME=VALUE"), std::string::npos);
}

TEST_F(TalvoCommand, ASideChainThePluginDoesNotListenToIsWarnedOf)
{
  WriteNoise("in.wav", 2, 2000);
  // sc.wav has the same 2000 frames as in.wav, so only the switch decides whether a warning
  // appears.
  WriteNoise("sc.wav", 2, 2000, 48000.0, 3);
  WriteNoise("sc-on.wav", 2, 100);
  // A short run saves a state with "Enable side chain" On, to restore later.
  ASSERT_EQ(Run("process '" + Path("sc-on.wav") + "' '" + Path("x.wav") +
                "' --set 'Enable side chain=On' --state-out '" + Path("on.state") + "'")
                .status,
            0);
  struct Case
  {
    std::string options;
    bool warned;
  };
  const std::string sideChain = " --sidechain '" + Path("sc.wav") + "'";
  // A warning is expected only while the switch stays Off: by default, when set Off, and when
  // automated to Off. Setting it On, automating it to On or restoring the saved state gives none,
  // and so does a run with no side chain.
  const Case kCases[] = {
      {sideChain, true},
      {sideChain + " --set 'Enable side chain=Off'", true},
      {sideChain + " --automate '0.01:Enable side chain=Off'", true},
      {sideChain + " --set 'Enable side chain=On'", false},
      {sideChain + " --automate '0.01:Enable side chain=On'", false},
      {sideChain + " --state-in '" + Path("on.state") + "'", false},
      {"", false},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.options);
    const CommandResult result =
        Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "'" + c.options);
    EXPECT_EQ(result.status, 0) << result.errors;
    // The warning must name the side chain's path and the parameter.
    const bool warned =
        result.errors.find("warning: the side chain '" + Path("sc.wav") +
                           "' is not heard: \"Enable side chain\" is Off") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << result.errors;
    // A warning never stops the run, so out.wav is written in every case.
    EXPECT_TRUE(Exists("out.wav"));
  }
}

TEST_F(TalvoCommand, ProcessSaysWhereItWroteAndDemoWritesItsInputNextToItsOutput)
{
  WriteNoise("in.wav", 1, 500);
  const CommandResult plain = Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "'");
  ASSERT_EQ(plain.status, 0) << plain.errors;
  // Each written file is reported as "talvo: wrote PATH" on the error stream. Without --state-out,
  // nothing mentions a state.
  EXPECT_NE(plain.errors.find("talvo: wrote " + Path("out.wav") + "\n"), std::string::npos) << plain.errors;
  EXPECT_EQ(plain.errors.find("state"), std::string::npos) << plain.errors;
  const CommandResult withState =
      Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --state-out '" + Path("s.state") + "'");
  ASSERT_EQ(withState.status, 0) << withState.errors;
  EXPECT_NE(withState.errors.find("talvo: wrote " + Path("out.wav") + "\n"), std::string::npos);
  // With --state-out, the state's path is reported as well.
  EXPECT_NE(withState.errors.find("talvo: wrote " + Path("s.state")), std::string::npos) << withState.errors;

  // The demo's signal goes next to its output and gives the demo's output again.
  const std::string demo =
      "XDG_DATA_HOME='" + Path("data") + "' '" + std::string(TALVO_EXECUTABLE) + "' demo '";
  // demo is given its output path and writes its input signal beside it under a derived name:
  // mix-out.wav gives mix-in.wav, and plain gives plain-in.wav.
  ASSERT_EQ(std::system((demo + Path("mix-out.wav") + "' 2>'" + Path("demo.txt") + "'").c_str()), 0);
  ASSERT_EQ(std::system((demo + Path("plain") + "' 2>/dev/null").c_str()), 0);
  EXPECT_TRUE(Exists("plain-in.wav"));
  const std::string said = FileText(Path("demo.txt"));
  EXPECT_NE(said.find("talvo: wrote " + Path("mix-in.wav")), std::string::npos) << said;
  EXPECT_NE(said.find("talvo: wrote " + Path("mix-out.wav") + " (LF band soloed)"), std::string::npos)
      << said;
  // 4 seconds at 48000 Hz, which is 192000 frames.
  EXPECT_EQ(Read("mix-in.wav").NFrames(), 4 * 48000);
  ASSERT_EQ(Run("process '" + Path("mix-in.wav") + "' '" + Path("again.wav") + "' --set 'LF Solo=On'").status,
            0);
  // Processing the demo's input with LF Solo on must give the demo's "LF band soloed" output byte
  // for byte.
  EXPECT_EQ(FileText(Path("again.wav")), FileText(Path("mix-out.wav")));
}
