#include "kit/PendingFile.h"

#include "kit/QuotedName.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iplug
{
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

namespace
{
constexpr char kTemporaryPrefix[] = ".talvo-";
// As many links as the system itself follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;

std::string Reason()
{
  return std::strerror(errno);
}

// Digits only, no leading zero (as a number is written), into value; false for anything else or
// a number past what a process id holds.
bool ParseDecimal(const char* from, const char* to, long& value)
{
  if (from == to || (*from == '0' && to - from > 1) || to - from > 10)
    return false;
  value = 0;
  for (const char* c = from; c < to; ++c)
  {
    if (*c < '0' || *c > '9')
      return false;
    value = value * 10 + (*c - '0');
  }
  return value <= INT_MAX;
}

// The process id of a temporary file's name, ".talvo-<process>-<n>" exactly, or 0 for any other.
long TemporaryFileProcess(const char* name)
{
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0)
    return 0;
  const char* pid = name + prefix;
  const char* dash = std::strchr(pid, '-');
  long process = 0, counter = 0;
  if (!dash || !ParseDecimal(pid, dash, process) ||
      !ParseDecimal(dash + 1, dash + std::strlen(dash), counter))
    return 0;
  return process;
}

// Removes the temporary files in folder that a process killed outright left behind. Only what is
// certainly stale goes: a name of exactly the pattern, a regular file of this user, whose process
// no longer exists (another user's process answers EPERM and counts as running) and whose lock no
// one holds (a writer in another PID namespace, where its number means nothing here, holds it).
void RemoveStaleTemporaries(const std::string& folder)
{
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  const int dirFd = dirfd(dir);
  const uid_t user = geteuid();
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir))
  {
    const long process = TemporaryFileProcess(entry->d_name);
    if (process <= 0 || process == self || kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)
      continue;
    const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == user &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      unlinkat(dirFd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}
} // namespace

bool WriteTarget(const std::string& path, std::string& target, std::string& error)
{
  target = path;
  for (int links = 0; links <= kMaxLinks; ++links)
  {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return true;
    std::vector<char> text(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t n = readlink(target.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) >= text.size())
      return true; // changed meanwhile: the name as it is
    const std::string link(text.data(), static_cast<size_t>(n));
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  errno = ELOOP;
  error = "cannot write " + QuotedName(path) + ": " + Reason();
  return false;
}

IPendingFile::~IPendingFile()
{
  if (mFd >= 0)
    close(mFd);
  if (!mTempPath.empty())
    unlink(mTempPath.c_str());
}

bool IPendingFile::Create(const std::string& path, std::string& error)
{
  std::string target;
  if (!WriteTarget(path, target, error))
    return false;
  // The name is made from the process and a counter and created exclusively, so no two writers
  // share one; the creating call applies the file-creation mask itself (changing the mask to read
  // it would race with every other thread of the process that creates a file).
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target);
  RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string tempPath = folder + "/" + kTemporaryPrefix +
                                 std::to_string(static_cast<long>(getpid())) + "-" +
                                 std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
      if (errno == EEXIST)
        continue;
      break;
    }
    // Held while the file is open: what tells a live writer from a dead one's leftovers.
    flock(fd, LOCK_EX | LOCK_NB);
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      fchmod(fd, old.st_mode & 07777);
    mPath = path;
    mTarget = target;
    mTempPath = tempPath;
    mFd = fd;
    return true;
  }
  error = "cannot create a file next to " + QuotedName(target) + ": " + Reason();
  return false;
}

bool IPendingFile::Write(const void* bytes, size_t size, std::string& error)
{
  const unsigned char* at = static_cast<const unsigned char*>(bytes);
  while (size > 0)
  {
    const ssize_t n = mFd >= 0 ? write(mFd, at, size) : 0;
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      error = "cannot write " + QuotedName(mPath) + ": " + Reason();
      return false;
    }
    if (n == 0)
    {
      error = "cannot write " + QuotedName(mPath) + " (disk full?)";
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool IPendingFile::Close(std::string& error)
{
  if (mFd < 0)
  {
    if (mTempPath.empty())
    {
      error = "cannot write " + QuotedName(mPath) + ": it is not open";
      return false;
    }
    return true;
  }
  const bool synced = fsync(mFd) == 0;
  const int syncError = errno;
  const bool closed = close(mFd) == 0;
  mFd = -1;
  if (!synced || !closed)
  {
    errno = synced ? errno : syncError;
    error = "cannot write " + QuotedName(mPath) + ": " + Reason();
    unlink(mTempPath.c_str());
    mTempPath.clear();
    return false;
  }
  return true;
}

bool IPendingFile::Commit(std::string& error)
{
  if (!Close(error))
    return false;
  if (std::rename(mTempPath.c_str(), mTarget.c_str()) != 0)
  {
    error = "cannot replace " + QuotedName(mTarget) + ": " + Reason();
    unlink(mTempPath.c_str());
    mTempPath.clear();
    return false;
  }
  mTempPath.clear();
  return true;
}

bool IPendingFile::WriteWhole(const std::string& path, const void* bytes, size_t size, std::string& error)
{
  return Create(path, error) && Write(bytes, size, error) && Close(error);
}

bool ReplaceFileContents(const std::string& path, const void* bytes, size_t size, std::string& error)
{
  IPendingFile file;
  return file.WriteWhole(path, bytes, size, error) && file.Commit(error);
}
} // namespace iplug
