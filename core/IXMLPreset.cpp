#include "core/IXMLPreset.h"

#include "core/PresetDocument.h"
#include "core/XmlText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <tinyxml.h>

namespace
{
const char kDefaultPresetFile[] = "/default.qps";

WDL_String DefaultPresetPath(const WDL_String& folder)
{
  WDL_String path(folder.Get());
  path.Append(kDefaultPresetFile);
  return path;
}

// A new file next to path that no one else uses: path + ".tmp-<pid>-<n>". The permission bits
// are those an ordinary create would give (0666 under the process's file-creation mask), or
// those of the file being replaced.
int CreateSiblingFile(const std::string& path, std::string& tempPath)
{
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    tempPath = path + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" +
               std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
      struct stat old;
      if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fd, old.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}

// Writes text to a sibling file, flushes it to the disk and renames it over path. On any error the
// sibling is removed and path is left as it was.
bool ReplaceFile(const std::string& path, const std::string& text)
{
  std::string tempPath;
  const int fd = CreateSiblingFile(path, tempPath);
  if (fd < 0)
    return false;
  FILE* file = fdopen(fd, "wb");
  if (!file)
  {
    close(fd);
    unlink(tempPath.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok)
    unlink(tempPath.c_str());
  return ok;
}

struct FileCloser
{
  void operator()(FILE* file) const { std::fclose(file); }
};

// Loads a preset file with the legacy encoding: bytes are single-byte characters, never UTF-8
// sequences, so any name byte survives as it was written. The file is read into memory and its
// line ends made line feeds (CR LF and a lone CR alike), as the library's own file load does; the
// library's file load is not used because it leaks its buffer when an allocation fails inside.
bool LoadDocument(const WDL_String& path, TiXmlDocument& doc)
{
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.Get(), "rb"));
  if (!file)
    return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    text.append(buffer, n);
  if (std::ferror(file.get()))
    return false;
  file.reset();

  size_t out = 0;
  for (size_t in = 0; in < text.size(); ++in)
  {
    if (text[in] == '\r')
    {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n')
        ++in;
    }
    else
      text[out++] = text[in];
  }
  text.resize(out);

  return xml_text::Parse(doc, text.data(), text.size(), TIXML_ENCODING_LEGACY);
}
} // namespace

bool IXMLPreset::SavePresetFile(iplug::IPlugAU* plug, const WDL_String& path, const WDL_String& presetName)
{
  const std::string text = preset_document::Print(*plug, nullptr, presetName.Get());
  if (text.empty())
    return false;
  return ReplaceFile(path.Get(), text);
}

bool IXMLPreset::SaveDefaultPreset(iplug::IPlugAU* plug, const WDL_String& folder)
{
  // No data folder (no application-support folder could be named): nowhere to write.
  if (!folder.GetLength())
    return false;
  return SavePresetFile(plug, DefaultPresetPath(folder), WDL_String("Init"));
}

bool IXMLPreset::LoadPresetFile(iplug::IPlugAU* plug, const WDL_String& path, WDL_String& presetName,
                                bool atStartup)
{
  std::string name;
  {
    TiXmlDocument doc;
    if (!LoadDocument(path, doc))
      return false;
    const TiXmlElement* preset = preset_document::CheckHeader(doc, *plug, name);
    if (!preset)
      return false;
    presetName.Set(name.c_str());
    if (!preset_document::ReadParams(preset, *plug,
                                     [plug](int idx, double value) { plug->GetParam(idx)->Set(value); }))
      return false;
  }

  plug->ModifyCurrentPreset(name.c_str());
  if (!atStartup)
  {
    plug->RestorePreset(plug->GetCurrentPresetIdx());
    plug->ModifyCurrentPreset(name.c_str());
    plug->InformHostOfPresetChange();
  }
  return true;
}

bool IXMLPreset::LoadDefaultPreset(iplug::IPlugAU* plug, const WDL_String& folder)
{
  if (!folder.GetLength())
    return false;
  WDL_String presetName;
  return LoadPresetFile(plug, DefaultPresetPath(folder), presetName, true);
}

bool IXMLPreset::ReadPresetFileValues(iplug::IPlugAU* plug, const WDL_String& path, double* values,
                                      WDL_String& presetName)
{
  TiXmlDocument doc;
  if (!LoadDocument(path, doc))
    return false;
  std::string name;
  const TiXmlElement* preset = preset_document::CheckHeader(doc, *plug, name);
  if (!preset)
    return false;
  presetName.Set(name.c_str());
  return preset_document::ReadParams(preset, *plug, [values](int idx, double value) { values[idx] = value; });
}
