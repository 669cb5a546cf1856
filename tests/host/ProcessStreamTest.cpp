// talvo process reads, processes and writes a piece at a time: a long file, from a regular file or
// through a pipe, comes out as the whole file run in one piece does, and the same bytes each time.

#include "host/CommandLine.h"
#include "host/OfflineHost.h"
#include "tests/host/CommandFixture.h"
#include "tests/host/InProcessReference.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef TALVO_BUNDLE
#error "the streaming tests need the path of the bundle"
#endif

namespace
{
// Many times the largest block, and a short piece at the end.
constexpr long kLongFrames = 20 * kMaxBlock + 1234;

// Reads the whole file as binary bytes, and gives an empty string if it cannot be opened.
std::string Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frame a change at this time lands on, as talvo counts it.
long FrameAt(double seconds)
{
  // Rounds up to a whole frame at 48 kHz. 0.1664 s × 48000 = 7987.2 gives frame 7988, and 0.1666 s
  // gives 7996.8, so frame 7997.
  return static_cast<long>(std::ceil(seconds * 48000.0));
}

// Reads four bytes at an offset in the host's byte order; at + 4 must lie within the string.
uint32_t Word32At(const std::string& bytes, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
} // namespace

TEST_F(TalvoCommand, ALongFileThroughAPipeOrFromAFileEqualsTheWholeFileRunInProcess)
{
  WriteNoise("in.wav", 2, kLongFrames);
  // The side chain runs longer than the input: what is beyond the input's end is not heard.
  WriteNoise("sc.wav", 2, kLongFrames + 777, 48000.0, 9);
  // A header that gives no length, as a writer into a pipe that does not know it writes one.
  std::string streamed = Bytes(Path("in.wav"));
  // The first "data" found; the four bytes after it, the chunk's size, are set to all ones to mean
  // a length that is not known.
  const size_t data = streamed.find("data");
  ASSERT_NE(data, std::string::npos);
  const uint32_t unknown = 0xffffffffu;
  std::memcpy(&streamed[data + 4], &unknown, 4);
  std::ofstream(Path("streamed.wav"), std::ios::binary) << streamed;

  const std::string out = " '" + Path("out.wav") + "'";
  const std::string sideChainOn = " --set 'Enable side chain=On' --set 'Monitor side chain=On'";
  struct Case
  {
    const char* what;
    std::string args;
    std::string pipeFrom;
    int block;
    bool sideChain;
    std::vector<InProcessReference::Change> changes;
  };
  // Each case must match an in-process run of the whole input with the same block size and the
  // same changes, turned into frame numbers.
  const Case kCases[] = {
      {"a regular file, the largest block",
       "process '" + Path("in.wav") + "'" + out + " --block 8192",
       "",
       8192,
       false,
       {}},
      {"a pipe, the largest block", "process -" + out + " --block 8192", Path("in.wav"), 8192, false, {}},
      // Pieces of 24 blocks of 333 frames: the first ends at frame 7992.
      {"a pipe, blocks that do not divide the pieces, changes on either side of a piece's end",
       "process -" + out +
           " --block 333 --automate '0.1664:HF Mute=On' --automate '0.1666:Monitor Mode=Mid/Sum'",
       Path("in.wav"),
       333,
       false,
       {{FrameAt(0.1664), kHFMute, 1.0}, {FrameAt(0.1666), kMonitorMode, kMonitorMidSum}}},
      {"/dev/stdin fed by a pipe, one-frame blocks",
       "process /dev/stdin" + out + " --block 1 --set 'LF Solo=On'",
       Path("in.wav"),
       1,
       false,
       {{0, kLFSolo, 1.0}}},
      {"a header through a pipe that gives no length",
       "process -" + out + " --block 512",
       Path("streamed.wav"),
       512,
       false,
       {}},
      {"the side chain through a pipe",
       "process '" + Path("in.wav") + "'" + out + " --block 1000 --sidechain -" + sideChainOn,
       Path("sc.wav"),
       1000,
       true,
       {{0, kEnableSideChain, 1.0}, {0, kMonitorSideChain, 1.0}}},
  };
  const IAudioData input = Read("in.wav");
  const IAudioData sideChain = Read("sc.wav");
  // Commands started by Run inherit this setting, so every case uses the test's data folder.
  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const CommandResult result = Run(c.args, c.pipeFrom);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors.find("warning"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find('\r'), std::string::npos) << "no progress line when not on a terminal";
    // The closing message gives the total frame count, kLongFrames, whether the input came from a
    // pipe or from a file.
    EXPECT_NE(result.errors.find(std::to_string(kLongFrames) + " frames"), std::string::npos)
        << result.errors;

    // The reference uses the case's block size, and takes side-chain channels only when the case
    // feeds a side chain.
    InProcessReference reference(48000.0, c.block, 2, c.sideChain ? 2 : 0, 2);
    const IAudioData expected = reference.Process(input, c.sideChain ? &sideChain : nullptr, c.changes);
    const IAudioData got = Read("out.wav");
    ASSERT_EQ(got.NChannels(), 2);
    ASSERT_EQ(got.NFrames(), kLongFrames);
    for (int ch = 0; ch < 2; ++ch)
      for (long i = 0; i < kLongFrames; ++i)
        ASSERT_EQ(got.channels[ch][i], static_cast<double>(static_cast<float>(expected.channels[ch][i])))
            << "channel " << ch << ", frame " << i;
    // Removed so that the next case cannot pass on a file left by this one.
    std::remove(Path("out.wav").c_str());
  }
}

