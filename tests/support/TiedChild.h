#pragma once

// A program the test starts that never outlives the test program, also when the test crashes or
// is killed: the child asks the kernel for SIGKILL when its parent goes (fork, not posix_spawn, so
// that it can ask before exec). The parent is the thread that starts it; the tests start their
// children from the main thread, which lives as long as the program.
//
//   const pid_t pid = talvo_test::SpawnTied({"Xvfb", ...}, "/dev/null");

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace talvo_test
{
// Starts args[0] (looked up in PATH when it has no slash) with args, its standard error to the
// file at errors (created or emptied); closeInChild, when given, is a descriptor the child closes
// before exec (the parent's end of a pipe). Returns the child's id, or 0 when it could not start.
inline pid_t SpawnTied(std::vector<std::string> args, const std::string& errors, int closeInChild = -1)
{
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0)
  {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(127);
    if (closeInChild >= 0)
      close(closeInChild);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0)
      dup2(err, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid > 0 ? pid : 0;
}
} // namespace talvo_test
