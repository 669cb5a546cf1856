/*
 * Checks the about text and the update check on the plug-in's editor class. MakeAboutText builds a
 * 17-line text from the host, sample rate, block size, latency and connected channels as they
 * stand when it is called. ShowAbout puts that text in a box captioned "About", and CheckForUpdate
 * fills the format's two %s with the product name and the version, then opens the result. Both
 * record into mBoxes and mOpened only with an editor open through EditorRig; a bare EditorTALVO
 * records nothing. Lines splits a text so each field can be checked by its index.
 */
#include "tests/support/EditorRig.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace iplug;

// The about text and the update check of IMPlugPaths, on the plug-in's own editor.

namespace
{
// getline yields no empty entry after a final newline, so a 17-line text ending in "\n" gives 17
// entries; blank separator lines inside the text still count.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The connections of a render: the first nIn channels of the input list (or the given ones) and
// nOut outputs.
void Connect(TALVO& plug, std::initializer_list<int> inputs, int nOut)
{
  // Every input and output is disconnected first, so connections left by an earlier call are not
  // counted.
  plug.SetChannelConnections(kInput, 0, plug.MaxNChannels(kInput), false);
  plug.SetChannelConnections(kOutput, 0, plug.MaxNChannels(kOutput), false);
  // Inputs are connected one at a time, so a set with gaps such as {0, 2} is possible.
  for (int c : inputs)
    plug.SetChannelConnections(kInput, c, 1, true);
  // Outputs are always connected as one run starting at channel 0.
  plug.SetChannelConnections(kOutput, 0, nOut, true);
}
} // namespace

TEST(AboutBox, TheTextByteForByteForAStereoInstanceInReaper)
{
  EditorTALVO plug;
  // The host is passed as "REAPER" but shown as "Reaper", because the displayed name comes from
  // the host id's lookup and not from this string.
  plug.SetHost("REAPER", 0);
  plug.SetSampleRate(48000.0);
  plug.SetBlockSize(512);
  Connect(plug, {0, 1}, 2);
  const std::string expected = "Manufacturer: Quillmarsh\n"
                               "Plugin name: TALVO\n"
                               "Version: 2.7.7\n"
                               "Build date: Jan  5 2024\n"
                               "Build time: 09:03:07\n"
                               "\n"
                               "Format: AU x64 (INTEL, CAIRO, X11)\n"
                               "Host: Reaper\n"
                               "Channels: 2-2 (4-2)\n"
                               "Plugin delay: 0 smp (0.0 ms)\n"
                               "Sample Rate: 48000.00 Hz\n"
                               "Block Size: 512 smp\n"
                               "\n"
                               "Trademarks:\n"
                               "VST/VST3: Steinberg Media Technologies GmbH\n"
                               "AAX: Avid Technology Inc.\n"
                               "AU: Apple Inc.\n";
#if defined(__x86_64__)
  // The Format line names the build's architecture, so the byte-for-byte check runs only on
  // x86_64; other builds check only the line count.
  EXPECT_EQ(plug.MakeAboutText("Jan  5 2024", "09:03:07"), expected);
#else
  (void)expected;
#endif
  EXPECT_EQ(Lines(plug.MakeAboutText("Jan  5 2024", "09:03:07")).size(), 17u);
}

TEST(AboutBox, TheNumbersAreTakenWhenTheTextIsBuilt)
{
  EditorTALVO plug;
  plug.SetHost("Reaper", 0);
  plug.SetSampleRate(44100.0);
  plug.SetBlockSize(64);
  // The qualified call reaches the processor's SetLatency directly. 441 samples at 44100 Hz is
  // 0.01 s, which gives the "10.0 ms" expected below.
  plug.iplug::IPlugProcessor::SetLatency(441);
  Connect(plug, {0}, 1);
  const std::vector<std::string> lines = Lines(plug.MakeAboutText("Jan  5 2024", "09:03:07"));
  ASSERT_EQ(lines.size(), 17u);
  // One input and one output give "1-1"; the bracketed "4-2" is unchanged from the stereo case, so
  // it does not follow the connections.
  EXPECT_EQ(lines[8], "Channels: 1-1 (4-2)");
  EXPECT_EQ(lines[9], "Plugin delay: 441 smp (10.0 ms)");
  EXPECT_EQ(lines[10], "Sample Rate: 44100.00 Hz");
  EXPECT_EQ(lines[11], "Block Size: 64 smp");
}