TEST_F(TalvoCommand, ASideChainThatRunsOutBeforeThePipedInputIsBadUse)
{
  WriteNoise("in.wav", 1, 3 * kMaxBlock);
  WriteNoise("sc.wav", 1, 2 * kMaxBlock + 5, 48000.0, 4);
  struct Case
  {
    const char* what;
    std::string args;
    std::string pipeFrom;
  };
  const std::string sideChainOn = " --set 'Enable side chain=On'";
  const Case kCases[] = {
      {"the side chain through a pipe",
       "process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --sidechain -", Path("sc.wav")},
      {"the input through a pipe", "process - '" + Path("out.wav") + "' --sidechain '" + Path("sc.wav") + "'",
       Path("in.wav")},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.what);
    const CommandResult result = Run(c.args + sideChainOn, c.pipeFrom);
    EXPECT_EQ(result.status, 2);
    // kMaxBlock frames is 8192 here: 2 × 8192 + 5 = 16389 side-chain frames against 3 × 8192 =
    // 24576 input frames.
    EXPECT_NE(result.errors.find("is shorter than the input (16389 < 24576 frames)"), std::string::npos)
        << result.errors;
    // The refusal leaves no output file, even when the input came through a pipe.
    EXPECT_FALSE(Exists("out.wav"));
  }
}

