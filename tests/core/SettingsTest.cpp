// Data folders and the settings file "plugin.ini".

#include "core/IMPlugPaths.h"
#include "tests/support/ScopedProcessState.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

using talvo_test::ScopedDataHome;

namespace
{
using talvo_test::ScopedUmask;

// Gives false when stat fails or the path is not a folder. The mask 07777 keeps the permission
// bits together with the setuid, setgid and sticky bits.
bool FolderMode(const std::string& path, mode_t& mode)
{
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  mode = info.st_mode & 07777;
  return true;
}

// The umask can only be read by setting it, so the call sets 0 and at once puts the old mask back.
mode_t CurrentUmask()
{
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}
} // namespace

// The key must match from the first character, case and all, and be followed directly by '='. The
// value is then read as a decimal integer: leading blanks and a sign are allowed, trailing text is
// ignored, and it is clamped to the int range. For example, "0x10" gives 0, "007" gives 7, and
// twenty nines give INT_MAX.
TEST(SettingsLine, MatchesKeyEqualsAndAnIntegerFromTheFirstCharacter)
{
  struct Case
  {
    const char* piece;
    bool matches;
    int value; // when it matches
  };
  const Case kCases[] = {
      {"HasUI=0\n", true, 0},
      {"HasUI=1", true, 1},
      {"HasUI=-3abc\n", true, -3},
      {"HasUI=+12\n", true, 12},
      {"HasUI=  7\n", true, 7},
      {"HasUI=\t-7 trailing words\n", true, -7},
      {"HasUI=0\r\n", true, 0},
      {"HasUI=0x10\n", true, 0},
      {"HasUI=007\n", true, 7},
      {"HasUI=99999999999999999999\n", true, INT_MAX},
      {"HasUI=-99999999999999999999\n", true, INT_MIN},
      {"HasUI=2147483647\n", true, INT_MAX},
      {"HasUI=-2147483648\n", true, INT_MIN},
      {"HasUI=\n", false, 0},
      {"HasUI=", false, 0},
      {"HasUI=abc\n", false, 0},
      {"HasUI=- 3\n", false, 0},
      {"HasUI=+\n", false, 0},
      {"HasUI = 0\n", false, 0},
      {"HasUI =0\n", false, 0},
      {"hasui=0\n", false, 0},
      {" HasUI=0\n", false, 0},
      {"HasUIX=0\n", false, 0},
      {"HasU=0\n", false, 0},
      {"[GUI]\n", false, 0},
      {"; HasUI=0\n", false, 0},
      {"", false, 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.piece);
    // 12345 is a sentinel: it must survive every line that does not match.
    int value = 12345;
    EXPECT_EQ(IMPlugPaths::ReadIniLine(c.piece, "HasUI", value), c.matches);
    EXPECT_EQ(value, c.matches ? c.value : 12345);
  }
}

TEST(SettingsLine, KeysAreTakenLiterallyNotAsPatterns)
{
  int value = 1;
  EXPECT_TRUE(IMPlugPaths::ReadIniLine("A%dB=5\n", "A%dB", value));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(IMPlugPaths::ReadIniLine("A7B=6\n", "A%dB", value));
  EXPECT_FALSE(IMPlugPaths::ReadIniLine("A B=6\n", "A  B", value)) << "white space in a key is exact";
  // An empty key matches any line that starts with '='.
  EXPECT_TRUE(IMPlugPaths::ReadIniLine("=4\n", "", value));
  EXPECT_EQ(value, 4);
}

class SettingsFile : public ::testing::Test
{
protected:
  // The folders must exist before Read can write plugin.ini inside the data folder.
  void SetUp() override
  {
    mPaths.CreateDataFolders();
    ASSERT_EQ(std::string(mPaths.mDataFolder.Get()), mHome.DataFolder());
  }
  int Read(const std::string& text, int defaultValue = 1)
  {
    mHome.WriteFile("TALVO/plugin.ini", text);
    return mPaths.GetIniInt("HasUI", defaultValue);
  }

  ScopedDataHome mHome;
  IMPlugPaths mPaths;
};

