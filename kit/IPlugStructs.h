#pragma once

#include "kit/IPlugConstants.h"
#include "kit/Utf8.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace iplug
{
// Growable byte buffer in which states and presets are serialised. Words are stored little-endian
// whatever the machine, so a chunk written on one machine reads the same on another. Storage grows
// in steps of kStateChunkGrowth bytes. Copies copy the bytes.
// [any-thread] One owner at a time (no locking).
class IStateChunk
{
public:
  static constexpr int kStateChunkGrowth = 4096;

  // Appends size bytes and returns the new size. Returns -1 and leaves the chunk as it was when
  // the bytes cannot be held (memory exhausted, or more than INT_MAX bytes in all).
  int PutBytes(const void* data, int size)
  {
    if (size <= 0)
      return Size();
    if (size > INT_MAX - Size())
      return -1;
    const size_t needed = mBytes.size() + static_cast<size_t>(size);
    try
    {
      if (needed > mBytes.capacity())
      {
        const size_t step = static_cast<size_t>(kStateChunkGrowth);
        mBytes.reserve((needed + step - 1) / step * step);
      }
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    catch (const std::bad_alloc&)
    {
      return -1;
    }
    return Size();
  }

  // Appends a 32-bit word, least significant byte first; result as PutBytes.
  int PutU32(uint32_t word)
  {
    uint8_t bytes[4];
    EncodeU32(word, bytes);
    return PutBytes(bytes, 4);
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

  // Reads the little-endian word at startPos; returns startPos + 4, or -1 (word untouched) when
  // fewer than four bytes lie there.
  int GetU32(uint32_t& word, int startPos) const
  {
    uint8_t bytes[4];
    const int pos = GetBytes(bytes, 4, startPos);
    if (pos >= 0)
      word = DecodeU32(bytes);
    return pos;
  }

  // Overwrites size bytes from pos on. All of them must lie inside the chunk: false, and nothing
  // changed, otherwise.
  bool SetBytes(int pos, const void* data, int size)
  {
    if (pos < 0 || size < 0 || pos > Size() - size)
      return false;
    if (size > 0)
      std::memcpy(mBytes.data() + pos, data, static_cast<size_t>(size));
    return true;
  }

  // Overwrites the word at pos (little-endian); false when it does not lie inside the chunk.
  bool SetU32(int pos, uint32_t word)
  {
    uint8_t bytes[4];
    EncodeU32(word, bytes);
    return SetBytes(pos, bytes, 4);
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  bool IsEmpty() const { return mBytes.empty(); }
  // Cuts or lengthens the chunk (new bytes are 0).
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }
  // Empties the chunk and frees its storage.
  void Clear() { std::vector<uint8_t>().swap(mBytes); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }

  bool operator==(const IStateChunk& other) const { return mBytes == other.mBytes; }
  bool operator!=(const IStateChunk& other) const { return !(*this == other); }

  static void EncodeU32(uint32_t word, uint8_t* bytes)
  {
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  }
  static uint32_t DecodeU32(const uint8_t* bytes)
  {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }

private:
  std::vector<uint8_t> mBytes;
};

// One preset slot: a state in a chunk under a name of at most kMaxPresetNameLen characters.
// [any-thread] One owner at a time.
struct IPreset
{
  IPreset() { std::strcpy(mName, "empty"); }

  // Copies at most kMaxPresetNameLen bytes of name (null gives ""). A longer name is cut between
  // two characters, so that a UTF-8 name stays well-formed.
  void SetName(const char* name)
  {
    size_t n = 0;
    if (name)
      n = Utf8CutLength(name, strnlen(name, static_cast<size_t>(kMaxPresetNameLen) + 4),
                        static_cast<size_t>(kMaxPresetNameLen));
    if (n)
      std::memmove(mName, name, n);
    mName[n] = '\0';
  }

  bool mInitialized = false;
  char mName[kMaxPresetNameLen + 1];
  IStateChunk mChunk;
};
} // namespace iplug
