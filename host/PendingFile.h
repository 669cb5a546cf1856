#pragma once

#include <string>
#include <sys/types.h>

// A file written under a temporary name in the folder of its path, and put in place by Commit: a
// job that writes several files writes them all first and commits them only when every one was
// written, so a failure leaves every existing file as it was and no stray file behind.
class IPendingFile
{
public:
  IPendingFile() = default;
  // The temporary file goes unless it was committed.
  ~IPendingFile();
  IPendingFile(const IPendingFile&) = delete;
  IPendingFile& operator=(const IPendingFile&) = delete;

  // Makes the temporary file next to path, with the permission bits a plain create would give,
  // and returns its descriptor for the caller to write and close; -1, with the reason in error,
  // when it cannot be made.
  int Create(const std::string& path, std::string& error);
  // Renames the written temporary file over path. False, with the reason in error, when that
  // fails (the temporary file then goes).
  bool Commit(std::string& error);

private:
  std::string mPath;
  std::string mTempPath;
};

// Writes bytes to a new pending file for path. False, with the reason in error, on any failure.
bool WritePending(IPendingFile& file, const std::string& path, const void* bytes, size_t size,
                  std::string& error);
// The same into a pending file made beforehand (fd from IPendingFile::Create), which it closes.
bool WritePendingBytes(int fd, const std::string& path, const void* bytes, size_t size, std::string& error);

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
