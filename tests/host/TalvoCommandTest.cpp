#include "host/OfflineHost.h"
#include "tests/host/CommandFixture.h"

#include <cmath>

TEST_F(TalvoCommand, ProcessedFileEqualsThePluginClassOutput)
{
  WriteNoise("in.wav", 2, 6000);
  const CommandResult result =
    Run("process '" + Path("in.wav") + "' '" + Path("out.wav") + "' --set 'Processing Mode=Mid/Sum' --set 'LF Solo=On' --block 256");
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("x real time"), std::string::npos);

  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  IHostSetup setup;
  setup.sampleRate = 48000.0;
  setup.blockSize = 256;
  IOfflineHost host(setup);
  host.SetParameter(kProcessingMode, kProcessingMidSum);
  host.SetParameter(kLFSolo, 1.0);
  const IAudioData expected = host.Process(Read("in.wav"), nullptr, {});

  const IAudioData out = Read("out.wav");
  ASSERT_EQ(out.NChannels(), 2);
  ASSERT_EQ(out.NFrames(), 6000);
  for (int c = 0; c < 2; ++c)
    for (long i = 0; i < 6000; ++i)
      ASSERT_EQ(out.channels[c][i], static_cast<double>(static_cast<float>(expected.channels[c][i]))) << c << " " << i;
}

TEST_F(TalvoCommand, SavedStateRestoresTheSameOutput)
{
  WriteNoise("in.wav", 2, 3000);
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("a.wav") + "' --set 'HMF Mute=On' --set 'Monitor Mode=Side/Diff' --state-out '" +
                Path("saved.state") + "'").status,
            0);
  ASSERT_TRUE(Exists("saved.state"));
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("b.wav") + "' --state-in '" + Path("saved.state") + "'").status, 0);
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
  ASSERT_EQ(std::system(("'" + std::string(TALVO_EXECUTABLE) + "' params >'" + list + "'").c_str()), 0);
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
