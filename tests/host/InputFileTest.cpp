// What talvo process reads: every format libsndfile reads, through a pipe as from a file; lengths
// a writer into a pipe cannot know; damage, and files that simply end early; and what it says
// when it cannot read, in its own words.

#include "tests/host/CommandFixture.h"
#include "tests/support/FileText.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using talvo_test::FileText;
using talvo_test::WriteText;
// Writes v little-endian, as WAV headers store sizes; for example, 0x12345678 becomes bytes 78 56
// 34 12. The string must already reach at+4.
void Put32(std::string& bytes, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A file as libsndfile itself writes it in the given format: a tone on each channel.
bool WriteSoundFile(const std::string& path, int format, int channels, long frames, int rate = 48000)
{
  // sf_open in write mode takes the rate, channels and format from info; the rest stays zero.
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // Fails when this libsndfile cannot write the format. Callers either assert or, for MPEG, skip
  // the case.
  if (!file)
    return false;
  // Interleaved: frame i of channel c sits at i*channels + c.
  std::vector<double> samples(static_cast<size_t>(frames * channels));
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i * channels + c)] =
          0.4 * std::sin(0.01 * static_cast<double>(i) * (c + 1));
  // The file is closed even when the write fell short, and both must succeed.
  const bool written = sf_writef_double(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

// The frames libsndfile decodes from a file before it stops or fails: what talvo may process.
long DecodableFrames(const std::string& path)
{
  // Returns -1 when the file cannot be opened, so that case is told apart from a file with 0
  // frames.
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return -1;
  // One chunk of 4096 frames across all channels.
  std::vector<double> buffer(4096 * static_cast<size_t>(info.channels));
  long frames = 0;
  // Stops at the first read that returns no frames, whether at the end or at a decoding failure,
  // and keeps what came before it.
  for (sf_count_t n; (n = sf_readf_double(file, buffer.data(), 4096)) > 0;)
    frames += static_cast<long>(n);
  sf_close(file);
  return frames;
}
} // namespace

