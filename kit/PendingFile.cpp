#include "kit/PendingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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
std::string Reason()
{
  return std::strerror(errno);
}
} // namespace

IPendingFile::~IPendingFile()
{
  if (mFd >= 0)
    close(mFd);
  if (!mTempPath.empty())
    unlink(mTempPath.c_str());
}

bool IPendingFile::Create(const std::string& path, std::string& error)
{
  // The name is made from the process and a counter and created exclusively, so no two writers
  // share one; the creating call applies the file-creation mask itself (changing the mask to read
  // it would race with every other thread of the process that creates a file).
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string tempPath = folder + "/.talvo-" + std::to_string(static_cast<long>(getpid())) + "-" +
                                 std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
      if (errno == EEXIST)
        continue;
      break;
    }
    struct stat old;
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      fchmod(fd, old.st_mode & 07777);
    mPath = path;
    mTempPath = tempPath;
    mFd = fd;
    return true;
  }
  error = "cannot create a file next to '" + path + "': " + Reason();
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
      error = "cannot write '" + mPath + "': " + Reason();
      return false;
    }
    if (n == 0)
    {
      error = "cannot write '" + mPath + "' (disk full?)";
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
      error = "cannot write '" + mPath + "': it is not open";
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
    error = "cannot write '" + mPath + "': " + Reason();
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
  if (std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
  {
    error = "cannot replace '" + mPath + "': " + Reason();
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
