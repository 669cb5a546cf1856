/*
 * Feeds a pipe to libsndfile's virtual I/O as a stream that can seek. Pull is the only place the
 * descriptor is read: it copies the first kKeptBytes into mKept as they pass, and mRead counts
 * every byte taken. Seek and Read move mPosition within the kept bytes or to mRead, where Read
 * pulls fresh bytes. A forward seek within the kept range is served by pulling bytes and
 * discarding them. PeekPipe, separately, looks at a pipe's first bytes without consuming them.
 */
#include "host/PipeSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The table is filled in field order: length, seek, read, no write, tell. The callbacks find this
// object through the user pointer given to sf_open_virtual.
IPipeSource::IPipeSource(int fd) : mFd(fd), mIo{Length, Seek, Read, nullptr, Tell} {}

IPipeSource::~IPipeSource()
{
  if (mFd >= 0)
    close(mFd);
}

sf_count_t IPipeSource::Length(void*)
{
  return INT64_MAX;
}

sf_count_t IPipeSource::Pull(unsigned char* bytes, sf_count_t count)
{
  sf_count_t got = 0;
  // A pipe read may return fewer bytes than asked, so this loops until count bytes arrive or the
  // pipe ends.
  while (got < count && !mEnded)
  {
    const ssize_t n = read(mFd, bytes + got, static_cast<size_t>(count - got));
    if (n < 0 && errno == EINTR)
      continue;
    // Zero (the writer closed the pipe) and any error other than EINTR both end the stream for
    // good; mEnded is never reset.
    if (n <= 0)
    {
      mEnded = true;
      break;
    }
    // Only the part of this read below kKeptBytes is kept. With mRead at kKeptBytes - 10 and n =
    // 100, 10 bytes go into mKept.
    if (mRead < kKeptBytes)
    {
      const sf_count_t keep = std::min<sf_count_t>(n, kKeptBytes - mRead);
      mKept.insert(mKept.end(), bytes + got, bytes + got + keep);
    }
    mRead += n;
    got += n;
  }
  return got;
}

sf_count_t IPipeSource::Seek(sf_count_t offset, int whence, void* user)
{
  IPipeSource& self = *static_cast<IPipeSource*>(user);
  // SEEK_END and any other whence give -1, since the length is unknown.
  const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? self.mPosition + offset : -1;
  if (to < 0)
    return -1;
  // Going back requires the target to lie in mKept. A target equal to mRead needs nothing kept,
  // because the next Read pulls from the pipe.
  if (to <= self.mRead)
  {
    // Back into the kept bytes, or to where the pipe is.
    if (to < self.mRead && to > static_cast<sf_count_t>(self.mKept.size()))
      return -1;
    self.mPosition = to;
    return to;
  }
  // A target past the kept range fails before any byte is consumed, so the stream stays where it
  // was.
  if (to > kKeptBytes)
    return -1;
  unsigned char skipped[4096];
  // The skipped bytes pass through Pull, so they are kept as well, since the target is within
  // kKeptBytes.
  self.mPosition = self.mRead;
  while (self.mRead < to)
  {
    const sf_count_t want = std::min<sf_count_t>(to - self.mRead, sizeof skipped);
    if (self.Pull(skipped, want) < want)
      break;
  }
  self.mPosition = self.mRead;
  // If the pipe ends early, mPosition is left at its end and the seek answers -1.
  return self.mPosition == to ? to : -1;
}

sf_count_t IPipeSource::Read(void* bytes, sf_count_t count, void* user)
{
  IPipeSource& self = *static_cast<IPipeSource*>(user);
  unsigned char* to = static_cast<unsigned char*>(bytes);
  sf_count_t got = 0;
  // When the reader is behind the pipe, bytes are served from mKept; a position past the kept
  // bytes but behind mRead reads nothing.
  if (self.mPosition < self.mRead)
  {
    const sf_count_t kept = static_cast<sf_count_t>(self.mKept.size());
    if (self.mPosition >= kept)
      return 0;
    got = std::min(count, std::min(kept, self.mRead) - self.mPosition);
    std::memcpy(to, self.mKept.data() + self.mPosition, static_cast<size_t>(got));
    self.mPosition += got;
  }
  // Fresh bytes are pulled only once the reader has caught up with the pipe, so one read can span
  // kept bytes and fresh ones.
  if (got < count && self.mPosition == self.mRead)
  {
    const sf_count_t pulled = self.Pull(to + got, count - got);
    self.mPosition += pulled;
    got += pulled;
  }
  return got;
}

sf_count_t IPipeSource::Tell(void* user)
{
  return static_cast<IPipeSource*>(user)->mPosition;
}

bool PeekPipe(int fd, size_t size, std::vector<unsigned char>& bytes)
{
  bytes.clear();
  int copy[2];
  // tee copies into this private non-blocking pipe; O_CLOEXEC keeps it out of child processes.
  if (pipe2(copy, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  bool isPipe = true;
  for (;;)
  {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR)
      break;
    // tee copies from the start of fd's buffer without consuming anything, so each pass copies
    // from the start again, and bytes is replaced rather than appended to.
    const ssize_t n = tee(fd, copy[1], size, SPLICE_F_NONBLOCK);
    if (n < 0 && errno == EAGAIN)
      continue;
    if (n < 0)
    {
      // EINVAL means fd is not a pipe, since tee needs a pipe at both ends. Other errors stop the
      // loop with what bytes holds so far and still report a pipe.
      isPipe = errno != EINVAL;
      break;
    }
    std::vector<unsigned char> now(static_cast<size_t>(n));
    const ssize_t copied = n > 0 ? read(copy[0], now.data(), now.size()) : 0;
    now.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    bytes.swap(now);
    // The writer is gone (or the bytes are all there): what the pipe holds is all there will be.
    if (n == 0 || bytes.size() >= size || (p.revents & POLLHUP))
      break;
    // Fewer bytes than asked for so far, and the writer still at it: give it a moment to add some
    // (tee copies what is there and cannot wait for more).
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  // Closing both ends discards whatever is left in the private pipe.
  close(copy[0]);
  close(copy[1]);
  return isPipe;
}
