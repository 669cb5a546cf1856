#pragma once

#include <cstdlib>
#include <string>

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
} // namespace talvo_test
