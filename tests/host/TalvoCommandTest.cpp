#include "tests/host/CommandFixture.h"
#include "tests/host/InProcessReference.h"

#include <cmath>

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
    WriteNoise("in.wav", c.channels, 6000);
    const CommandResult result =
        Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' " + c.options);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("x real time"), std::string::npos);

    setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    const int block = std::stoi(c.options.substr(c.options.rfind(' ') + 1));
    InProcessReference reference(48000.0, block, c.channels, 0, c.channels);
    const IAudioData expected = reference.Process(Read("in.wav"), nullptr, c.changes);

    const IAudioData out = Read("out.wav");
    ASSERT_EQ(out.NChannels(), c.channels);
    ASSERT_EQ(out.NFrames(), 6000);
    for (int ch = 0; ch < c.channels; ++ch)
      for (long i = 0; i < 6000; ++i)
        ASSERT_EQ(out.channels[ch][i], static_cast<double>(static_cast<float>(expected.channels[ch][i])))
            << ch << " " << i;
  }
}

TEST_F(TalvoCommand, SavedStateRestoresTheSameOutput)
{
  WriteNoise("in.wav", 2, 3000);
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("a.wav") +
                "' --set 'HMF Mute=On' --set 'Monitor Mode=Side/Diff' --state-out '" + Path("saved.state") +
                "'")
                .status,
            0);
  ASSERT_TRUE(Exists("saved.state"));
  ASSERT_EQ(
      Run("process '" + Path("in.wav") + "' '" + Path("b.wav") + "' --state-in '" + Path("saved.state") + "'")
          .status,
      0);
  const IAudioData a = Read("a.wav");
  const IAudioData b = Read("b.wav");
  ASSERT_EQ(a.channels, b.channels);
}

TEST_F(TalvoCommand, BadUseSaysWhatIsWrongExitsTwoAndWritesNothing)
{
  WriteNoise("in.wav", 2, 1000);
  WriteNoise("three.wav", 3, 1000);
  WriteNoise("empty.wav", 1, 0);
  WriteNoise("sc44.wav", 1, 1000, 44100.0);
  WriteNoise("short.wav", 1, 999);
  WriteNoise("slow.wav", 2, 1000, 500.0);
  WriteNoise("fast.wav", 1, 1000, 2000000.0);
  {
    std::ofstream junk(Path("junk.state"), std::ios::binary);
    junk << "RIFF but not a state";
  }
  struct Case
  {
    std::string args;
    std::string mention;
  };
  const std::string io = "process '" + Path("in.wav") + "' '" + Path("out.wav") + "' ";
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
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const CommandResult result = Run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.mention), std::string::npos) << result.errors;
    EXPECT_FALSE(Exists("out.wav"));
  }
}

TEST_F(TalvoCommand, FailedRunKeepsAnExistingOutput)
{
  WriteNoise("in.wav", 1, 100);
  {
    std::ofstream keep(Path("out.wav"), std::ios::binary);
    keep << "keep me";
  }
  EXPECT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --set 'Dim Val=3'").status, 2);
  std::ifstream in(Path("out.wav"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
}

TEST_F(TalvoCommand, ParamsListsEveryHostParameterWithItsTexts)
{
  const std::string list = Path("params.txt");
  ASSERT_EQ(std::system(("XDG_DATA_HOME='" + Path("data") + "' '" + std::string(TALVO_EXECUTABLE) +
                         "' params >'" + list + "'")
                            .c_str()),
            0);
  std::ifstream in(list);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_NE(lines[2].find("\"ByPass Off/On\""), std::string::npos);
  EXPECT_NE(lines[2].find("\"Off\", \"In\""), std::string::npos);
  EXPECT_NE(lines[4].find("10 to 22000"), std::string::npos);
  EXPECT_NE(lines[0].find("not automatable"), std::string::npos);
  EXPECT_NE(lines[33].find("\"Monitor side chain\""), std::string::npos);
}
