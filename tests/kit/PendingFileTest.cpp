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

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using iplug::IPendingFile;
using talvo_test::TempFolder;

namespace
{
// Reads the whole file as bytes; when the file cannot be opened the stream fails at once and the
// iterator range is empty, so a missing file reads as "".
std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream truncates any existing file and is flushed and closed at the end of this
// statement, so the bytes are on disk before the caller's next line reads them.
void Put(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

// Lists every entry, hidden names included, so a leftover temporary file beside the target shows
// up; sorting makes the result independent of directory order.
std::vector<std::string> Names(const TempFolder& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Masks off the file-type bits, so a regular file with st_mode 0100640 gives 0640; EXPECT rather
// than ASSERT lets a failed stat still return, with the zeroed struct giving 0.
mode_t Mode(const std::string& path)
{
  struct stat info = {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

using talvo_test::ScopedUmask;
} // namespace

// Walks the full sequence Create, Write, Write, Close, Commit; the old text (33 bytes) is longer
// than the new (9), so any tail of old bytes surviving the replace would show in the final
// comparison.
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
  // Two entries: the untouched target and the pending temporary file, which must already exist in
  // the same folder before any commit.
  EXPECT_EQ(Names(dir).size(), 2u) << "the temporary file sits beside it";
  ASSERT_TRUE(file.Close(error)) << error;
  // Close releases the descriptor, which reads back as -1; Commit then works from the closed
  // temporary file.
  EXPECT_EQ(file.Descriptor(), -1);
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Slurp(dir.File("a.txt")), "new bytes");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

// Each IPendingFile is destroyed at its closing brace without a commit; the destructor has to
// remove its temporary file, so neither "new" nor a b.txt may appear.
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
  // With mask 027 a plain create gives 0666 & ~027 = 0640, which the first check expects.
  ScopedUmask mask(027);
  TempFolder dir("talvo-pending");
  std::string error;
  ASSERT_TRUE(iplug::ReplaceFileContents(dir.File("new.txt"), "x", 1, error)) << error;
  EXPECT_EQ(Mode(dir.File("new.txt")), 0640u) << "0666 under the creation mask";

  struct Case
  {
    mode_t before;
  };
  // Cover owner-only, world-readable, read-only and executable modes; each must survive the
  // replace exactly, so the new file takes the replaced file's bits rather than the mask's.
  const Case kCases[] = {{0600}, {0644}, {0400}, {0755}};
  for (const Case& c : kCases)
  {
    // Octal in the trace so a failing case reads as 644 rather than 420.
    SCOPED_TRACE(testing::Message() << std::oct << c.before);
    // Put and chmod rewrite old.txt each round, so every case starts from a file with the case's
    // own mode.
    Put(dir.File("old.txt"), "old");
    ASSERT_EQ(chmod(dir.File("old.txt").c_str(), c.before), 0);
    ASSERT_TRUE(iplug::ReplaceFileContents(dir.File("old.txt"), "new", 3, error)) << error;
    EXPECT_EQ(Mode(dir.File("old.txt")), c.before);
    EXPECT_EQ(Slurp(dir.File("old.txt")), "new");
  }
}

// Both pending files sit in one folder at once and commit in the opposite order to their creation,
// so their temporary names must differ and each commit moves only its own file.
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
  // The parent folder does not exist, so Create fails and its message must name the path it was
  // given.
  EXPECT_FALSE(missing.Create(dir.File("nowhere/a.txt"), error));
  EXPECT_NE(error.find("nowhere/a.txt"), std::string::npos) << error;
  // After a failed Create there is nothing pending, so Commit reports failure.
  EXPECT_FALSE(missing.Commit(error)) << "nothing to commit";
  // Create must not make missing parent folders on the way.
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));

  // A folder cannot be replaced by a file: the rename fails and the temporary file goes.
  std::filesystem::create_directory(dir.File("folder"));
  Put(dir.File("folder/inside"), "x");
  IPendingFile onFolder;
  ASSERT_TRUE(onFolder.WriteWhole(dir.File("folder"), "new", 3, error)) << error;
  // Cleared so the search below sees only the message from Commit.
  error.clear();
  EXPECT_FALSE(onFolder.Commit(error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  // After the failed rename the folder is still there and the temporary file has been removed,
  // leaving one entry.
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
  // 1000 bytes of file size against a 4096-byte write, so the write stops part way.
  tight.rlim_cur = 1000;
  // The default action of SIGXFSZ ends the process once the limit is passed; ignoring it turns the
  // over-limit write into a plain error return.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  std::string error;
  const bool replaced = iplug::ReplaceFileContents(dir.File("a.txt"), big.data(), big.size(), error);
  // Limit and handler are restored before any check runs, and no ASSERT sits between set and
  // restore that could return early and leave them in force.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(replaced);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(Slurp(dir.File("a.txt")), "old");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.txt"});
}

TEST(PendingFile, ASymbolicLinkIsWrittenThroughAndStays)
{
  TempFolder dir("talvo-pending");
  std::filesystem::create_directory(dir.File("real"));
  Put(dir.File("real/a.txt"), "old");
  ASSERT_EQ(chmod(dir.File("real/a.txt").c_str(), 0600), 0);
  // Link targets are relative to the link's own folder: chain leads to link and then to
  // real/a.txt, dangling names a file that does not exist yet, and loop1 and loop2 point at each
  // other.
  ASSERT_EQ(symlink("real/a.txt", dir.File("link").c_str()), 0);
  ASSERT_EQ(symlink("link", dir.File("chain").c_str()), 0);
  ASSERT_EQ(symlink("real/b.txt", dir.File("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop2", dir.File("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir.File("loop2").c_str()), 0);
  struct Case
  {
    const char* name;
    const char* written;
  };
  // Each case writes its own name through the link, so the target must end up holding that name
  // while the link itself stays a link; for dangling the write creates real/b.txt.
  const Case kCases[] = {{"link", "real/a.txt"}, {"chain", "real/a.txt"}, {"dangling", "real/b.txt"}};
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(iplug::ReplaceFileContents(dir.File(c.name), c.name, std::strlen(c.name), error)) << error;
    EXPECT_EQ(Slurp(dir.File(c.written)), c.name);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(c.name)));
  }
  // real/a.txt was replaced twice, through link and through chain, and still has the 0600 it
  // started with.
  EXPECT_EQ(Mode(dir.File("real/a.txt")), 0600u);
  // No temporary file is left in the folder holding the links.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"chain", "dangling", "link", "loop1", "loop2", "real"}));

  std::string error;
  // A cycle cannot be resolved, so the replace fails with a message about symbolic links and loop1
  // is left as it was.
  EXPECT_FALSE(iplug::ReplaceFileContents(dir.File("loop1"), "x", 1, error));
  EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("loop1")));
}