TEST(AboutBox, AMonoInstanceWithAMonoSideChainCountsTheSideChainAsAnInput)
{
  EditorTALVO plug;
  // "1.1-1": main input channel 0, the side chain where the kit's input list puts its bus.
  Connect(plug, {0, 2}, 1);
  // Inputs 0 and 2 count as two connected inputs even though they are not adjacent.
  EXPECT_EQ(Lines(plug.MakeAboutText("Jan  5 2024", "09:03:07"))[8], "Channels: 2-1 (4-2)");
}

TEST(AboutBox, HostDisplayNames)
{
  struct Case
  {
    int host;
    const char* name;
  };
  // Ids below 1 and past 60 (0, -1, 61, 1000) probe both ends of the named range.
  const Case cases[] = {{-1, "Unknown"},           {0, "Unknown"},  {1, "Reaper"},
                        {2, "Protools"},           {35, "WWW"},     {44, "Blue Cat's Vst Host"},
                        {60, "Izotope VST3 Host"}, {61, "Unknown"}, {1000, "Unknown"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.host);
    EXPECT_STREQ(TALVO::HostDisplayName(c.host), c.name);
  }
  // Through the text: not identified yet, and a name the lookup does not know.
  EditorTALVO plug;
  EXPECT_EQ(Lines(plug.MakeAboutText("", ""))[7], "Host: Unknown");
  plug.SetHost("A Host Nobody Knows", 0);
  ASSERT_EQ(plug.GetHost(), kHostUnknown);
  EXPECT_EQ(Lines(plug.MakeAboutText("", ""))[7], "Host: Unknown");
}