TEST_F(TalvoCommand, EveryFormatLibsndfileReadsGivesTheSameThroughAPipeAsFromAFile)
{
  // Seven seconds of 16-bit stereo: more than the bytes a pipe's start is kept for.
  struct Case
  {
    const char* name;
    int format;
    int channels;
    int rate;
  };
  const Case kCases[] = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000},
      {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000},
      {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000},
      {"a.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000},
      {"a.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000},
      {"a.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 2, 48000},
      {"a.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000},
      {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000},
      {"a.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 48000},
      {"a.wve", SF_FORMAT_WVE | SF_FORMAT_ALAW, 1, 8000},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    // For example, 7*48000 is 336000 frames, and the 8000 Hz A-law file has 56000.
    const long frames = 7L * c.rate;
    ASSERT_TRUE(WriteSoundFile(Path(c.name), c.format, c.channels, frames, c.rate)) << sf_strerror(nullptr);
    const CommandResult fromFile = Run("process '" + Path(c.name) + "' '" + Path("file.wav") + "'");
    ASSERT_EQ(fromFile.status, 0) << fromFile.errors;
    // The second argument of Run is fed to standard input, which "-" names.
    const CommandResult throughPipe = Run("process - '" + Path("pipe.wav") + "'", Path(c.name));
    ASSERT_EQ(throughPipe.status, 0) << throughPipe.errors;
    // A piped read must produce no warning, such as the one given for a file that ends early.
    EXPECT_EQ(throughPipe.errors.find("warning"), std::string::npos) << throughPipe.errors;
    EXPECT_NE(throughPipe.errors.find(std::to_string(frames) + " frames"), std::string::npos)
        << throughPipe.errors;
    // The output files are compared byte for byte, so reading through a pipe must decode the very
    // same samples.
    EXPECT_EQ(FileText(Path("pipe.wav")), FileText(Path("file.wav"))) << "bit for bit";
  }
}

TEST_F(TalvoCommand, ALengthAPipeWriterCannotKnowIsNoPromise)
{
  // sox writing WAV into a pipe: a data size of 0x7FFFF000 (mono 16-bit: 1073739776 frames).
  ASSERT_TRUE(WriteSoundFile(Path("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000));
  std::string sox = FileText(Path("mono.wav"));
  // The offset of the data chunk's id; its size field is the four bytes after it.
  const size_t data = sox.find("data");
  ASSERT_NE(data, std::string::npos);
  // The RIFF size at byte 4 is made consistent with the claim. The file size minus 8 is data + 8 +
  // size - 8, which is the offset of "data" plus the size.
  Put32(sox, 4, 0x7FFFF000u + static_cast<uint32_t>(data));
  // The chunk now claims 0x7FFFF000 bytes, while only one second of samples follows.
  Put32(sox, data + 4, 0x7FFFF000u);
  WriteText(Path("sox.wav"), sox);
  // FLAC whose stream gives no total (as a writer into a pipe leaves it): libsndfile knows no
  // length, as for Ogg through a pipe (the largest count there is).
  ASSERT_TRUE(WriteSoundFile(Path("a.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000));
  std::string flac = FileText(Path("a.flac"));
  // A 4-byte block header follows the marker, so the STREAMINFO body starts at byte 8.
  ASSERT_EQ(flac.substr(0, 4), "fLaC");
  // STREAMINFO: its 36-bit total of samples ends at byte 8 + 18.
  flac[8 + 13] = static_cast<char>(flac[8 + 13] & 0xF0);
  std::memset(&flac[8 + 14], 0, 4);
  WriteText(Path("untold.flac"), flac);
  ASSERT_TRUE(WriteSoundFile(Path("a.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000));

  // Expecting exactly 48000 frames, with no warning, shows that the length comes from what
  // decodes, not from a header's claim.
  for (const char* name : {"sox.wav", "untold.flac", "a.ogg"})
    for (const bool piped : {true, false})
    {
      SCOPED_TRACE(std::string(name) + (piped ? " through a pipe" : " from the file"));
      const CommandResult result = piped ? Run("process - '" + Path("out.wav") + "'", Path(name))
                                         : Run("process '" + Path(name) + "' '" + Path("out.wav") + "'");
      ASSERT_EQ(result.status, 0) << result.errors;
      EXPECT_EQ(result.errors.find("warning"), std::string::npos) << result.errors;
      EXPECT_EQ(Read("out.wav").NFrames(), 48000);
    }
}

TEST_F(TalvoCommand, DamagedInputFailsWithWhereAndWritesNothing)
{
  // Six seconds, 2000 random bytes written into a quarter of the way in; a FLAC frame with one
  // byte turned over; the same in an Ogg Vorbis and an MPEG file, and a damaged side chain.
  const long frames = 6 * 48000;
  // The fixed seed makes the damage the same on every run.
  std::mt19937 random(7);
  const auto damage = [&](const std::string& from, const std::string& to, double where, size_t bytes)
  {
    std::string text = FileText(Path(from));
    // For example, 0.25 of a 100000-byte file is byte 25000; the damaged bytes must fit before the
    // end.
    const size_t at = static_cast<size_t>(where * static_cast<double>(text.size()));
    for (size_t i = 0; i < bytes; ++i)
      text[at + i] = static_cast<char>(random() & 0xFF);
    WriteText(Path(to), text);
  };
  ASSERT_TRUE(WriteSoundFile(Path("six.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, frames));
  ASSERT_TRUE(WriteSoundFile(Path("six.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, frames));
  // This libsndfile may not write MPEG; the mp3 case is then left out.
  const bool mpeg = WriteSoundFile(Path("six.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, frames);
  damage("six.flac", "random.flac", 0.25, 2000);
  std::string flipped = FileText(Path("six.flac"));
  // Inverts every bit of the middle byte.
  flipped[flipped.size() / 2] = static_cast<char>(~flipped[flipped.size() / 2]);
  WriteText(Path("flipped.flac"), flipped);
  damage("six.ogg", "random.ogg", 0.25, 2000);
  if (mpeg)
    damage("six.mp3", "random.mp3", 0.25, 2000);
  // A valid main input, so that only the side chain is damaged in the last case.
  WriteNoise("in.wav", 2, frames);

  struct Case
  {
    std::string what;
    std::string args;
    std::string pipeFrom;
    std::string mention;
  };
  std::vector<Case> cases;
  for (const char* name : {"random.flac", "flipped.flac", "random.ogg", "random.mp3"})
  {
    if (!mpeg && std::string(name) == "random.mp3")
      continue;
    cases.push_back({name, "process '" + Path(name) + "' '" + Path("out.wav") + "'", "",
                     "'" + Path(name) + "': damaged at frame "});
    // Only the FLAC files are also read through a pipe, where the name reported is "-".
    if (std::string(name).find("flac") != std::string::npos)
      cases.push_back({std::string(name) + " through a pipe", "process - '" + Path("out.wav") + "'",
                       Path(name), "'-': damaged at frame "});
  }
  cases.push_back({"a side chain",
                   "process '" + Path("in.wav") + "' '" + Path("out.wav") +
                       "' --set 'Enable side chain=On' --sidechain '" + Path("random.flac") + "'",
                   "", "side chain '" + Path("random.flac") + "': damaged at frame "});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Known contents that must survive byte for byte: a failed run may not write over an existing
    // output.
    WriteText(Path("out.wav"), "keep me");
    const CommandResult result = Run(c.args, c.pipeFrom);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("wrote"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("Error"), std::string::npos) << "libsndfile's own words: " << result.errors;
    EXPECT_EQ(FileText(Path("out.wav")), "keep me");
    // ls -A lists hidden names too, and grep -q exits 0 on a match, so any name starting with
    // ".talvo-" fails the check.
    EXPECT_EQ(std::system(("ls -A '" + mDir + "' | grep -q '^\\.talvo-'").c_str()) == 0, false)
        << "no temporary file left";
  }
}

TEST_F(TalvoCommand, AFlacFileThatEndsEarlyIsProcessedWithTheWarningThatGivesBothCounts)
{
  ASSERT_TRUE(WriteSoundFile(Path("six.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 6 * 48000));
  const std::string whole = FileText(Path("six.flac"));
  // Keeps the first tenth of the bytes, with the header intact, so the header still claims 6*48000
  // = 288000 frames.
  WriteText(Path("cut.flac"), whole.substr(0, whole.size() / 10));
  // The expected count is whatever libsndfile decodes, so the test does not depend on where in a
  // frame the cut falls.
  const long held = DecodableFrames(Path("cut.flac"));
  ASSERT_GT(held, 0);
  ASSERT_LT(held, 6 * 48000);
  for (const bool piped : {false, true})
  {
    SCOPED_TRACE(piped ? "through a pipe" : "from the file");
    const CommandResult result = piped ? Run("process - '" + Path("out.wav") + "'", Path("cut.flac"))
                                       : Run("process '" + Path("cut.flac") + "' '" + Path("out.wav") + "'");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("warning: '" + (piped ? std::string("-") : Path("cut.flac")) + "' holds " +
                                 std::to_string(held) +
                                 " of the 288000 frames its header gives (cut short?)"),
              std::string::npos)
        << result.errors;
    // The output holds exactly the frames that decoded, no more and no fewer.
    EXPECT_EQ(Read("out.wav").NFrames(), held);
  }
}

TEST_F(TalvoCommand, WhatLibsndfileCannotReadIsSaidInTalvosWords)
{
  WriteNoise("good.wav", 2, 1000);
  const std::string good = FileText(Path("good.wav"));
  std::string rate0 = good, channels0 = good;
  // In the canonical WAV layout, the sample rate is the 32-bit field at byte 24 and the channel
  // count the 16-bit field at bytes 22-23; zeroing them gives the two header faults.
  Put32(rate0, 24, 0);
  channels0[22] = channels0[23] = 0;
  WriteText(Path("rate0.wav"), rate0);
  WriteText(Path("channels0.wav"), channels0);
  WriteText(Path("junk.wav"), "not audio at all, though it says .wav");
  ASSERT_TRUE(WriteSoundFile(Path("a.htk"), SF_FORMAT_HTK | SF_FORMAT_PCM_16, 1, 8000, 8000));
  struct Case
  {
    const char* file;
    bool piped;
    std::string says;
  };
  const Case kCases[] = {
      {"rate0.wav", false, "talvo: '" + Path("rate0.wav") + "': sample rate 0 in its header\n"},
      {"rate0.wav", true, "talvo: '-': sample rate 0 in its header\n"},
      {"channels0.wav", false, "talvo: '" + Path("channels0.wav") + "': no channels in its header\n"},
      {"junk.wav", false,
       "talvo: cannot read audio file '" + Path("junk.wav") + "': not in an audio format talvo reads\n"},
      // A format libsndfile knows only from a file's length: said, and a file asked for.
      {"a.htk", true,
       "talvo: cannot read audio file '-': not an audio format libsndfile knows through a pipe "
       "(some it knows only from a file: name the file instead)\n"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(std::string(c.file) + (c.piped ? " through a pipe" : ""));
    const CommandResult result = c.piped ? Run("process - '" + Path("out.wav") + "'", Path(c.file))
                                         : Run("process '" + Path(c.file) + "' '" + Path("out.wav") + "'");
    // Status 2 here: an input that cannot be read at all is bad use, unlike damage midway, which
    // gives 1.
    EXPECT_EQ(result.status, 2);
    // The whole of standard error is compared, so nothing else may be printed.
    EXPECT_EQ(result.errors, c.says);
    EXPECT_FALSE(Exists("out.wav"));
  }
  // The same HTK file works when named, so the refusal depends only on the pipe.
  ASSERT_EQ(Run("process '" + Path("a.htk") + "' '" + Path("out.wav") + "'").status, 0)
      << "read from the file";
}

TEST_F(TalvoCommand, AStandardInputThatIsATerminalIsBadUseInTalvosWords)
{
  for (const char* name : {"-", "/dev/stdin"})
  {
    SCOPED_TRACE(name);
    int terminal = -1;
    // forkpty gives the child a new pseudo-terminal as its standard streams; terminal is the
    // parent's end of it.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0) << "no pseudo-terminal";
    if (child == 0)
    {
      // Standard input (and output) the terminal, standard error a file.
      const int errors = open(Path("errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Standard error goes to a file so the message can be read back exactly, while standard
      // input stays the terminal that /dev/stdin also names.
      dup2(errors, 2);
      execl(TALVO_EXECUTABLE, TALVO_EXECUTABLE, "process", name, Path("out.wav").c_str(), "--data-home",
            Path("data").c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. 127 then fails the status check, and _exit skips the exit
      // handlers the child inherited.
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The parent's end is closed only after the child has exited.
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(FileText(Path("errors.txt")), "talvo: standard input is a terminal: pipe a file into it\n");
    EXPECT_FALSE(Exists("out.wav"));
  }
}
