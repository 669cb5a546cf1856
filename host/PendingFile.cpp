/*
 * Writes a file under a temporary name beside its target and renames it over the target on Commit;
 * it also tells whether two paths name one file. Create makes the temporary file with mkstemp in
 * the target's folder, so the rename never crosses file systems. The destructor unlinks the
 * temporary file unless Commit cleared mTempPath. WritePending chains Create and
 * WritePendingBytes, and WritePendingBytes takes over and closes the descriptor. IFileIdentity
 * compares device and inode when a file exists, and a resolved path otherwise.
 */
#include "host/PendingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// "a/b.wav" gives "a", "/b.wav" gives "/", and "b.wav" gives ".".
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}
} // namespace

IPendingFile::~IPendingFile()
{
  if (!mTempPath.empty())
    unlink(mTempPath.c_str());
}

int IPendingFile::Create(const std::string& path, std::string& error)
{
  std::string pattern = FolderOf(path) + "/.talvo-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp rewrites the six X characters in place, so the pattern is copied into a writable,
  // null-terminated buffer.
  const int fd = mkstemp(name.data());
  if (fd < 0)
  {
    error = "cannot create a file next to '" + path + "': " + std::strerror(errno);
    return -1;
  }
  mPath = path;
  mTempPath = name.data();
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return fd;
}

bool IPendingFile::Commit(std::string& error)
{
  // When the rename fails, mTempPath stays set, so the destructor still removes the temporary
  // file.
  if (std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
  {
    error = "cannot replace '" + mPath + "': " + std::strerror(errno);
    return false;
  }
  mTempPath.clear();
  return true;
}

bool WritePending(IPendingFile& file, const std::string& path, const void* bytes, size_t size,
                  std::string& error)
{
  const int fd = file.Create(path, error);
  // When Create fails, error already holds its reason and there is no descriptor to close.
  return fd >= 0 && WritePendingBytes(fd, path, bytes, size, error);
}

bool WritePendingBytes(int fd, const std::string& path, const void* bytes, size_t size, std::string& error)
{
  // If fdopen fails, no stream owns the descriptor, so it is closed here.
  FILE* stream = fdopen(fd, "wb");
  if (!stream)
  {
    close(fd);
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes, 1, size, stream) == size;
  // fclose flushes the buffer, so a write error may first show here; it closes the descriptor
  // either way.
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed)
  {
    error = "cannot write '" + path + "' (disk full?)";
    return false;
  }
  return true;
}

IFileIdentity IFileIdentity::Of(const std::string& path)
{
  IFileIdentity id;
  struct stat info;
  // stat follows symbolic links, so a link and its target share a device and an inode.
  if (stat(path.c_str(), &info) == 0)
  {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
  }
  // Not there yet: two such paths are one file when their folders are one folder.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char folder[PATH_MAX];
  // realpath fails when the folder does not exist; the path is then compared as given.
  if (realpath(FolderOf(path).c_str(), folder))
    id.resolved = std::string(folder) + "/" + name;
  else
    id.resolved = path;
  return id;
}

bool IFileIdentity::SameFileAs(const IFileIdentity& other) const
{
  // An existing file never matches a missing one. Two missing files match only when their resolved
  // paths are equal.
  if (exists || other.exists)
    return exists && other.exists && device == other.device && inode == other.inode;
  return resolved == other.resolved;
}
