// Where talvo process writes: through a symbolic link, to the standard output, only under a name
// that says WAV; the data folder a relative --data-home names; names that hold control characters.

#include "tests/host/CommandFixture.h"
#include "tests/support/FileText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using talvo_test::FileText;
using talvo_test::WriteText;
// Reads four bytes at an offset as a 32-bit word in the host's byte order. The caller must make
// sure that at + 4 lies within the string.
uint32_t Word32At(const std::string& bytes, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Returns the text a symbolic link holds, without resolving it, or an empty string when readlink
// fails, as it does for a path that is not a link. readlink writes no terminator, so the returned
// length n bounds the string.
std::string LinkText(const std::string& path)
{
  char text[4096];
  const ssize_t n = readlink(path.c_str(), text, sizeof text);
  return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

// Asks the shell whether a program can be found. command -v exits 0 only when it finds one, and
// its output is thrown away. The name is spliced in unquoted, so only plain program names belong
// here.
bool Installed(const char* program)
{
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

// Writing to a link must write the file the link leads to, leave the link itself as it was, keep
// the target's permission bits, and leave no temporary file beside the target.
TEST_F(TalvoCommand, AnOutputThatIsASymbolicLinkIsWrittenThroughAndTheLinkStays)
{
  WriteNoise("in.wav", 2, 3000);
  const std::string in = "process '" + Path("in.wav") + "' ";
  // A run to a plain file gives the reference bytes and state; every case through a link below
  // must produce exactly these.
  ASSERT_EQ(Run(in + "'" + Path("plain.wav") + "' --state-out '" + Path("plain.state") + "'").status, 0);
  const std::string expected = FileText(Path("plain.wav"));

  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  WriteText(Path("sub/target.wav"), "old");
  // A mode unlike a fresh file's default, so the check after the run shows the target was written
  // in place rather than replaced by a new file.
  ASSERT_EQ(chmod(Path("sub/target.wav").c_str(), 0640), 0);
  struct Case
  {
    const char* what;
    const char* link;
    const char* pointsTo; // as the link holds it
    const char* written;  // the file that gets the output
  };
  const Case kCases[] = {
      {"a link to a file", "link.wav", "sub/target.wav", "sub/target.wav"},
      {"a link to a link", "chain.wav", "link.wav", "sub/target.wav"},
      {"a link into another folder, by an absolute path", "abs.wav", nullptr, "sub/target.wav"},
      {"a link to a file not there yet, in a folder that is", "new.wav", "sub/new-target.wav",
       "sub/new-target.wav"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // The absolute case has no fixed text and takes the full path; relative link text is resolved
    // from the link's own folder, the test folder.
    const std::string pointsTo = c.pointsTo ? c.pointsTo : Path("sub/target.wav");
    // symlink fails when the name already exists, so anything under that name is removed first;
    // chain.wav relies on link.wav, which the first case leaves.
    std::remove(Path(c.link).c_str());
    ASSERT_EQ(symlink(pointsTo.c_str(), Path(c.link).c_str()), 0);
    const CommandResult result = Run(in + "'" + Path(c.link) + "'");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(LinkText(Path(c.link)), pointsTo) << "the link stays";
    EXPECT_EQ(FileText(Path(c.written)), expected);
    // Only the file given mode 0640 beforehand is checked; sub/new-target.wav is created by the
    // run, so it has no earlier mode to keep.
    if (std::string(c.written) == "sub/target.wav")
    {
      struct stat info;
      ASSERT_EQ(stat(Path(c.written).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file's permission bits stay";
    }
    // Temporary files are looked for in sub, where the real file is written, not beside the link.
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(Path("sub")), {},
                            [](const auto& e)
                            { return e.path().filename().string().rfind(".talvo-", 0) == 0; }),
              0);
  }

  // The state goes through a link too.
  ASSERT_EQ(symlink("sub/saved.state", Path("state-link").c_str()), 0);
  // --state-out goes through a relative link as well, and it must hold the same state as the plain
  // run's plain.state.
  ASSERT_EQ(Run(in + "'" + Path("o.wav") + "' --state-out '" + Path("state-link") + "'").status, 0);
  EXPECT_EQ(LinkText(Path("state-link")), "sub/saved.state");
  EXPECT_EQ(FileText(Path("sub/saved.state")), FileText(Path("plain.state")));

  // A link to what no file may replace is refused as that is; one into a missing folder fails.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink(Path("fifo").c_str(), Path("to-fifo.wav").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", Path("to-null.wav").c_str()), 0);
  ASSERT_EQ(symlink("missing/x.wav", Path("to-missing.wav").c_str()), 0);
  struct Refusal
  {
    const char* link;
    int status;
    const char* mention;
  };
  // A FIFO and /dev/null are refused with status 2, and the message says they are not regular
  // files. A link into a folder that does not exist fails with status 1 and the system's error
  // text.
  const Refusal kRefusals[] = {{"to-fifo.wav", 2, "is not a regular file"},
                               {"to-null.wav", 2, "is not a regular file"},
                               {"to-missing.wav", 1, "No such file or directory"}};
  for (const Refusal& r : kRefusals)
  {
    SCOPED_TRACE(r.link);
    const CommandResult result = Run(in + "'" + Path(r.link) + "'");
    EXPECT_EQ(result.status, r.status);
    EXPECT_NE(result.errors.find(r.mention), std::string::npos) << result.errors;
  }
  struct stat info;
  // lstat does not follow the link, so this shows that to-null.wav is still a link after the
  // refused run.
  EXPECT_EQ(lstat(Path("to-null.wav").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // The failed run does not create the folder that the link points into.
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(TalvoCommand, DashAsTheOutputStreamsTheWavToTheStandardOutput)
{
  WriteNoise("in.wav", 2, 20000);
  const std::string in = "process '" + Path("in.wav") + "' ";
  ASSERT_EQ(Run(in + "'" + Path("file.wav") + "' --set 'HF Solo=On'").status, 0);
  // The shell sends the standard output to stdout.wav, while Run still gathers the messages on the
  // standard error.
  const CommandResult streamed = Run(in + "- --set 'HF Solo=On' >'" + Path("stdout.wav") + "'");
  ASSERT_EQ(streamed.status, 0) << streamed.errors;
  EXPECT_NE(streamed.errors.find("talvo: wrote the WAV to the standard output\n"), std::string::npos)
      << streamed.errors;
  // "-" is never taken as a file name, so no file called "-" appears in the test folder.
  EXPECT_FALSE(Exists("-"));

  // The header of a writer that cannot go back to it (sox's sizes), then the same samples.
  const std::string file = FileText(Path("file.wav"));
  const std::string stream = FileText(Path("stdout.wav"));
  // The stream has the same 58-byte header layout as the file; only its size words differ.
  ASSERT_EQ(stream.size(), file.size());
  EXPECT_EQ(stream.substr(0, 4), "RIFF");
  // The RIFF size is the data size plus the 50 header bytes that follow the RIFF size word (58 −
  // 8), just as a file with that much data would have.
  EXPECT_EQ(Word32At(stream, 4), 0x7FFFF000u + 50u);
  // Bytes 8 to 45 hold WAVE, the whole format chunk, and the fact chunk's id and size; these must
  // match the file's.
  EXPECT_EQ(stream.substr(8, 38), file.substr(8, 38)) << "the same format chunk";
  // The fact chunk's frame count is the stated data size divided by 8, the bytes in one frame of
  // two four-byte samples.
  EXPECT_EQ(Word32At(stream, 46), 0x7FFFF000u / 8u);
  EXPECT_EQ(stream.substr(50, 4), "data");
  EXPECT_EQ(Word32At(stream, 54), 0x7FFFF000u);
  // Everything from byte 58 on is sample data, and it is identical.
  EXPECT_EQ(stream.substr(58), file.substr(58));

  // talvo reads the stream back, from a pipe and from the file it went to, without a warning.
  for (const bool piped : {true, false})
  {
    SCOPED_TRACE(piped ? "through a pipe" : "from the file");
    // The second argument to Run feeds stdout.wav as the standard input. The file case reads the
    // same bytes as a regular file. In both, getting exactly 20000 frames with no warning shows
    // the reader stops at the real end of the data, despite the larger stated sizes.
    const CommandResult again = piped
                                    ? Run("process - '" + Path("again.wav") + "'", Path("stdout.wav"))
                                    : Run("process '" + Path("stdout.wav") + "' '" + Path("again.wav") + "'");
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.errors.find("warning"), std::string::npos) << again.errors;
    EXPECT_EQ(Read("again.wav").NFrames(), 20000);
  }
  // Through a pipe into talvo again.
  const std::string chained = "'" + std::string(TALVO_EXECUTABLE) + "' " + in + "- --data-home '" +
                              Path("data") + "' 2>/dev/null | '" + TALVO_EXECUTABLE + "' process - '" +
                              Path("chained.wav") + "' --data-home '" + Path("data") + "' 2>'" +
                              Path("chained.txt") + "'";
  // The first talvo's messages are dropped and the second's go to chained.txt. std::system returns
  // the status of the pipeline's last command, the reading talvo.
  ASSERT_EQ(std::system(chained.c_str()), 0);
  EXPECT_EQ(FileText(Path("chained.txt")).find("warning"), std::string::npos);
  EXPECT_EQ(Read("chained.wav").NFrames(), 20000);
}

TEST_F(TalvoCommand, SoxAndFfmpegReadTheStreamedWavWithoutAWarning)
{
  // Both readers are needed; the test is skipped rather than failed when either is not installed.
  if (!Installed("sox") || !Installed("ffmpeg"))
    GTEST_SKIP() << "sox or ffmpeg is not installed";
  WriteNoise("in.wav", 2, 20000);
  // Ends in a pipe, so each case's reader is appended after it and reads talvo's standard output.
  const std::string talvo = "'" + std::string(TALVO_EXECUTABLE) + "' process '" + Path("in.wav") +
                            "' - --data-home '" + Path("data") + "' 2>/dev/null | ";
  struct Case
  {
    const char* what;
    std::string reader;
    const char* count; // what precedes the samples it read, 20000 stereo frames
    long samples;
  };
  // sox reports 40000, the 20000 frames times two channels. For ffmpeg the marker is empty, so the
  // number is read from the start of wc's output: 20000 frames × 2 channels × 4 bytes = 160000.
  const Case kCases[] = {
      {"sox", "sox -t wav - -n stat", "Samples read:", 40000},
      {"ffmpeg", "ffmpeg -nostdin -v warning -i - -f f32le - | wc -c", "", 160000},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // The reader's output and its messages both go to said.txt, so a warning printed on either is
    // caught.
    ASSERT_EQ(std::system((talvo + c.reader + " >'" + Path("said.txt") + "' 2>&1").c_str()), 0);
    const std::string said = FileText(Path("said.txt"));
    const size_t at = said.find(c.count);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(std::strtol(said.c_str() + at + std::strlen(c.count), nullptr, 10), c.samples) << said;
    EXPECT_EQ(said.find("WARN"), std::string::npos) << said;
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(said.find("rror"), std::string::npos) << said;
  }
}

TEST_F(TalvoCommand, AStreamThatFailsPartWayExitsOneAndSaysSo)
{
  WriteNoise("in.wav", 2, 200000);
  // The side chain has 100000 frames, half the input's 200000, so it runs out part way through the
  // input.
  WriteNoise("short-sc.wav", 2, 100000, 48000.0, 5);
  const std::string talvo = "'" + std::string(TALVO_EXECUTABLE) + "' process '" + Path("in.wav") + "' - ";
  struct Case
  {
    const char* what;
    std::string before;
    std::string options;
    std::string after;
    const char* mention;
    bool partWay; // some of the audio went out first
  };
  // head closes the pipe after 1000 bytes, and the run must end with status 1 and the broken-pipe
  // text rather than be killed by SIGPIPE. /dev/full fails on the first write, so nothing has gone
  // out yet and partWay is false.
  const Case kCases[] = {
      {"a reader that stops reading", "", "", " | head -c 1000 >/dev/null", "Broken pipe", true},
      {"a full disk", "", "", " >/dev/full", "No space left on device", false},
      {"a side chain through a pipe that runs out", "cat '" + Path("short-sc.wav") + "' | ",
       "--set 'Enable side chain=On' --sidechain -", " >/dev/null", "is shorter than the input", true},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    // talvo's own status, wherever it is in the pipeline.
    WriteText(Path("run.sh"), "set -o pipefail\n" + c.before + talvo + c.options + " --data-home '" +
                                  Path("data") + "' 2>'" + Path("err.txt") + "'" + c.after + "\necho $? >'" +
                                  Path("status.txt") + "'\n");
    // bash itself succeeds because the script ends with echo. The real status is the one written
    // to status.txt. With pipefail, $? is nonzero whenever any command in the pipeline failed, so
    // talvo's failure shows even when talvo is not last.
    ASSERT_EQ(std::system(("bash '" + Path("run.sh") + "'").c_str()), 0);
    const std::string said = FileText(Path("err.txt"));
    EXPECT_EQ(std::stoi(FileText(Path("status.txt"))), 1) << said;
    EXPECT_NE(said.find(c.mention), std::string::npos) << said;
    EXPECT_EQ(said.find("what went to the standard output is cut short") != std::string::npos, c.partWay)
        << said;
    // Exactly one newline, so exactly one message line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

TEST_F(TalvoCommand, AnOutputNamedForAnotherAudioFormatIsBadUse)
{
  WriteNoise("in.wav", 1, 500);
  // The last extension decides and case is ignored: OUT.MP3 and a.wav.m4a are refused with status
  // 2, and no file is made.
  for (const char* name : {"out.flac", "OUT.MP3", "x.aiff", "song.ogg", "a.wav.m4a"})
  {
    SCOPED_TRACE(name);
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path(name) + "'");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "talvo: talvo writes WAV; name the output .wav\n");
    EXPECT_FALSE(Exists(name));
  }
  ASSERT_TRUE(std::filesystem::create_directory(Path("take.flac")));
  // Any case of .wav is accepted, and so is a name with no extension. A folder named take.flac
  // does not matter, and neither does .flac before a final .wav.
  for (const char* name : {"out.wav", "OUT.WAV", "no-extension", "take.flac/out.wav", "out.flac.wav"})
  {
    SCOPED_TRACE(name);
    const CommandResult result = Run("process '" + Path("in.wav") + "' '" + Path(name) + "'");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(Read(name).NFrames(), 500);
  }
}

TEST_F(TalvoCommand, ARelativeDataHomeIsTakenFromTheCurrentFolderAndAMissingOneIsBadUse)
{
  WriteNoise("in.wav", 1, 500);
  ASSERT_TRUE(std::filesystem::create_directory(Path("rel")));
  ASSERT_TRUE(std::filesystem::create_directory(Path("home")));
  // The command's own --data-home, from the test's folder, with HOME where the test sees it.
  const auto run = [&](const std::string& args)
  {
    // cd makes relative --data-home values resolve from the test folder. HOME points at an empty
    // folder and XDG_DATA_HOME is empty, so any use of the user's own data folder would show up in
    // home.
    const std::string command = "cd '" + mDir + "' && HOME='" + Path("home") + "' XDG_DATA_HOME= '" +
                                TALVO_EXECUTABLE + "' " + args + " 2>'" + Path("err.txt") + "'";
    const int raw = std::system(command.c_str());
    // -1 when the shell did not exit normally, for example when it was stopped by a signal.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  ASSERT_EQ(run("process in.wav out.wav --data-home rel"), 0) << FileText(Path("err.txt"));
  // The relative name rel is resolved against the current folder, mDir, and the run creates
  // TALVO/AU inside it.
  EXPECT_TRUE(std::filesystem::is_directory(Path("rel/TALVO/AU")));
  // ./rel/, with a leading dot and a trailing slash, names the same folder and is accepted.
  ASSERT_EQ(run("editor --png p.png --data-home ./rel/"), 0) << FileText(Path("err.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(Path("home"))) << "the user's own data folder is not touched";

  // A missing folder, a missing nested folder and a regular file are each refused by both commands
  // with status 2. The message quotes the given value, and nothing is created, not even the
  // missing folder.
  for (const std::string dir : {"missing", "missing/deeper", "in.wav"})
  {
    SCOPED_TRACE(dir);
    for (const std::string command : {"process in.wav out2.wav", "editor --png p2.png"})
    {
      SCOPED_TRACE(command);
      EXPECT_EQ(run(command + " --data-home " + dir), 2);
      EXPECT_NE(FileText(Path("err.txt")).find("--data-home '" + dir + "'"), std::string::npos)
          << FileText(Path("err.txt"));
      EXPECT_FALSE(std::filesystem::exists(Path("missing")));
      EXPECT_FALSE(Exists("out2.wav"));
      EXPECT_FALSE(Exists("p2.png"));
      EXPECT_TRUE(std::filesystem::is_empty(Path("home")));
    }
  }
}

TEST_F(TalvoCommand, ANameWithControlCharactersIsQuotedAndEveryMessageStaysOneLine)
{
  WriteNoise("in.wav", 2, 500);
  // The file name itself contains a newline; names with a tab, an escape and a carriage return
  // follow in the cases.
  WriteNoise("a\nb.wav", 2, 500);
  WriteNoise("sc\tx.wav", 2, 500, 48000.0, 3);
  const std::string in = "process '" + Path("in.wav") + "' ";
  struct Case
  {
    std::string args;
    int status;
    std::string mention;
  };
  // In each expected message the control character appears as a backslash escape (\n, \t, \r,
  // \x1b) inside quotes. Naming the same file as both input and output is refused with status 2.
  const Case kCases[] = {
      {"process '" + Path("no\nsuch.wav") + "' '" + Path("o.wav") + "'", 2,
       "'" + Path("no\\nsuch.wav") + "'"},
      {in + "'" + Path("o.wav") + "' --sidechain '" + Path("sc\tx.wav") + "'", 0,
       "the side chain '" + Path("sc\\tx.wav") + "' is not heard"},
      {in + "'" + Path("o\x1b[2Jut.wav") + "'", 0, "wrote '" + Path("o\\x1b[2Jut.wav") + "'"},
      {"process '" + Path("a\nb.wav") + "' '" + Path("a\nb.wav") + "'", 2,
       "name the same file ('" + Path("a\\nb.wav") + "', '" + Path("a\\nb.wav") + "')"},
      {"process '" + Path("a\nb.wav") + "' '" + Path("o.wav") + "' --state-in '" + Path("st\r.state") + "'",
       2, "'" + Path("st\\r.state") + "'"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const CommandResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    // Walks each newline-terminated line and checks that it starts with "talvo: ". An escaped
    // newline in a name therefore never begins a line of its own.
    for (size_t start = 0, end; (end = result.errors.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_EQ(result.errors.compare(start, 7, "talvo: "), 0) << "each line is a message of its own";
    // Neither a raw carriage return nor an escape byte ever reaches the standard error.
    EXPECT_EQ(result.errors.find('\r'), std::string::npos);
    EXPECT_EQ(result.errors.find('\x1b'), std::string::npos);
  }
}
