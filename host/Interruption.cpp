/*
 * Turns termination signals into an orderly end for runs that write files. ISignalWatch installs a
 * handler on each requested signal that was not already ignored. The handler only stores the first
 * signal number in an atomic and writes one byte to a process-wide non-blocking pipe.
 * IInterruptibleRun starts a thread that polls that pipe and its own stop pipe. On a signal the
 * thread takes the mutex, and unless Commit has marked the run as ending, it unlinks the noted
 * temporaries, reports on standard error and calls _exit. Create and Commit hold the same mutex,
 * so a signal arriving during either waits until it returns.
 */
#include "host/Interruption.h"

#include "kit/PendingFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// Read by other threads than the one the handler runs on: an atomic that takes no lock, which a
// handler may use.
std::atomic<int> gReceived{0};
static_assert(std::atomic<int>::is_always_lock_free);
int gPipe[2] = {-1, -1};

extern "C" void OnSignal(int signal)
{
  // write may change errno, and the code the signal interrupted may be about to read it, so the
  // value is put back before returning.
  const int savedErrno = errno;
  int none = 0;
  // Exchanging only from 0 keeps the first signal: a later one finds a nonzero value and leaves
  // it.
  gReceived.compare_exchange_strong(none, signal);
  const char byte = 1;
  // Non-blocking: once the pipe is full, a reader has enough to wake up for.
  [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
  errno = savedErrno;
}

void WriteAll(int fd, const char* text)
{
  for (size_t left = std::strlen(text); left > 0;)
  {
    const ssize_t n = write(fd, text, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}
} // namespace

struct ISignalWatch::ISaved
{
  int signal;
  struct sigaction action;
};

ISignalWatch::ISignalWatch(std::initializer_list<int> signals)
{
  // The pipe is made once per process and kept across watches; if pipe2 fails both ends stay -1,
  // and poll then ignores that entry because its descriptor is negative.
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    gPipe[0] = gPipe[1] = -1;
  struct sigaction catcher = {};
  catcher.sa_handler = OnSignal;
  // Every signal is blocked while the handler runs, so a second signal cannot interleave with the
  // first one's update.
  sigfillset(&catcher.sa_mask);
  // Interrupted system calls go on: what the signal means is handled where the run looks for it.
  catcher.sa_flags = SA_RESTART;
  for (const int signal : signals)
  {
    ISaved saved = {signal, {}};
    // A signal ignored at start is neither caught nor saved, so the destructor restores only the
    // actions this watch replaced.
    if (sigaction(signal, nullptr, &saved.action) != 0 || saved.action.sa_handler == SIG_IGN)
      continue;
    if (sigaction(signal, &catcher, nullptr) == 0)
      mSaved.push_back(saved);
  }
}

ISignalWatch::~ISignalWatch()
{
  for (const ISaved& saved : mSaved)
    sigaction(saved.signal, &saved.action, nullptr);
}

int ISignalWatch::Received()
{
  return gReceived.load();
}

int ISignalWatch::Fd()
{
  return gPipe[0];
}

IInterruptibleRun::IInterruptibleRun() : mSignals({SIGINT, SIGTERM, SIGHUP, SIGQUIT})
{
  // The duplicate keeps the interruption message going to the standard error the run began with,
  // even if descriptor 2 is changed later.
  mErrors = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (pipe2(mStop, O_CLOEXEC) != 0)
    mStop[0] = mStop[1] = -1;
  mThread = std::thread([this] { Watch(); });
}

IInterruptibleRun::~IInterruptibleRun()
{
  const char byte = 0;
  // The stop byte wakes the watcher, which returns at once. When the byte cannot be sent, the
  // thread is detached, because joining it would wait forever.
  if (mStop[1] < 0 || write(mStop[1], &byte, 1) != 1)
    mThread.detach();
  else
    mThread.join();
  for (const int fd : {mStop[0], mStop[1], mErrors})
    if (fd >= 0)
      close(fd);
}

void IInterruptibleRun::Watch()
{
  pollfd fds[2] = {{ISignalWatch::Fd(), POLLIN, 0}, {mStop[0], POLLIN, 0}};
  for (;;)
  {
    if (poll(fds, 2, -1) < 0)
    {
      if (errno == EINTR)
        continue;
      return;
    }
    // The stop pipe is checked before the signal pipe, so a run being destroyed is never ended by
    // a signal seen at the same time.
    if (fds[1].revents != 0)
      return;
    if ((fds[0].revents & POLLIN) && ISignalWatch::Received() != 0)
      break;
  }
  const std::lock_guard<std::mutex> lock(mMutex);
  // Once Commit has been called with runEnds, the signal is left to Finish, and nothing is removed
  // or reported here.
  if (mEnding)
    return;
  for (const std::string& path : mTemporaries)
    unlink(path.c_str());
  if (isatty(mErrors) == 1)
    WriteAll(mErrors, "\r\033[K"); // a progress line that may be showing
  WriteAll(mErrors, mStreaming ? "talvo: interrupted; what went to the standard output is cut short\n"
                               : "talvo: interrupted; nothing written\n");
  // For example, SIGINT (2) ends the process with status 130. _exit skips destructors and the
  // flushing of stdio buffers.
  _exit(128 + ISignalWatch::Received());
}

bool IInterruptibleRun::Create(iplug::IPendingFile& file, const std::string& path, std::string& error)
{
  const std::lock_guard<std::mutex> lock(mMutex);
  if (!file.Create(path, error))
    return false;
  mTemporaries.push_back(file.TemporaryPath());
  return true;
}

bool IInterruptibleRun::Commit(std::initializer_list<iplug::IPendingFile*> files, std::string& error,
                               bool runEnds)
{
  const std::lock_guard<std::mutex> lock(mMutex);
  mEnding = mEnding || runEnds;
  for (iplug::IPendingFile* file : files)
    if (!file->Path().empty() && !file->Commit(error))
      return false;
  return true;
}

void IInterruptibleRun::StartedStreaming()
{
  const std::lock_guard<std::mutex> lock(mMutex);
  mStreaming = true;
}

int IInterruptibleRun::Finish(int status) const
{
  const int signal = ISignalWatch::Received();
  return signal != 0 ? 128 + signal : status;
}
