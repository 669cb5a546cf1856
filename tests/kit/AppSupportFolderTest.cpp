/*
 * Checks how AppSupportPath chooses and prepares the per-user data folder from XDG_DATA_HOME and
 * HOME, and the system folder from XDG_DATA_DIRS. Each variable is set through ScopedEnv, and
 * every user folder lies under a temporary root. IsFolder then reads the result back from the file
 * system, including its permission bits.
 */
#include "kit/IPlugPaths.h"
#include "tests/support/ScopedProcessState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace iplug;

namespace
{
using talvo_test::ScopedEnv;

class AppSupportFolder : public ::testing::Test
{
protected:
  // True only for an existing directory. mode receives the permission bits plus setuid, setgid and
  // sticky, because 07777 masks the file-type bits away.
  static bool IsFolder(const std::string& path, mode_t* mode = nullptr)
  {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return false;
    if (mode)
      *mode = info.st_mode & 07777;
    return true;
  }

  talvo_test::TempFolder mTemp{"talvo-appsupport"};
  // mTemp is declared first, so Path() is read from an already constructed object.
  const std::string mRoot = mTemp.Path();
};
} // namespace

TEST_F(AppSupportFolder, AbsoluteDataHomeIsTheFolder)
{
  ScopedEnv dataHome("XDG_DATA_HOME", (mRoot + "/data/").c_str());
  WDL_String path;
  ASSERT_TRUE(AppSupportPath(path));
  EXPECT_EQ(std::string(path.Get()), mRoot + "/data") << "no trailing separator";
  mode_t mode = 0;
  ASSERT_TRUE(IsFolder(mRoot + "/data", &mode)) << "a missing folder is made";
  EXPECT_EQ(mode, 0700u);
}

TEST_F(AppSupportFolder, UnsetEmptyOrRelativeDataHomeFallsBackToTheHomeFolder)
{
  ScopedEnv home("HOME", mRoot.c_str());
  // A tilde is not expanded, so "~/data" counts as relative, like the other rejected values.
  const char* const kValues[] = {nullptr, "", "relative/data", "~/data"};
  for (const char* value : kValues)
  {
    SCOPED_TRACE(value ? value : "(unset)");
    ScopedEnv dataHome("XDG_DATA_HOME", value);
    WDL_String path;
    ASSERT_TRUE(AppSupportPath(path));
    EXPECT_EQ(std::string(path.Get()), mRoot + "/.local/share");
    EXPECT_TRUE(IsFolder(mRoot + "/.local/share"));
  }
}

TEST_F(AppSupportFolder, AnExistingFolderKeepsItsMode)
{
  const std::string folder = mRoot + "/shared";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // chmod after mkdir sets 0755 exactly, whatever the umask removed, so the check below compares
  // against the mode the folder really had.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ScopedEnv dataHome("XDG_DATA_HOME", folder.c_str());
  WDL_String path;
  ASSERT_TRUE(AppSupportPath(path));
  mode_t mode = 0;
  ASSERT_TRUE(IsFolder(folder, &mode));
  EXPECT_EQ(mode, 0755u);
}

TEST_F(AppSupportFolder, SystemFolderIsTheFirstSharedDataFolder)
{
  {
    ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:/usr/share");
    WDL_String path;
    ASSERT_TRUE(AppSupportPath(path, true));
    EXPECT_STREQ(path.Get(), "/opt/share");
  }
  // Unset, the system folder falls back to a fixed default rather than to anything under the
  // temporary root.
  ScopedEnv dirs("XDG_DATA_DIRS", nullptr);
  WDL_String path;
  ASSERT_TRUE(AppSupportPath(path, true));
  EXPECT_STREQ(path.Get(), "/usr/local/share");
}