TEST(PendingFile, CreateRemovesTheLeftoversOfProcessesThatAreGoneAndNothingElse)
{
  TempFolder dir("talvo-pending");
  // A process that has ended: its number names no process now.
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0)
    _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  // Leftover temporary files are named ".talvo-<pid>-<n>"; this prefix belongs to the reaped
  // child, the next to this test's own process.
  const std::string dead = ".talvo-" + std::to_string(gone);
  const std::string alive = ".talvo-" + std::to_string(getpid());
  // The only two names the cleanup may remove: a dead process's prefix, a dash and a plain decimal
  // number.
  Put(dir.File(dead + "-0"), "left by a killed run");
  Put(dir.File(dead + "-12"), "left by a killed run");
  // Kept: a running process's, names that only look alike, what is no regular file, one whose
  // lock is held (by a writer in another PID namespace, where its number means nothing here).
  const std::vector<std::string> kept = {
      alive + "-3",  dead + "-0.wav",   dead + "-01", dead,         dead + "-",
      dead + "-1-2", "x" + dead + "-4", ".talvo--4",  ".talvo-0-1", ".TALVO-" + std::to_string(gone) + "-4",
      dead + "-5",   dead + "-6",       dead + "-7"};
  // Entries -5 and -6 are made below as a folder and a symbolic link instead of regular files.
  for (const std::string& name : kept)
    if (name != dead + "-5" && name != dead + "-6")
      Put(dir.File(name), "someone's");
  std::filesystem::create_directory(dir.File(dead + "-5"));
  ASSERT_EQ(symlink("elsewhere", dir.File(dead + "-6").c_str()), 0);
  // The exclusive lock stays held across the replace and is released only after it, so the cleanup
  // sees dead-7 as in use.
  const int held = open(dir.File(dead + "-7").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::vector<std::string> expected = kept;
  // Another user's, where this test may make one (as root).
  if (geteuid() == 0)
  {
    Put(dir.File(dead + "-8"), "another user's");
    // Owned by another user id, so a leftover the cleanup must keep.
    ASSERT_EQ(chown(dir.File(dead + "-8").c_str(), 65534, 65534), 0);
    expected.push_back(dead + "-8");
  }

  std::string error;
  // Replacing an unrelated new file runs the cleanup as a side effect; afterwards only the two
  // removable leftovers are gone.
  ASSERT_TRUE(iplug::ReplaceFileContents(dir.File("new.txt"), "x", 1, error)) << error;
  close(held);
  expected.push_back("new.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir), expected);
}
