#pragma once

#include <string>
#include <sys/types.h>

// What names a file, for telling whether two paths are one file: its device and inode when it
// exists, else the absolute path its folder resolves to followed by its own name.
struct IFileIdentity
{
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;

  static IFileIdentity Of(const std::string& path);
  bool SameFileAs(const IFileIdentity& other) const;
};

// One file a command names: its role in the messages, its path (empty: not given) and whether
// the command writes it.
struct INamedFile
{
  const char* role;
  const std::string* path;
  bool written;
};

// No file a command writes may be one it reads or another it writes. The one pair allowed is a
// file read first and saved again at the end (readFirst, then savedLast: a state file), since it
// is read before anything is written. The message for the first pair that names one file, or
// empty when the files are apart.
std::string SameFileConflict(const INamedFile* files, size_t nFiles, const std::string* readFirst,
                             const std::string* savedLast);

// What keeps a command from writing the files it names: first a pair that names one file
// (SameFileConflict), then a file to write that is a folder, a device or a pipe, none of which
// the new file may be renamed over (a symbolic link is written through: what it points to
// counts). Both are found before anything is written. The message, or empty when every file may
// be written.
std::string NamedFilesRefusal(const INamedFile* files, size_t nFiles, const std::string* readFirst,
                              const std::string* savedLast);
