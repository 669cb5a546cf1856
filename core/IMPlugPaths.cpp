#include "core/IMPlugPaths.h"

#include "kit/IPlugPaths.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace
{
// A line of the settings file is read in pieces of at most this many characters.
constexpr int kIniPieceLen = 2047;

void MakeFolderIfMissing(const char* path)
{
  struct stat info;
  if (stat(path, &info) == 0)
    return;
  // Another instance may make it between the two calls; its folder is as good as ours.
  mkdir(path, 0777);
}
} // namespace

void IMPlugPaths::CreateDataFolders()
{
  mDataFolder.Set("");
  mAUFolder.Set("");
  WDL_String appSupport;
  if (!iplug::AppSupportPath(appSupport, false) || !appSupport.GetLength())
    return;

  mDataFolder.Set(appSupport.Get());
  mDataFolder.Append("/TALVO");
  MakeFolderIfMissing(mDataFolder.Get());

  mAUFolder.Set(mDataFolder.Get());
  mAUFolder.Append("/AU");
  MakeFolderIfMissing(mAUFolder.Get());
}

bool IMPlugPaths::ReadIniLine(const char* piece, const char* key, int& value)
{
  if (!piece || !key)
    return false;
  const size_t keyLen = std::strlen(key);
  if (std::strncmp(piece, key, keyLen) != 0 || piece[keyLen] != '=')
    return false;

  const char* p = piece + keyLen + 1;
  while (*p && std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p)))
    return false;

  // The magnitude stops growing one above INT_MAX, so a long run of digits saturates instead of
  // wrapping.
  constexpr unsigned long long kCap = static_cast<unsigned long long>(INT_MAX) + 1;
  unsigned long long magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
  {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    if (magnitude > kCap)
      magnitude = kCap;
  }
  if (negative)
    value = magnitude >= kCap ? INT_MIN : -static_cast<int>(magnitude);
  else
    value = magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
  return true;
}

int IMPlugPaths::GetIniInt(const char* key, int defaultValue) const
{
  if (!mDataFolder.GetLength())
    return defaultValue;
  WDL_String path(mDataFolder.Get());
  path.Append("/plugin.ini");
  FILE* file = std::fopen(path.Get(), "rb");
  if (!file)
    return defaultValue;

  int result = defaultValue;
  char piece[kIniPieceLen + 1];
  while (std::fgets(piece, sizeof piece, file))
    ReadIniLine(piece, key, result);
  std::fclose(file);
  return result;
}
