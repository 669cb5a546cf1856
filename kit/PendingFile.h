#pragma once

#include <cstddef>
#include <string>

namespace iplug
{
// A file written under a temporary name in the folder of its path and put in place whole by
// Commit. Its bytes reach the disk (fsync) before the rename, so whatever happens, path holds
// either what it held before or every byte of the new file, never a part. A job that writes
// several files writes and closes them all first and commits them only once every one is written,
// so a failure leaves every existing file as it was and no stray file behind.
//
// A path that is a symbolic link is written through: the file it points to (WriteTarget) is
// replaced, with the temporary file beside it, and the link stays. A process that is killed
// outright leaves its temporary file; the next Create in that folder removes it (see Create).
//
// [any-thread] One object is used by one thread at a time.
class IPendingFile
{
public:
  IPendingFile() = default;
  // The temporary file is closed and removed unless it was committed.
  ~IPendingFile();
  IPendingFile(const IPendingFile&) = delete;
  IPendingFile& operator=(const IPendingFile&) = delete;

  // Makes the temporary file (".talvo-<process>-<n>" in the folder of the file path names) with
  // the permission bits of the regular file it will replace, or else those a plain create gives
  // (0666 under the file-creation mask), and holds a lock on it while it is open. It first removes
  // the temporary files in that folder left by processes that no longer run: names of exactly
  // that pattern, regular files of this user, whose process is gone and whose lock nobody holds.
  // False, with the reason in error, when it cannot be made.
  bool Create(const std::string& path, std::string& error);
  // The open temporary file, for writes at a position of the caller's; -1 when it is not open.
  int Descriptor() const { return mFd; }
  // Appends size bytes. False, with the reason in error, when not all of them could be written.
  bool Write(const void* bytes, size_t size, std::string& error);
  // Flushes the written bytes to the disk and closes the file.
  bool Close(std::string& error);
  // Closes the file when it is still open, then renames it over path. False, with the reason in
  // error, when either fails (the temporary file then goes).
  bool Commit(std::string& error);

  // Create, Write and Close at once: a file of size bytes for path, ready to commit.
  bool WriteWhole(const std::string& path, const void* bytes, size_t size, std::string& error);

  const std::string& Path() const { return mPath; }
  // The temporary file's path while there is one (after Create, until Commit or a failure).
  const std::string& TemporaryPath() const { return mTempPath; }

private:
  std::string mPath;
  std::string mTarget;
  std::string mTempPath;
  int mFd = -1;
};

// [any-thread] The folder path names its file in: "." for a bare name, "/" for a file in the root,
// else everything before the last '/'.
std::string FolderOf(const std::string& path);

// [any-thread] The file a write to path replaces: path itself, or, when path is a symbolic link,
// the file at the end of its links (which need not exist yet), a relative link taken from the
// folder the link is in. False, with the reason in error, for links that go round in a loop.
bool WriteTarget(const std::string& path, std::string& target, std::string& error);

// [any-thread] Replaces path with size bytes the way IPendingFile does: WriteWhole, then Commit.
bool ReplaceFileContents(const std::string& path, const void* bytes, size_t size, std::string& error);
} // namespace iplug