// Every line is scanned and the last one holding a value wins, while a line with nothing after '='
// changes nothing. Headers and comments do not matter. The file is read in pieces of 2047
// characters. With 2047 'x' characters, the key starts a fresh piece and still matches. With 2046,
// the first piece ends after its 'H', so the key is split and the default 1 is returned.
TEST_F(SettingsFile, FileRulesGiveTheKeysValueOrTheDefault)
{
  struct Case
  {
    const char* name;
    std::string text;
    int expected;
  };
  const Case kCases[] = {
      {"one line", "HasUI=0\n", 0},
      {"no line end", "HasUI=0", 0},
      {"last line wins", "HasUI=0\nHasUI=1\n", 1},
      {"last matching line wins", "HasUI=5\nOther=3\nHasUI=\n", 5},
      {"spaces around =", "HasUI = 0\n", 1},
      {"lower case", "hasui=0\n", 1},
      {"leading space", " HasUI=0\n", 1},
      {"longer key", "HasUIX=0\n", 1},
      {"sign and rest", "HasUI=-3abc\n", -3},
      {"spaces after =", "HasUI=  7\n", 7},
      {"nothing after =", "HasUI=\n", 1},
      {"nothing after = keeps the line before", "HasUI=4\nHasUI=\n", 4},
      {"carriage return line ends", "HasUI=0\r\n", 0},
      {"under its header", "[GUI]\nHasUI=0\n", 0},
      {"under another header", "[Audio]\nHasUI=0\n", 0},
      {"comments and other keys", "; settings\n# HasUI=0\nKeyboard=1\n", 1},
      {"empty file", "", 1},
      {"a line of 2047 characters then the key", std::string(2046, 'x') + "\nHasUI=0\n", 0},
      {"the key past 2047 characters counts as a line of its own", std::string(2047, 'x') + "HasUI=0\n", 0},
      {"the key at 2046 characters is cut apart", std::string(2046, 'x') + "HasUI=0\n", 1},
      {"a NUL ends the piece", std::string("HasUI=0\0", 8) + "\n", 0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.text), c.expected);
  }
}

// noFolders never called CreateDataFolders, so it has no settings file to read.
TEST_F(SettingsFile, MissingFileOrFolderGivesTheDefault)
{
  EXPECT_EQ(mPaths.GetIniInt("HasUI", 1), 1);
  EXPECT_EQ(mPaths.GetIniInt("HasUI", -8), -8);
  IMPlugPaths noFolders;
  EXPECT_EQ(noFolders.GetIniInt("HasUI", 3), 3);
}

// With umask 022, both folders come out 0755.
TEST(DataFolders, MadeWithTheUmasksFilterAndNeverWorldWritable)
{
  ScopedDataHome home;
  ScopedUmask mask(022);
  IMPlugPaths paths;
  paths.CreateDataFolders();
  EXPECT_EQ(std::string(paths.mDataFolder.Get()), home.Path() + "/TALVO");
  EXPECT_EQ(std::string(paths.mAUFolder.Get()), home.Path() + "/TALVO/AU");
  for (const std::string& folder : {home.DataFolder(), home.AUFolder()})
  {
    SCOPED_TRACE(folder);
    mode_t mode = 0;
    ASSERT_TRUE(FolderMode(folder, mode));
    EXPECT_EQ(mode, 0755u);
  }
  // Creating the folders leaves the process umask as it was.
  EXPECT_EQ(CurrentUmask(), 022u) << "the mask is never changed";
}

// With umask 077, the AU folder comes out 0700.
TEST(DataFolders, ATighterUmaskGivesTighterFolders)
{
  ScopedDataHome home;
  ScopedUmask mask(077);
  IMPlugPaths paths;
  paths.CreateDataFolders();
  mode_t mode = 0;
  ASSERT_TRUE(FolderMode(home.AUFolder(), mode));
  EXPECT_EQ(mode, 0700u);
}

// Folders that already exist keep their 0750 and 0700 modes, and the files inside them are neither
// rewritten nor removed.
TEST(DataFolders, ExistingFoldersAndTheirContentsAreLeftAlone)
{
  ScopedDataHome home;
  home.WriteFile("TALVO/AU/default.qps", "kept");
  home.WriteFile("TALVO/plugin.ini", "HasUI=0\n");
  ASSERT_EQ(chmod(home.DataFolder().c_str(), 0750), 0);
  ASSERT_EQ(chmod(home.AUFolder().c_str(), 0700), 0);
  IMPlugPaths paths;
  paths.CreateDataFolders();
  mode_t mode = 0;
  ASSERT_TRUE(FolderMode(home.DataFolder(), mode));
  EXPECT_EQ(mode, 0750u);
  ASSERT_TRUE(FolderMode(home.AUFolder(), mode));
  EXPECT_EQ(mode, 0700u);
  EXPECT_EQ(paths.GetIniInt("HasUI", 1), 0);
  FILE* file = std::fopen((home.AUFolder() + "/default.qps").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The buffer is zeroed so that the 4 bytes read form a terminated string for EXPECT_STREQ.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(text, "kept");
}

// The AU folder's path is still set even though the folder cannot be made, and reading the
// settings falls back to the default 1.
TEST(DataFolders, AMissingParentIsNotMadeAndNothingFails)
{
  ScopedDataHome home;
  // The data folder's place is taken by a file: neither folder can be made.
  home.WriteFile("TALVO", "not a folder");
  IMPlugPaths paths;
  paths.CreateDataFolders();
  EXPECT_EQ(std::string(paths.mAUFolder.Get()), home.Path() + "/TALVO/AU");
  mode_t mode = 0;
  EXPECT_FALSE(FolderMode(home.AUFolder(), mode));
  EXPECT_EQ(paths.GetIniInt("HasUI", 1), 1);
}
