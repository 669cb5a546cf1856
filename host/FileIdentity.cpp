/*
 * Decides whether the paths a command names are one file and whether each file to be written can
 * be replaced. An existing path is identified by the device and inode stat gives. A path that does
 * not exist is identified by the real path of its folder followed by its last name component.
 * SameFileConflict compares every pair in which at least one side is written, and
 * NamedFilesRefusal runs it first and then checks each written path that exists for a folder or
 * other non-regular file.
 */
#include "host/FileIdentity.h"

#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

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
  // Not there yet (or a link to a file not there yet): two such paths are one file when the files
  // they would write are in one folder under one name.
  std::string target, error;
  // A path that does not exist is named by where WriteTarget says it would be written; when
  // WriteTarget fails, the path itself is used.
  if (!iplug::WriteTarget(path, target, error))
    target = path;
  const size_t slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char folder[PATH_MAX];
  // When the folder cannot be resolved, the path as given is compared, so two spellings of one
  // missing file may then count as different.
  if (realpath(iplug::FolderOf(target).c_str(), folder))
    id.resolved = std::string(folder) + "/" + name;
  else
    id.resolved = path;
  return id;
}

bool IFileIdentity::SameFileAs(const IFileIdentity& other) const
{
  // When either path exists, both must exist and match: an existing file never matches a path that
  // is not there yet, even when their names coincide.
  if (exists || other.exists)
    return exists && other.exists && device == other.device && inode == other.inode;
  return resolved == other.resolved;
}

std::string SameFileConflict(const INamedFile* files, size_t nFiles, const std::string* readFirst,
                             const std::string* savedLast)
{
  for (size_t i = 0; i < nFiles; ++i)
    for (size_t j = i + 1; j < nFiles; ++j)
    {
      const INamedFile& a = files[i];
      const INamedFile& b = files[j];
      // The allowed pair is matched by pointer and in this order only: a must be readFirst and b
      // savedLast, so readFirst must come earlier in files than savedLast.
      if (a.path->empty() || b.path->empty() || !(a.written || b.written) ||
          (a.path == readFirst && b.path == savedLast))
        continue;
      if (IFileIdentity::Of(*a.path).SameFileAs(IFileIdentity::Of(*b.path)))
        return std::string(a.role) + " and " + b.role + " name the same file (" + iplug::QuotedName(*a.path) +
               ", " + iplug::QuotedName(*b.path) + ")";
    }
  return std::string();
}

std::string NamedFilesRefusal(const INamedFile* files, size_t nFiles, const std::string* readFirst,
                              const std::string* savedLast)
{
  std::string refusal = SameFileConflict(files, nFiles, readFirst, savedLast);
  for (size_t i = 0; i < nFiles && refusal.empty(); ++i)
  {
    const std::string& path = *files[i].path;
    struct stat info;
    // stat follows symbolic links, so a link is judged by what it points to, and a path that does
    // not exist yet is never refused here.
    if (!files[i].written || path.empty() || stat(path.c_str(), &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
      refusal = iplug::QuotedName(path) + " is a folder; name a file to write";
    else if (!S_ISREG(info.st_mode))
      refusal = iplug::QuotedName(path) +
                " is not a regular file; talvo writes a new file and renames it over the name given";
  }
  return refusal;
}
