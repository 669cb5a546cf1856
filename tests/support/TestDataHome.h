#pragma once

// Keeps every plug-in instance a test makes away from the real user's data folder. A TALVO
// instance makes "TALVO/AU" in the application-support folder ($XDG_DATA_HOME) and reads its
// settings and default preset from there, so tests point that variable at temporary folders:
//
//   UseTestDataHome();        // once per process: a private folder for every instance made after
//                             // (TalvoRig calls it; test_core also calls it before main)
//   {
//     ScopedDataHome home;    // a fresh, empty folder of the test's own for this scope
//     home.WriteFile("TALVO/plugin.ini", "HasUI=0\n");
//     TALVO plug(MakeTALVOInstanceInfo());
//   }                         // folder removed, the previous $XDG_DATA_HOME back in force

#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace talvo_test
{
// Points $XDG_DATA_HOME of this process at a private temporary folder, once; the folder goes at
// exit. Safe to call any number of times.
inline void UseTestDataHome()
{
  struct ProcessDataHome
  {
    ProcessDataHome() { setenv("XDG_DATA_HOME", mFolder.Path().c_str(), 1); }
    TempFolder mFolder{"talvo-test-data"};
  };
  static ProcessDataHome home;
}

// Every test program that includes this header has its private folder before main runs, so even
// an instance made outside the helpers below stays out of the real home.
inline const bool gTestDataHomeReady = (UseTestDataHome(), true);

// A fresh application-support folder for one scope: $XDG_DATA_HOME points at it until the
// object goes, then at what it pointed at before.
class ScopedDataHome
{
public:
  ScopedDataHome()
  {
    UseTestDataHome();
    if (const char* old = std::getenv("XDG_DATA_HOME"))
    {
      mHadOld = true;
      mOld = old;
    }
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
  }
  ~ScopedDataHome()
  {
    if (mHadOld)
      setenv("XDG_DATA_HOME", mOld.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& Path() const { return mPath; }
  // The instance's data folder and its "AU" subfolder under this home.
  std::string DataFolder() const { return mPath + "/TALVO"; }
  std::string AUFolder() const { return mPath + "/TALVO/AU"; }

  // Writes text to relativePath under the home, making the folders on the way.
  void WriteFile(const std::string& relativePath, const std::string& text) const
  {
    const std::filesystem::path path = std::filesystem::path(mPath) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
      std::perror(path.c_str());
      std::abort();
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

private:
  TempFolder mFolder{"talvo-test-home"};
  const std::string& mPath = mFolder.Path();
  std::string mOld;
  bool mHadOld = false;
};
} // namespace talvo_test
