/*
 * Exercises the float WAV writer and the audio reader in a fresh temporary folder per test. A
 * written tone must read back at its rate and shape, with every sample rounded to float. The
 * written file must carry the mode a plain create gives under the current umask. A failed write
 * must leave an existing target untouched and remove its temporary, even when the failure happens
 * at the rename. Reading junk or a missing file must fail, and for junk the error must name the
 * path.
 */
#include "host/AudioFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using talvo_test::TempFolder;

// Returns the file's bytes unchanged, or an empty string if it cannot be opened.
std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 48 kHz sine of amplitude 0.5 in which channel c advances 0.01 × (c + 1) radians per frame, so
// the channels differ.
IAudioData Tone(int channels, long frames)
{
  IAudioData data;
  data.sampleRate = 48000.0;
  data.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
  for (int c = 0; c < channels; ++c)
    for (long i = 0; i < frames; ++i)
      data.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          0.5 * std::sin(0.01 * static_cast<double>(i * (c + 1)));
  return data;
}
} // namespace

TEST(AudioFile, FloatWavRoundTripKeepsEverySampleAtFloatPrecision)
{
  TempFolder dir("talvo-host");
  const IAudioData tone = Tone(2, 1000);
  std::string error;
  ASSERT_TRUE(WriteWavFloat(dir.Path() + "/out.wav", tone, error)) << error;

  IAudioData back;
  ASSERT_TRUE(ReadAudioFile(dir.Path() + "/out.wav", back, error)) << error;
  EXPECT_EQ(back.sampleRate, 48000.0);
  ASSERT_EQ(back.NChannels(), 2);
  ASSERT_EQ(back.NFrames(), 1000);
  for (int c = 0; c < 2; ++c)
    for (long i = 0; i < 1000; ++i)
      ASSERT_EQ(back.channels[c][i], static_cast<double>(static_cast<float>(tone.channels[c][i])));
}

TEST(AudioFile, WrittenFileHasTheModeOfAPlainCreate)
{
  TempFolder dir("talvo-host");
  std::string error;
  ASSERT_TRUE(WriteWavFloat(dir.Path() + "/out.wav", Tone(1, 10), error)) << error;
  struct stat st = {};
  ASSERT_EQ(stat((dir.Path() + "/out.wav").c_str(), &st), 0);
  // The only way to read the umask is to set it, so it is put straight back; with a mask of 022
  // the expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(AudioFile, FailedWriteKeepsTheExistingFileAndLeavesNoTemporary)
{
  TempFolder dir("talvo-host");
  const std::string out = dir.Path() + "/out.wav";
  {
    std::ofstream keep(out, std::ios::binary);
    keep << "precious";
  }
  IAudioData empty;
  std::string error;
  // Data with no channels must fail with a message and leave the old content as it was.
  EXPECT_FALSE(WriteWavFloat(out, empty, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Slurp(out), "precious");

  // Replacing a folder with a file fails at the rename: the temporary must go.
  ASSERT_EQ(mkdir((dir.Path() + "/sub").c_str(), 0777), 0);
  // A folder sits where the file should go, so the write can only fail when it replaces it.
  ASSERT_EQ(mkdir((dir.Path() + "/sub/out.wav").c_str(), 0777), 0);
  EXPECT_FALSE(WriteWavFloat(dir.Path() + "/sub/out.wav", Tone(1, 10), error));
  // `ls -A` lists hidden entries too, so the check passes only if the folder `out.wav` is the sole
  // entry left in `sub`.
  EXPECT_EQ(std::system(("test \"$(ls -A '" + dir.Path() + "/sub')\" = out.wav").c_str()), 0);
}

TEST(AudioFile, UnreadableInputIsAnErrorNamingTheFile)
{
  TempFolder dir("talvo-host");
  const std::string junk = dir.Path() + "/junk.wav";
  {
    std::ofstream out(junk, std::ios::binary);
    out << "not audio at all";
  }
  IAudioData data;
  std::string error;
  EXPECT_FALSE(ReadAudioFile(junk, data, error));
  EXPECT_NE(error.find(junk), std::string::npos);
  EXPECT_FALSE(ReadAudioFile(dir.Path() + "/missing.wav", data, error));
}