TEST_F(TalvoCommand, TheOutputIsAPlainFloatWaveAndTheSameBytesEveryRun)
{
  WriteNoise("in.wav", 2, 5000);
  const std::string args = "process '" + Path("in.wav") + "' '" + Path("%s") +
                           "' --set 'LMF Solo=On' --state-out '" + Path("s.state") + "'";
  for (const char* name : {"a.wav", "b.wav"})
  {
    std::string command = args;
    // Puts the file name in place of the %s placeholder, so the two runs differ only in their
    // output file.
    command.replace(command.find("%s"), 2, name);
    ASSERT_EQ(Run(command).status, 0);
  }
  const std::string a = Bytes(Path("a.wav"));
  // Two runs with the same arguments must give byte-for-byte the same file.
  EXPECT_EQ(a, Bytes(Path("b.wav")));

  // RIFF, an 18-byte IEEE-float format chunk, the fact chunk, the samples; nothing else.
  ASSERT_EQ(a.size(), 58u + 5000u * 2u * 4u);
  EXPECT_EQ(a.substr(0, 4), "RIFF");
  // The RIFF size counts every byte after the 8 bytes of the RIFF id and its size word.
  EXPECT_EQ(Word32At(a, 4), a.size() - 8);
  EXPECT_EQ(a.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Word32At(a, 16), 18u);
  const unsigned char format[18] = {3, 0, 2, 0, 0x80, 0xbb, 0, 0, 0, 0xdc, 0x05, 0, 8, 0, 32, 0, 0, 0};
  EXPECT_EQ(a.substr(20, 18), std::string(reinterpret_cast<const char*>(format), 18));
  EXPECT_EQ(a.substr(38, 4), "fact");
  EXPECT_EQ(Word32At(a, 42), 4u);
  // The fact chunk holds the frame count, 5000.
  EXPECT_EQ(Word32At(a, 46), 5000u);
  EXPECT_EQ(a.substr(50, 4), "data");
  EXPECT_EQ(Word32At(a, 54), 5000u * 2u * 4u);
}

TEST(OfflineHostRun, PiecesGiveTheOutputsAndTicksOfOneRun)
{
  IHostSetup setup;
  setup.blockSize = 100;
  setup.sampleRate = 48000.0;
  setup.bundle = TALVO_BUNDLE;
  IAudioData in;
  in.sampleRate = 48000.0;
  in.channels.assign(2, std::vector<double>(2350));
  for (size_t i = 0; i < in.channels[0].size(); ++i)
  {
    in.channels[0][i] = 0.001 * static_cast<double>(i % 97) - 0.05;
    in.channels[1][i] = 0.002 * static_cast<double>(i % 89) - 0.08;
  }
  // The changes fall at frame 150, in the first piece, and at frame 1999, in the piece from 1400
  // to 2099.
  const std::vector<IScheduledChange> changes = {{150, kLFMute, 1.0}, {1999, kMonitorMode, kMonitorSideDiff}};

  IOfflineHost whole(setup);
  ASSERT_TRUE(whole.IsReady()) << whole.Error();
  const IAudioData expected = whole.Process(in, nullptr, changes);
  ASSERT_EQ(expected.NFrames(), 2350);

  IOfflineHost pieces(setup);
  ASSERT_TRUE(pieces.IsReady()) << pieces.Error();
  pieces.BeginRun(changes);
  IAudioData got;
  got.channels.resize(2);
  // Pieces of 700 frames start at 0, 700, 1400 and 2100. 700 is seven blocks of 100, so every
  // piece but the last, of 250 frames, ends on a block boundary.
  for (long start = 0; start < in.NFrames(); start += 700)
  {
    IAudioData piece, out;
    piece.sampleRate = in.sampleRate;
    for (const std::vector<double>& channel : in.channels)
      piece.channels.emplace_back(channel.begin() + start,
                                  channel.begin() + std::min<long>(start + 700, in.NFrames()));
    ASSERT_TRUE(pieces.ProcessNext(piece, nullptr, out)) << pieces.Error();
    ASSERT_EQ(out.NFrames(), piece.NFrames());
    for (size_t c = 0; c < 2; ++c)
      got.channels[c].insert(got.channels[c].end(), out.channels[c].begin(), out.channels[c].end());
  }
  EXPECT_EQ(got.channels, expected.channels);
  // Processing in pieces must also give the same tick count as one whole run.
  EXPECT_EQ(pieces.NTicks(), whole.NTicks());

  // After a piece that ends inside a block, the blocks would no longer fall where they do.
  IAudioData more, out;
  more.sampleRate = in.sampleRate;
  more.channels.assign(2, std::vector<double>(100));
  // The last piece ended 50 frames into a block, so a further piece is refused and an error is
  // set.
  EXPECT_FALSE(pieces.ProcessNext(more, nullptr, out));
  EXPECT_FALSE(pieces.Error().empty());
}
