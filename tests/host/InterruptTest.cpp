// A run stopped by a signal, or killed outright: the outputs that were there stay as they were,
// and no temporary file outlives the run for long.

#include "tests/host/ChildTalvo.h"
#include "tests/host/CommandFixture.h"
#include "tests/support/FileText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace
{
using talvo_test::ChildEnd;
using talvo_test::ChildTalvo;
using talvo_test::FileText;
using talvo_test::FolderWatch;
using talvo_test::WriteText;

std::set<std::string> Names(const std::string& folder)
{
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void Put32(std::string& bytes, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The header of a stereo 32-bit float WAV at 48 kHz whose length its writer did not know, and
// frames of a quiet signal: what a pipe carries, a part at a time.
std::string StreamedWavHeader()
{
  std::string header(
      "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0\x80\xbb\0\0\0\xdc\x05\0\x08\0\x20\0data\0\0\0\0", 44);
  Put32(header, 4, 0xFFFFFFFFu);
  Put32(header, 40, 0xFFFFFFFFu);
  return header;
}

std::string Frames(size_t frames)
{
  std::string bytes(frames * 8, '\0');
  for (size_t i = 0; i < frames * 2; ++i)
  {
    const float sample = 0.1f * static_cast<float>((i * 7919) % 201) / 200.0f;
    std::memcpy(&bytes[i * 4], &sample, 4);
  }
  return bytes;
}
} // namespace

TEST_F(TalvoCommand, EachStoppingSignalRemovesTheRunsTemporaryFilesAndLeavesTheOutputsAsTheyWere)
{
  struct Case
  {
    int signal;
    bool toStandardOutput;
  };
  const Case kCases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGTERM, true}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.toStandardOutput ? ", to the standard output" : ""));
    const std::string folder = Path("out");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    WriteText(folder + "/out.wav", "keep me");
    WriteText(folder + "/s.state", "old state");

    FolderWatch watch(folder);
    const std::string output = c.toStandardOutput ? "-" : folder + "/out.wav";
    ChildTalvo talvo(
        {"process", "-", output, "--state-out", folder + "/s.state", "--data-home", Path("data")},
        Path("errors.txt"), c.toStandardOutput ? Path("stdout.wav") : std::string());
    ASSERT_TRUE(talvo.Started());
    // The input's first second; the pipe stays open, so the run waits in its read for more.
    ASSERT_TRUE(talvo.Feed(StreamedWavHeader() + Frames(48000)));
    const size_t temporaries = c.toStandardOutput ? 1 : 2;
    ASSERT_EQ(watch.WaitForFiles(".talvo-", temporaries).size(), temporaries) << FileText(Path("errors.txt"));

    ASSERT_TRUE(talvo.Signal(c.signal));
    const ChildEnd end = talvo.Wait();
    EXPECT_EQ(end.exitStatus, 128 + c.signal) << "ended by signal " << end.signal;
    const std::string said = FileText(Path("errors.txt"));
    if (c.toStandardOutput)
      EXPECT_NE(said.find("talvo: interrupted; what went to the standard output is cut short\n"),
                std::string::npos)
          << said;
    else
      EXPECT_EQ(said, "talvo: interrupted; nothing written\n");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"out.wav", "s.state"}));
    EXPECT_EQ(FileText(folder + "/out.wav"), "keep me");
    EXPECT_EQ(FileText(folder + "/s.state"), "old state");
  }
}

TEST_F(TalvoCommand, ASignalIgnoredWhenTalvoStartsStaysIgnored)
{
  // As nohup starts it: a hangup does not stop the run, which ends when its input does.
  FolderWatch watch(mDir);
  ChildTalvo talvo({"process", "-", Path("out.wav"), "--data-home", Path("data")}, Path("errors.txt"),
                   std::string(), {SIGHUP});
  ASSERT_TRUE(talvo.Started());
  ASSERT_TRUE(talvo.Feed(StreamedWavHeader() + Frames(48000)));
  ASSERT_EQ(watch.WaitForFiles(".talvo-", 1).size(), 1u);
  ASSERT_TRUE(talvo.Signal(SIGHUP));
  ASSERT_TRUE(talvo.Feed(Frames(1000)));
  talvo.CloseInput();
  const ChildEnd end = talvo.Wait();
  EXPECT_EQ(end.exitStatus, 0) << FileText(Path("errors.txt"));
  EXPECT_EQ(Read("out.wav").NFrames(), 49000);
}

TEST_F(TalvoCommand, TheTemporaryFileOfARunKilledOutrightGoesWithTheNextRunInThatFolder)
{
  WriteNoise("in.wav", 2, 1000);
  const std::string folder = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::string leftover;
  {
    FolderWatch watch(folder);
    ChildTalvo talvo({"process", "-", folder + "/a.wav", "--data-home", Path("data")}, Path("errors.txt"));
    ASSERT_TRUE(talvo.Started());
    ASSERT_TRUE(talvo.Feed(StreamedWavHeader() + Frames(48000)));
    const std::set<std::string> made = watch.WaitForFiles(".talvo-", 1);
    ASSERT_EQ(made.size(), 1u);
    leftover = *made.begin();
    ASSERT_TRUE(talvo.Signal(SIGKILL));
    EXPECT_EQ(talvo.Wait().signal, SIGKILL);
  }
  ASSERT_TRUE(Names(folder).count(leftover)) << "a process killed outright cannot clean up";

  // Beside it, names that only look alike and the temporary file of a process that runs (this
  // one): none of them is touched.
  const std::string running = ".talvo-" + std::to_string(getpid()) + "-7";
  const std::string dead = leftover.substr(0, leftover.rfind('-'));
  const std::vector<std::string> kept = {running,        dead + "-1.wav",   dead + "-01", dead + "-",
                                         dead + "-1-2",  "x" + dead + "-1", ".talvo--3",  ".talvo-0-1",
                                         ".talvo-abc-1", dead + "-x"};
  for (const std::string& name : kept)
    WriteText(folder + "/" + name, "someone's");
  const CommandResult result = Run("process '" + Path("in.wav") + "' '" + folder + "/b.wav'");
  ASSERT_EQ(result.status, 0) << result.errors;
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("b.wav");
  EXPECT_EQ(Names(folder), expected);
}
