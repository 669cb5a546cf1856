/*
 * Finds the per-user or shared data folder from the XDG variables, falling back to the home folder
 * or a fixed path, and creates the per-user folder with any missing parents.
 */
#include "kit/IPlugPaths.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace iplug
{
namespace
{
bool IsAbsolute(const char* path)
{
  return path && path[0] == '/';
}

std::string HomeFolder()
{
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home))
    return home;
  // sysconf gives -1 when the size is undetermined; a 16384-byte buffer is used then.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      IsAbsolute(found->pw_dir))
    return found->pw_dir;
  return std::string();
}

void TrimTrailingSeparators(std::string& path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
}

// mkdir -p with the given mode for the folders it makes; an existing folder is fine.
void MakeFolders(const std::string& path, mode_t mode)
{
  // The search starts at index 1 so the leading '/' yields no empty prefix: /a/b/c tries /a, /a/b,
  // then /a/b/c. A failure other than EEXIST stops it silently.
  for (size_t next = path.find('/', 1);; next = path.find('/', next + 1))
  {
    const std::string part = path.substr(0, next);
    struct stat info;
    if (stat(part.c_str(), &info) != 0 && mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      return;
    if (next == std::string::npos)
      return;
  }
}
} // namespace

bool AppSupportPath(WDL_String& path, bool isSystem)
{
  std::string folder;
  if (isSystem)
  {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Keeps the text before the first ':', or the whole value when it has none.
    folder = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
    if (!IsAbsolute(folder.c_str()))
      folder = "/usr/local/share";
  }
  else
  {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome))
      folder = dataHome;
    else
    {
      const std::string home = HomeFolder();
      if (!home.empty())
        folder = home + "/.local/share";
    }
    TrimTrailingSeparators(folder);
    if (!folder.empty())
      MakeFolders(folder, 0700);
  }
  // Only a lone '/' survives trimming.
  TrimTrailingSeparators(folder);
  path.Set(folder.c_str());
  return !folder.empty();
}
} // namespace iplug
