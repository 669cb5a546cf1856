#include "core/IXMLParameters.h"

#include "core/PresetDocument.h"
#include "core/XmlText.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml.h>

namespace
{
bool AppendText(const std::string& text, iplug::IStateChunk& chunk)
{
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX - 4))
    return false;
  const int start = chunk.Size();
  if (chunk.PutU32(static_cast<uint32_t>(text.size())) < 0 ||
      chunk.PutBytes(text.data(), static_cast<int>(text.size())) < 0)
  {
    chunk.Resize(start);
    return false;
  }
  return true;
}
} // namespace

bool IXMLParameters::WriteParamsXML(const iplug::IPluginBase* plug, iplug::IStateChunk& chunk)
{
  return AppendText(preset_document::Print(*plug, nullptr, plug->GetPresetName(0)), chunk);
}

bool IXMLParameters::WriteValuesXML(const iplug::IPluginBase* plug, const double* values,
                                    iplug::IStateChunk& chunk, const char* presetName)
{
  return AppendText(preset_document::Print(*plug, values, presetName ? presetName : ""), chunk);
}

int IXMLParameters::ReadParamsXML(iplug::IPluginBase* plug, const iplug::IStateChunk& chunk, int pos)
{
  // Positions are added in 64 bits: a damaged length can then neither wrap around nor point
  // outside the chunk.
  const int64_t size = chunk.Size();
  uint32_t length = 0;
  if (pos < 0 || pos + int64_t{4} > size || chunk.GetU32(length, pos) < 0)
    return 0;
  const int64_t end = pos + int64_t{4} + length;

  std::string text;
  if (end <= size)
  {
    const char* bytes = reinterpret_cast<const char*>(chunk.GetData()) + pos + 4;
    const void* nul = std::memchr(bytes, '\0', length);
    text.assign(bytes, nul ? static_cast<const char*>(nul) - bytes : static_cast<ptrdiff_t>(length));
  }
  if (text.empty())
    return 0;

  TiXmlDocument doc;
  if (!xml_text::Parse(doc, text.data(), text.size(), TIXML_DEFAULT_ENCODING))
    return 0;
  std::string presetName;
  const TiXmlElement* preset = preset_document::CheckHeader(doc, *plug, presetName);
  if (!preset)
    return 0;
  // Renamed before the values are examined: a failure below leaves slot 0 with the new name.
  if (iplug::IPreset* slot = plug->GetPreset(0))
    slot->SetName(presetName.c_str());
  bool anySet = false;
  const bool read = preset_document::ReadParams(preset, *plug,
                                                [plug, &anySet](int idx, double value)
                                                {
                                                  plug->GetParam(idx)->Set(value);
                                                  anySet = true;
                                                });
  doc.Clear();

  // A document refused part way keeps the values set before the element that stopped it, so the
  // handler still hears of every parameter: what the plug-in plays and shows follows what its
  // parameters hold, and the crossovers are put in order.
  if (read || anySet)
    plug->OnParamReset(iplug::kSourcePresetRecall);
  return read ? static_cast<int>(end) : 0;
}
