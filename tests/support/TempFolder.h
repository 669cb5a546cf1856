#pragma once

// Temporary folders for the tests: made fresh under the system's temporary folder (or another
// base), removed with everything in them.
//
//   talvo_test::TempFolder dir("talvo-host");   // a new empty folder
//   dir.File("out.wav")                         // a path in it
//   }                                           // folder and contents removed

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace talvo_test
{
// A new empty folder PREFIX-XXXXXX in base, or under the system's temporary folder when base is
// empty; the program stops when none can be made.
inline std::string MakeTempFolder(const char* prefix, std::string base = std::string())
{
  std::error_code ec;
  if (base.empty())
    base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty())
    base = "/tmp";
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(&pattern[0]))
  {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

inline void RemoveFolder(const std::string& path)
{
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

class TempFolder
{
public:
  explicit TempFolder(const char* prefix = "talvo-test") : mPath(MakeTempFolder(prefix)) {}
  ~TempFolder() { RemoveFolder(mPath); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};
} // namespace talvo_test
