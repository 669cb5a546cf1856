#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace iplug
{
class IPendingFile;
}

// The signals that stop a talvo command: Ctrl-C (SIGINT), kill's default (SIGTERM), a terminal
// that goes away (SIGHUP) and, for the commands that write files, Ctrl-\ (SIGQUIT). One mechanism
// for every command: the handler records the first signal's number and writes a byte to a pipe of
// its own, both async-signal-safe; whatever the command does about it runs outside the handler.
// A signal that was ignored when talvo started (nohup, a shell's background job) stays ignored.
//
// Main thread only; one watch at a time.
class ISignalWatch
{
public:
  explicit ISignalWatch(std::initializer_list<int> signals);
  // Puts back what each signal did before.
  ~ISignalWatch();
  ISignalWatch(const ISignalWatch&) = delete;
  ISignalWatch& operator=(const ISignalWatch&) = delete;

  // The first signal caught, 0 until then. Any thread.
  static int Received();
  // Readable once a signal has been caught (for poll). Any thread.
  static int Fd();

private:
  struct ISaved;
  std::vector<ISaved> mSaved;
};

// A run that writes files (talvo process, demo, editor --png): when one of the four signals comes
// before the run puts its files in place, a thread of its own removes every temporary file the run
// has made, says "talvo: interrupted; nothing written" and ends the process with status 128 + the
// signal's number, whatever the run is doing meanwhile (reading a pipe that gives nothing, inside
// the plug-in). A signal that comes while the files are put in place waits for that to end; the run
// then ends with that status (Finish). Existing files are never touched.
//
// Main thread only (the watching thread is its own).
class IInterruptibleRun
{
public:
  IInterruptibleRun();
  // Stops watching; the signals do what they did before.
  ~IInterruptibleRun();
  IInterruptibleRun(const IInterruptibleRun&) = delete;
  IInterruptibleRun& operator=(const IInterruptibleRun&) = delete;

  // file.Create(path), the temporary file noted for removal on a signal.
  bool Create(iplug::IPendingFile& file, const std::string& path, std::string& error);
  // Commits the files in order (those never created are left out); a signal meanwhile waits.
  // With runEnds, these are the run's outputs: a signal from now on no longer stops the run.
  // False, with error, at the first that fails.
  bool Commit(std::initializer_list<iplug::IPendingFile*> files, std::string& error, bool runEnds = true);
  // From now on the run has written to the standard output: an interruption says that what it
  // wrote there is cut short.
  void StartedStreaming();
  // status, or 128 + the signal's number when a signal came while the files were put in place.
  int Finish(int status) const;

private:
  void Watch();

  ISignalWatch mSignals;
  int mStop[2] = {-1, -1};
  int mErrors = -1; // standard error as it was when the run began
  std::mutex mMutex;
  std::vector<std::string> mTemporaries;
  bool mEnding = false;
  bool mStreaming = false;
  std::thread mThread;
};
