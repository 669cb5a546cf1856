#include "core/IXMLPreset.h"

#include "core/PresetDocument.h"
#include "core/XmlText.h"
#include "kit/AUInterface.h"
#include "kit/PendingFile.h"

#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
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

struct FileCloser
{
  void operator()(FILE* file) const { std::fclose(file); }
};

// Loads a preset file with the legacy encoding: bytes are single-byte characters, never UTF-8
// sequences, so any name byte survives as it was written. The file is read into memory and its
// line ends made line feeds (CR LF and a lone CR alike), as the library's own file load does; the
// library's file load is not used because it leaks its buffer when an allocation fails inside.
// A file larger than any state is refused as a damaged one is: one whose size says so before any
// byte is read, and one that turns out larger as it is read (a file that grows, or no regular file).
bool LoadDocument(const WDL_String& path, TiXmlDocument& doc)
{
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.Get(), "rb"));
  if (!file)
    return false;
  struct stat info;
  if (fstat(fileno(file.get()), &info) != 0 || info.st_size > kTalvoMaxStateFileBytes)
    return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
  {
    text.append(buffer, n);
    if (text.size() > static_cast<size_t>(kTalvoMaxStateFileBytes))
      return false;
  }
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
  std::string error;
  return iplug::ReplaceFileContents(path.Get(), text.data(), text.size(), error);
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
    bool anySet = false;
    if (!preset_document::ReadParams(preset, *plug,
                                     [plug, &anySet](int idx, double value)
                                     {
                                       plug->GetParam(idx)->Set(value);
                                       anySet = true;
                                     }))
    {
      // The values set before the element that stopped the reading stay set. After start-up the
      // handler and the host hear of them, as a saved state refused part way is passed on; at
      // start-up the kit's reset pass at initialisation brings the copies in line, as after a
      // whole load.
      if (anySet && !atStartup)
      {
        plug->OnParamReset(iplug::kSourcePresetRecall);
        plug->InformHostOfPresetChange();
      }
      return false;
    }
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
