/*
 * Walks RIFF chunks through a reader the caller supplies, so the same parse serves an in-memory
 * prefix and an open file, stopping at the first data chunk. Fields stay at their zero defaults
 * for whatever was not found.
 */
#include "host/WavHeader.h"

#include <cstring>
#include <unistd.h>

namespace
{
uint32_t Word16(const unsigned char* p)
{
  // Little-endian, as RIFF stores its integers.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Word32(const unsigned char* p)
{
  return Word16(p) | Word16(p + 2) << 16;
}
} // namespace

bool IsUnwrittenDataSize(uint64_t bytes, bool aiff)
{
  return bytes == 0xFFFFFFFFull || bytes == (aiff ? 0x7F000000ull : 0x7FFFF000ull);
}

IWavHeader IWavHeader::Read(const IReadAt& readAt)
{
  IWavHeader header;
  unsigned char riff[12];
  if (!readAt(riff, 12, 0) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return header;
  header.isWav = true;
  unsigned char chunk[8];
  // Chunks start after the 12-byte RIFF header, and the walk ends when a chunk's 8-byte header
  // cannot be read whole.
  for (off_t at = 12; readAt(chunk, 8, at);)
  {
    const uint32_t size = Word32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
    {
      unsigned char format[16];
      if (!readAt(format, 16, at + 8))
        return header;
      header.hasFormat = true;
      header.channels = Word16(format + 2);
      header.sampleRate = Word32(format + 4);
      header.blockAlign = Word16(format + 12);
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      header.hasData = true;
      header.dataBytes = size;
      return header;
    }
    // Chunk bodies are padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
    at += 8 + static_cast<off_t>(size) + static_cast<off_t>(size % 2);
  }
  return header;
}

IWavHeader IWavHeader::FromBytes(const unsigned char* bytes, size_t size)
{
  return Read(
      [bytes, size](void* to, size_t n, off_t at)
      {
        // at is checked against size before the subtraction, so size - at cannot wrap around.
        if (at < 0 || static_cast<size_t>(at) > size || n > size - static_cast<size_t>(at))
          return false;
        std::memcpy(to, bytes + at, n);
        return true;
      });
}

IWavHeader IWavHeader::FromFile(int fd)
{
  return Read([fd](void* to, size_t n, off_t at) { return pread(fd, to, n, at) == static_cast<ssize_t>(n); });
}

long long IWavHeader::ClaimedFrames() const
{
  if (!hasData || blockAlign == 0 || dataBytes == 0 || IsUnwrittenDataSize(dataBytes, false))
    return -1;
  return static_cast<long long>(dataBytes) / blockAlign;
}
