#include "core/IExtSerializer.h"

#include "core/IXMLParameters.h"

#include <climits>
#include <cstring>

namespace
{
bool TagAt(const iplug::IStateChunk& chunk, int64_t pos, const char (&tag)[5])
{
  return std::memcmp(chunk.GetData() + pos, tag, 4) == 0;
}

uint32_t WordAt(const iplug::IStateChunk& chunk, int64_t pos)
{
  return iplug::IStateChunk::DecodeU32(chunk.GetData() + pos);
}

uint32_t Tag(const char (&tag)[5])
{
  return iplug::IStateChunk::DecodeU32(reinterpret_cast<const uint8_t*>(tag));
}

int ToPosition(int64_t pos)
{
  return pos > INT_MAX ? -1 : static_cast<int>(pos);
}
} // namespace

bool IExtSerializer::AppendHeader(iplug::IStateChunk& chunk, int& start)
{
  start = chunk.Size();
  bool ok = chunk.PutU32(Tag("RIFF")) >= 0;
  ok = chunk.PutU32(0) >= 0 && ok;
  ok = chunk.PutU32(kSavedStateVersion) >= 0 && ok;
  ok = chunk.PutU32(Tag("QPCM")) >= 0 && ok;
  ok = chunk.PutU32(Tag("QPCS")) >= 0 && ok;
  ok = chunk.PutU32(0) >= 0 && ok;
  ok = chunk.PutU32(kSavedStateVersion) >= 0 && ok;
  return ok;
}

void IExtSerializer::CompleteSizes(iplug::IStateChunk& chunk, int start)
{
  const uint8_t pad = 0;
  const uint32_t inner = static_cast<uint32_t>(chunk.Size() - (start + 24));
  chunk.SetU32(start + 20, inner);
  if (inner % 2)
    chunk.PutBytes(&pad, 1);
  // Counted after the inner pad byte, so it is always even and its own pad never comes.
  const uint32_t outer = static_cast<uint32_t>(chunk.Size() - (start + 8));
  chunk.SetU32(start + 4, outer);
  if (outer % 2)
    chunk.PutBytes(&pad, 1);
}

bool IExtSerializer::WriteStateChunk(const iplug::IPluginBase* plug, iplug::IStateChunk& chunk)
{
  int start = 0;
  const bool headerOk = AppendHeader(chunk, start);
  const bool textOk = IXMLParameters::WriteParamsXML(plug, chunk);
  CompleteSizes(chunk, start);
  return headerOk && textOk;
}

int IExtSerializer::ReadStateChunk(iplug::IPluginBase* plug, const iplug::IStateChunk& chunk, int startPos,
                                   bool* textApplied)
{
  if (textApplied)
    *textApplied = false;
  // In 64 bits: no start position or size read from a damaged chunk can wrap around.
  const int64_t s = chunk.Size();
  const int64_t p = startPos;
  if (s == 0 || p < 0 || p + 4 > s || !TagAt(chunk, p, "RIFF"))
    return startPos;
  if (p + 12 > s)
    return -1;
  if (WordAt(chunk, p + 8) != kSavedStateVersion)
    return ToPosition(p + 12);
  if (p + 16 > s || !TagAt(chunk, p + 12, "QPCM"))
    return ToPosition(p + 12);
  if (p + 20 > s || !TagAt(chunk, p + 16, "QPCS"))
    return ToPosition(p + 16);
  if (p + 28 > s)
    return -1;
  if (WordAt(chunk, p + 20) == 0 || WordAt(chunk, p + 24) != kSavedStateVersion)
    return ToPosition(p + 28);

  // The text's own verdict is not passed on: a sound header with a foreign or damaged text is
  // stepped over as a whole.
  const int textEnd = IXMLParameters::ReadParamsXML(plug, chunk, static_cast<int>(p + 28));
  if (textApplied)
    *textApplied = textEnd > 0;
  const int64_t outer = WordAt(chunk, p + 4);
  return ToPosition(p + 8 + outer + outer % 2);
}
