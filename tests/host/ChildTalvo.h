#pragma once

// talvo run as a child of the test (tied to it, as tests/support/TiedChild.h ties its children), for
// what a shell cannot time: its standard input a pipe the
// test writes to at its own pace, its standard error to a file, and signals sent at moments the
// test waits for (a file appearing in a folder, through inotify), never after a delay.
//
//   ChildTalvo talvo({"process", "-", out}, errors);
//   talvo.Feed(header);
//   ASSERT_TRUE(WaitForNewFiles(folder, ".talvo-", 1, watch));
//   talvo.Signal(SIGTERM);
//   EXPECT_EQ(talvo.Wait().exitStatus, 143);

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TALVO_EXECUTABLE
#error "the child process tests need the path of the talvo executable"
#endif

namespace talvo_test
{
// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd
{
  int exitStatus = -1; // -1 when it did not exit
  int signal = 0;      // the signal that ended it, 0 when it exited
};

class ChildTalvo
{
public:
  // Starts talvo with args; its standard input is a pipe (Feed, CloseInput), its standard error
  // goes to errorsFile and, with outputFile, its standard output to that file. The stopping
  // signals start at their defaults (a test runner may run the tests with some ignored), except
  // those in ignored.
  ChildTalvo(const std::vector<std::string>& args, const std::string& errorsFile,
             const std::string& outputFile = std::string(), const std::vector<int>& ignored = {})
  {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
      return;
    std::vector<std::string> all = {TALVO_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
      argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    mPid = fork();
    if (mPid == 0)
    {
      // Tied to the test program: it never outlives a test that crashes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(127);
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        std::signal(s, SIG_DFL);
      for (const int s : ignored)
        std::signal(s, SIG_IGN);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      dup2(input[0], 0);
      const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors >= 0)
        dup2(errors, 2);
      if (!outputFile.empty())
      {
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0)
          dup2(output, 1);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (mPid < 0)
      mPid = 0;
    close(input[0]);
    mInput = input[1];
  }
  ~ChildTalvo()
  {
    CloseInput();
    if (mPid > 0 && !mEnded)
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  ChildTalvo(const ChildTalvo&) = delete;
  ChildTalvo& operator=(const ChildTalvo&) = delete;

  bool Started() const { return mPid > 0; }
  pid_t Pid() const { return mPid; }

  // Writes bytes to its standard input (waits while the pipe is full and the child reads on).
  // False when the child no longer reads (its end closed: no SIGPIPE for the test).
  bool Feed(const std::string& bytes)
  {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    bool fed = true;
    for (size_t at = 0; at < bytes.size();)
    {
      const ssize_t n = write(mInput, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
      {
        fed = false;
        break;
      }
      at += static_cast<size_t>(n);
    }
    // The SIGPIPE a closed pipe raised, taken before the signal is let through again.
    const timespec now = {0, 0};
    if (!fed)
      sigtimedwait(&pipeSignal, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return fed;
  }
  void CloseInput()
  {
    if (mInput >= 0)
      close(mInput);
    mInput = -1;
  }

  bool Signal(int signal) const { return mPid > 0 && kill(mPid, signal) == 0; }

  // How it ended; a child still running after timeoutMs (a bound for a hung child, not a pace) is
  // killed and reported as ended by SIGKILL.
  ChildEnd Wait(int timeoutMs = 60000)
  {
    ChildEnd end;
    if (mPid <= 0)
      return end;
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, mPid, 0));
    if (pidFd >= 0)
    {
      pollfd p = {pidFd, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) == 0)
        kill(mPid, SIGKILL);
      close(pidFd);
    }
    int status = 0;
    if (waitpid(mPid, &status, 0) != mPid)
      return end;
    mEnded = true;
    if (WIFEXITED(status))
      end.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      end.signal = WTERMSIG(status);
    return end;
  }

private:
  pid_t mPid = 0;
  int mInput = -1;
  bool mEnded = false;
};

// Files made in a folder from now on, named with a prefix (inotify).
class FolderWatch
{
public:
  explicit FolderWatch(const std::string& folder) : mFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
  {
    if (mFd >= 0)
      inotify_add_watch(mFd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch()
  {
    if (mFd >= 0)
      close(mFd);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until count distinct files whose names start with prefix have been made (at most
  // timeoutMs, a bound for a hung child); their names.
  std::set<std::string> WaitForFiles(const std::string& prefix, size_t count, int timeoutMs = 60000)
  {
    alignas(inotify_event) char buffer[4096];
    while (mSeen.size() < count)
    {
      pollfd p = {mFd, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0)
        break;
      const ssize_t n = read(mFd, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;)
      {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strncmp(event->name, prefix.c_str(), prefix.size()) == 0)
          mSeen.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return mSeen;
  }

private:
  int mFd;
  std::set<std::string> mSeen;
};
} // namespace talvo_test
