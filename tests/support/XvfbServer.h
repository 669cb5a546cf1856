#pragma once

// A display server of the test program's own: Xvfb on a free display (it picks one with
// -displayfd), started at the first use, $DISPLAY pointed at it, ended with the program however
// the program ends.
//
//   ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";

#include "tests/support/TiedChild.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace talvo_test
{
// Xvfb started for this process, ended with it.
class Xvfb
{
public:
  Xvfb()
  {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    const std::string fd = std::to_string(fds[1]);
    // -noreset: an X server resets when its last client goes, and refuses connections meanwhile;
    // between two tests every client has gone, and the next test's XOpenDisplay would race it.
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                     "1280x1100x24", "-nolisten",  "tcp", "-noreset"};
    // Ended with the program however the program ends (tests/support/TiedChild.h).
    mPid = SpawnTied(args, "/dev/null", fds[0]);
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (mPid && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
    {
      mDisplay = ":" + number;
      setenv("DISPLAY", mDisplay.c_str(), 1);
    }
  }
  ~Xvfb()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGTERM);
      int status = 0;
      waitpid(mPid, &status, 0);
    }
  }
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = 0;
  std::string mDisplay;
};

inline Xvfb& Server()
{
  static Xvfb server;
  return server;
}
} // namespace talvo_test
