/*
 * A gtest fixture that runs the talvo executable through the shell inside a fresh temporary folder
 * for each test, and writes and reads the WAV files those runs use. SetUp makes the data folder
 * that Run then passes with --data-home. Run returns the exit status and the whole of standard
 * error as a CommandResult. WriteNoise and Read go through the host's audio file functions, and
 * every name they take is made into a path in the test's folder by Path.
 */
#pragma once

#include "host/AudioFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#ifndef TALVO_EXECUTABLE
#error "the command tests need the path of the talvo executable"
#endif

// The outcome of one run. status is the exit code, or -1 when the shell did not exit normally, and
// errors holds all the text written to standard error.
struct CommandResult
{
  int status = -1;
  std::string errors;
};

class TalvoCommand : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The data folder's parent is one that exists, as --data-home takes it.
    mkdir(Path("data").c_str(), 0755);
  }

  // Every file a test names resolves inside its own temporary folder, so tests never share files.
  std::string Path(const std::string& file) const { return mDir + "/" + file; }

  // Runs talvo with the given arguments (already quoted as needed), with the data folder in the
  // test's temporary folder; with pipeFrom, that file comes through a pipe on standard input.
  CommandResult Run(const std::string& args, const std::string& pipeFrom = std::string()) const
  {
    const std::string errFile = Path("stderr.txt");
    // args go in unquoted, so callers wrap paths in single quotes themselves. With pipeFrom, cat
    // feeds standard input, so talvo reads a stream whose length it cannot learn in advance.
    // --data-home is appended after args, so it is always the last option.
    const std::string command = (pipeFrom.empty() ? std::string() : "cat '" + pipeFrom + "' | ") + "'" +
                                TALVO_EXECUTABLE + "' " + args + " --data-home '" + Path("data") + "' 2>'" +
                                errFile + "'";
    CommandResult result;
    const int raw = std::system(command.c_str());
    // A run ended by a signal gives -1, which no exit code from 0 to 255 can match.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // stderr.txt is truncated by each run's redirection, so errors holds only this run's text.
    std::ifstream in(errFile);
    result.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }

  void WriteNoise(const std::string& file, int channels, long frames, double rate = 48000.0,
                  unsigned seed = 1)
  {
    IAudioData data;
    data.sampleRate = rate;
    data.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
    // A fixed seed gives the same noise on every call, which lets two runs over the same input be
    // compared byte for byte.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    for (auto& channel : data.channels)
      for (double& s : channel)
        s = static_cast<double>(static_cast<float>(uniform(gen)));
    std::string error;
    // In a void helper, ASSERT returns only from WriteNoise: the calling test carries on, and the
    // failure is still recorded.
    ASSERT_TRUE(WriteWavFloat(Path(file), data, error)) << error;
  }

  IAudioData Read(const std::string& file)
  {
    IAudioData data;
    std::string error;
    // EXPECT rather than ASSERT, because this function returns a value; a failed read hands back
    // an empty IAudioData.
    EXPECT_TRUE(ReadAudioFile(Path(file), data, error)) << error;
    return data;
  }

  bool Exists(const std::string& file) const { return std::ifstream(Path(file)).good(); }

  // Declared before mDir: members are initialised in declaration order, so mDir reads the path of
  // a folder that already exists.
  talvo_test::TempFolder mTemp{"talvo-cmd"};
  const std::string mDir = mTemp.Path();
};
