/*
 * Reads whole files the user names, after checking the open descriptor with fstat to see that it
 * is a regular file within a size limit, and points $XDG_DATA_HOME at a folder the user gives.
 * Each failure leaves one readable reason in error and returns false.
 */
#include "host/UserFile.h"

#include "kit/QuotedName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadUserFile(const std::string& path, off_t maxBytes, const char* kind, const char* tooLarge,
                  std::vector<uint8_t>& bytes, std::string& error)
{
  const std::string what = std::string("cannot read ") + kind + " " + iplug::QuotedName(path) + ": ";
  // Without waiting for a writer, should the name be a pipe.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
  {
    error = what + std::strerror(errno);
    return false;
  }
  struct stat info;
  const char* refusal = nullptr;
  // The checks run on the opened descriptor rather than the path, so they describe the very file
  // read below; the first check that fails gives the reason.
  if (fstat(fd, &info) != 0)
    refusal = std::strerror(errno);
  else if (S_ISDIR(info.st_mode))
    refusal = "it is a folder";
  else if (!S_ISREG(info.st_mode))
    refusal = "it is not a regular file";
  else if (info.st_size > maxBytes)
    refusal = tooLarge;
  if (refusal)
  {
    error = what + refusal;
    close(fd);
    return false;
  }
  // bytes is cleared only once the file is accepted, so a refusal leaves the caller's vector as it
  // was.
  bytes.clear();
  uint8_t buffer[65536];
  for (;;)
  {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      error = what + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0)
      break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
  return ReadUserFile(path, kMaxStateFileBytes, "state file", "it is far larger than any state", bytes,
                      error);
}

bool UseDataHome(const std::string& dir, std::string& error)
{
  if (dir.empty())
    return true;
  struct stat info;
  const bool exists = stat(dir.c_str(), &info) == 0;
  if (!exists || !S_ISDIR(info.st_mode))
  {
    error = "--data-home " + iplug::QuotedName(dir) +
            (exists ? " is not a folder" : " does not exist (talvo makes no folder for it)");
    return false;
  }
  std::string absolute = dir;
  // A relative dir is joined to the current folder: 'data' run from /home/u becomes /home/u/data,
  // while an absolute dir is used as given.
  if (dir[0] != '/')
  {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
    {
      error = "--data-home " + iplug::QuotedName(dir) + ": the current folder has no name (" +
              std::strerror(errno) + ")";
      return false;
    }
    absolute = std::string(here) + "/" + dir;
  }
  setenv("XDG_DATA_HOME", absolute.c_str(), 1);
  return true;
}
