// Files put in place whole: the new bytes or the old file, never a part, and no stray file.

#include "kit/PendingFile.h"
#include "tests/support/ScopedProcessState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using iplug::IPendingFile;
using talvo_test::TempFolder;

namespace
{
std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const TempFolder& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path)
{
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

using talvo_test::ScopedUmask;
} // namespace

TEST(PendingFile, CommitReplacesTheFileWholeAndLeavesNothingElse)
{
  TempFolder dir("talvo-pending");
  Put(dir.File("a.txt"), "old contents, longer than the new");
  std::string error;
  IPendingFile file;
  ASSERT_TRUE(file.Create(dir.File("a.txt"), error)) << error;
  ASSERT_TRUE(file.Write("new ", 4, error)) << error;
  ASSERT_TRUE(file.Write("bytes", 5, error)) << error;
  EXPECT_EQ(Slurp(dir.File("a.txt")), "old contents, longer than the new") << "nothing before the commit";
  EXPECT_EQ(Names(dir).size(), 2u) << "the temporary file sits beside it";
  ASSERT_TRUE(file.Close(error)) << error;
  EXPECT_EQ(file.Descriptor(), -1);
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Slurp(dir.File("a.txt")), "new bytes");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingFile, AFileNeverCommittedGoesAndTheOldOneStays)
{
  TempFolder dir("talvo-pending");
  Put(dir.File("a.txt"), "old");
  {
    std::string error;
    IPendingFile file;
    ASSERT_TRUE(file.WriteWhole(dir.File("a.txt"), "new", 3, error)) << error;
  }
  {
    std::string error;
    IPendingFile file;
    ASSERT_TRUE(file.Create(dir.File("b.txt"), error)) << error;
  }
  EXPECT_EQ(Slurp(dir.File("a.txt")), "old");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingFile, PermissionBitsAreTheReplacedFilesOrAPlainCreatesOnes)
{
  ScopedUmask mask(027);
  TempFolder dir("talvo-pending");
  std::string error;
  ASSERT_TRUE(iplug::ReplaceFileContents(dir.File("new.txt"), "x", 1, error)) << error;
  EXPECT_EQ(Mode(dir.File("new.txt")), 0640u) << "0666 under the creation mask";

  struct Case
  {
    mode_t before;
  };
  const Case kCases[] = {{0600}, {0644}, {0400}, {0755}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << std::oct << c.before);
    Put(dir.File("old.txt"), "old");
    ASSERT_EQ(chmod(dir.File("old.txt").c_str(), c.before), 0);
    ASSERT_TRUE(iplug::ReplaceFileContents(dir.File("old.txt"), "new", 3, error)) << error;
    EXPECT_EQ(Mode(dir.File("old.txt")), c.before);
    EXPECT_EQ(Slurp(dir.File("old.txt")), "new");
  }
}

TEST(PendingFile, SeveralAtOnceInOneFolderEachCommitTheirOwn)
{
  TempFolder dir("talvo-pending");
  std::string error;
  IPendingFile first, second;
  ASSERT_TRUE(first.WriteWhole(dir.File("one"), "1", 1, error)) << error;
  ASSERT_TRUE(second.WriteWhole(dir.File("two"), "2", 1, error)) << error;
  ASSERT_TRUE(second.Commit(error)) << error;
  ASSERT_TRUE(first.Commit(error)) << error;
  EXPECT_EQ(Slurp(dir.File("one")), "1");
  EXPECT_EQ(Slurp(dir.File("two")), "2");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"one", "two"}));
}

TEST(PendingFile, FailuresSayWhyAndLeaveEverythingAsItWas)
{
  TempFolder dir("talvo-pending");
  std::string error;
  IPendingFile missing;
  EXPECT_FALSE(missing.Create(dir.File("nowhere/a.txt"), error));
  EXPECT_NE(error.find("nowhere/a.txt"), std::string::npos) << error;
  EXPECT_FALSE(missing.Commit(error)) << "nothing to commit";
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));

  // A folder cannot be replaced by a file: the rename fails and the temporary file goes.
  std::filesystem::create_directory(dir.File("folder"));
  Put(dir.File("folder/inside"), "x");
  IPendingFile onFolder;
  ASSERT_TRUE(onFolder.WriteWhole(dir.File("folder"), "new", 3, error)) << error;
  error.clear();
  EXPECT_FALSE(onFolder.Commit(error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(Names(dir), std::vector<std::string>{"folder"});
}

TEST(PendingFile, AWriteThatRunsOutOfRoomFailsAndTheOldFileStays)
{
  TempFolder dir("talvo-pending");
  Put(dir.File("a.txt"), "old");
  const std::string big(4096, 'n');
  // A file-size limit makes the write fail part way, as a full disk would.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = 1000;
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  std::string error;
  const bool replaced = iplug::ReplaceFileContents(dir.File("a.txt"), big.data(), big.size(), error);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Slurp(dir.File("a.txt")), "old");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}
