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
