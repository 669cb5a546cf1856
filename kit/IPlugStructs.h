#pragma once

#include "kit/IPlugConstants.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace iplug
{
// Growable byte buffer in which states and presets are serialised. Any thread, one owner at a
// time (no locking).
class IStateChunk
{
public:
  // Appends size bytes and returns the new size.
  int PutBytes(const void* data, int size)
  {
    if (size > 0)
    {
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    return Size();
  }

  // Copies size bytes from startPos into data; returns the position after them, or -1 (data
  // untouched) when the chunk holds fewer.
  int GetBytes(void* data, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || startPos > Size() - size)
      return -1;
    if (size > 0)
      std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }
  void Clear() { mBytes.clear(); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }

private:
  std::vector<uint8_t> mBytes;
};

// One preset slot: a state in a chunk under a name. Any thread, one owner at a time.
struct IPreset
{
  IPreset() { std::strcpy(mName, "empty"); }

  bool mInitialized = false;
  char mName[kMaxPresetNameLen + 1];
  IStateChunk mChunk;
};
} // namespace iplug