TEST(AboutBox, ShowAboutShowsTheTextOfThisBuildInAnAboutBox)
{
  EditorRig rig;
  rig.plug.SetHost("Reaper", 0);
  rig.plug.ShowAbout();
  ASSERT_EQ(rig.plug.mBoxes.size(), 1u);
  EXPECT_EQ(rig.plug.mBoxes[0].caption, "About");
  const std::vector<std::string> shown = Lines(rig.plug.mBoxes[0].text);
  const std::vector<std::string> fixed = Lines(rig.plug.MakeAboutText("Jan  5 2024", "09:03:07"));
  ASSERT_EQ(shown.size(), 17u);
  EXPECT_EQ(rig.plug.mBoxes[0].text.back(), '\n');
  for (size_t i = 0; i < shown.size(); ++i)
  {
    if (i == 3 || i == 4)
      continue;
    EXPECT_EQ(shown[i], fixed[i]) << i;
  }
  // The compiler's date and time forms.
  EXPECT_TRUE(
      std::regex_match(shown[3], std::regex("Build date: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                            "[ 123][0-9] [0-9]{4}")))
      << shown[3];
  // Matches the compiler's hh:mm:ss time form.
  EXPECT_TRUE(std::regex_match(shown[4], std::regex("Build time: [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << shown[4];
}

TEST(AboutBox, NothingIsShownWithoutAnEditor)
{
  EditorTALVO plug;
  plug.ShowAbout();
  plug.CheckForUpdate("TALVO", "2.7.7", kVersionCheckAddressFormat);
  // Without an editor neither call records a box or an opened address.
  EXPECT_TRUE(plug.mBoxes.empty());
  EXPECT_TRUE(plug.mOpened.empty());
}

TEST(UpdateCheck, TheProductNameLosesAFinalNogpu)
{
  struct Case
  {
    const char* name;
    const char* address;
  };
  // Only one trailing "nogpu" is removed: "nogpunogpu" keeps one, a name that is just "nogpu"
  // becomes empty, and "nogpuX" and "gpu" are unchanged.
  const Case cases[] = {
      {"TALVO", "https://x.example/check?p=TALVO&v=2.7.7"},
      {"abcnogpu", "https://x.example/check?p=abc&v=2.7.7"},
      {"nogpu", "https://x.example/check?p=&v=2.7.7"},
      {"", "https://x.example/check?p=&v=2.7.7"},
      {"abc", "https://x.example/check?p=abc&v=2.7.7"},
      {"gpu", "https://x.example/check?p=gpu&v=2.7.7"},
      {"nogpuX", "https://x.example/check?p=nogpuX&v=2.7.7"},
      {"nogpunogpu", "https://x.example/check?p=nogpu&v=2.7.7"},
  };
  EditorRig rig;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Clearing between cases leaves only this case's address in mOpened.
    rig.Clear();
    rig.plug.CheckForUpdate(c.name, "2.7.7", "https://x.example/check?p=%s&v=%s");
    EXPECT_EQ(rig.plug.mOpened, (std::vector<std::string>{c.address}));
  }
}

TEST(UpdateCheck, TheAddressOnTheMakersServerAndTheMouseReleased)
{
  EditorRig rig;
  ASSERT_NE(rig.menu, nullptr) << "the layout attached no plug-in menu button";
  // The menu button holds the mouse between its down and up.
  rig.ui->OnMouseDown(rig.menu->GetRECT().MW(), rig.menu->GetRECT().MH(), iplug::IMouseMod(true, false));
  // The mouse-down leaves the menu button holding the capture, which CheckForUpdate must release.
  ASSERT_EQ(rig.ui->GetCapturedControl(), rig.menu);
  rig.plug.CheckForUpdate("TALVO", "2.7.7", kVersionCheckAddressFormat);
  EXPECT_EQ(rig.plug.mOpened,
            (std::vector<std::string>{
                "https://quillmarsh.example/productversioncheck?product=TALVO&version=2.7.7"}));
  EXPECT_EQ(rig.ui->GetCapturedControl(), nullptr);
}

TEST(UpdateCheck, ALongNameIsCutToTheBufferAndTheAddressToItsLimit)
{
  EditorRig rig;
  const std::string longName(300, 'a');
  rig.plug.CheckForUpdate(longName.c_str(), "1", "%s|%s");
  ASSERT_EQ(rig.plug.mOpened.size(), 1u);
  // The 300-character name is cut to 255 before it is formatted.
  EXPECT_EQ(rig.plug.mOpened[0], std::string(255, 'a') + "|1");

  rig.Clear();
  const std::string longFormat = std::string(2000, 'f') + "%s%s";
  rig.plug.CheckForUpdate("TALVO", "2.7.7", longFormat.c_str());
  ASSERT_EQ(rig.plug.mOpened.size(), 1u);
  // The 2000 literal characters fill the 1023-character limit before either %s is reached, so
  // neither value appears.
  EXPECT_EQ(rig.plug.mOpened[0], std::string(1023, 'f'));
}

TEST(UpdateCheck, OnlyTheTwoValuesAreFilledIn)
{
  EditorRig rig;
  // Directives other than %s read nothing; "%%" is a percent sign; a third %s has no value.
  rig.plug.CheckForUpdate("TALVO", "2.7.7", "a=%s&b=%s&c=%s&d=%d%n&e=100%%");
  ASSERT_EQ(rig.plug.mOpened.size(), 1u);
  // "%d%n" is copied literally, "%%" becomes one "%", and the third %s is left empty.
  EXPECT_EQ(rig.plug.mOpened[0], "a=TALVO&b=2.7.7&c=&d=%d%n&e=100%");
}
