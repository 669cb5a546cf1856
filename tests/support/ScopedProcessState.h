#pragma once

// Process-wide settings a test changes for one scope: an environment variable, the file-creation
// mask.

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace talvo_test
{
// Sets (or, with null, unsets) an environment variable for one scope and puts it back after.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value) : mName(name)
  {
    const char* old = std::getenv(name);
    mHadValue = old != nullptr;
    if (old)
      mOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv()
  {
    if (mHadValue)
      setenv(mName.c_str(), mOld.c_str(), 1);
    else
      unsetenv(mName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string mName;
  std::string mOld;
  bool mHadValue = false;
};

// Sets the process's file-creation mask for one scope and puts the old one back after.
class ScopedUmask
{
public:
  explicit ScopedUmask(mode_t mask) : mOld(umask(mask)) {}
  ~ScopedUmask() { umask(mOld); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
  mode_t mOld;
};
} // namespace talvo_test
