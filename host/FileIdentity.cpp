#include "host/FileIdentity.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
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
} // namespace

IFileIdentity IFileIdentity::Of(const std::string& path)
{
  IFileIdentity id;
  struct stat info;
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
  if (realpath(FolderOf(path).c_str(), folder))
    id.resolved = std::string(folder) + "/" + name;
  else
    id.resolved = path;
  return id;
}

bool IFileIdentity::SameFileAs(const IFileIdentity& other) const
{
  if (exists || other.exists)
    return exists && other.exists && device == other.device && inode == other.inode;
  return resolved == other.resolved;
}
