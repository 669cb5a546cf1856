#pragma once

// What the fuzz targets share: a private data folder for the instances they make, and the check
// that turns a broken rule into a finding.

#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace talvo_fuzz
{
// A fresh folder that $XDG_DATA_HOME points at for the rest of the run, so that no instance a
// target makes touches the user's data folder; removed at exit. In memory where the system has a
// shared-memory folder: the preset writer flushes every file it saves to the disk.
inline const std::string& UsePrivateDataHome()
{
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string* const home = []
  {
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0;
    const std::string path = talvo_test::MakeTempFolder("talvo-fuzz", shm ? "/dev/shm" : "");
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    std::atexit([] { talvo_test::RemoveFolder(*home); });
    return new std::string(path);
  }();
  return *home;
}
} // namespace talvo_fuzz

namespace talvo_fuzz
{
// The four crossover values (Hz) in order: inside 10..22000 Hz, each at least 1 Hz above the one
// below, up to the rounding error a written-back value may carry (its normalised round trip).
inline bool CrossoversInOrder(const double (&f)[4])
{
  constexpr double kWriteBackHz = 1e-9;
  if (!(f[0] >= 10.0 && f[3] <= 22000.0))
    return false;
  for (int k = 0; k < 3; ++k)
    if (!(f[k + 1] - f[k] >= 1.0 - kWriteBackHz))
      return false;
  return true;
}
} // namespace talvo_fuzz

// A rule of the reader was broken: report it and abort, which libFuzzer records as a crash.
#define TALVO_FUZZ_CHECK(condition)                                                                          \
  do                                                                                                         \
  {                                                                                                          \
    if (!(condition))                                                                                        \
    {                                                                                                        \
      std::fprintf(stderr, "talvo fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (0)
