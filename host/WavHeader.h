#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/types.h>

// What a RIFF WAVE header says, read chunk by chunk up to its data chunk: the talvo command's own
// look at a file beside libsndfile's, for what libsndfile does not tell (the count a header
// claims, which field of a header it refuses).
struct IWavHeader
{
  bool isWav = false;     // "RIFF....WAVE"
  bool hasFormat = false; // a format chunk of at least 16 bytes
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t blockAlign = 0;
  bool hasData = false;   // a data chunk's header
  uint32_t dataBytes = 0; // the size it gives

  // Reads size bytes at offset into bytes; false when they are not all there.
  using IReadAt = std::function<bool(void* bytes, size_t size, off_t offset)>;
  static IWavHeader Read(const IReadAt& readAt);
  // From the first bytes of a file (fewer than the whole header gives what they hold).
  static IWavHeader FromBytes(const unsigned char* bytes, size_t size);
  // From the start of a file descriptor (pread: its offset stays where it is).
  static IWavHeader FromFile(int fd);

  // The frames the data chunk's size gives, or -1 when it gives none: a size of 0, or one that
  // a writer that could not go back to the header leaves (0xFFFFFFFF; sox's 0x7FFFF000).
  long long ClaimedFrames() const;
};

// True when a data size in a header is one a writer leaves that cannot go back to the header to
// write the real one: 0xFFFFFFFF, and sox's 0x7FFFF000 in a WAV file or, with aiff, 0x7F000000
// in an AIFF file.
bool IsUnwrittenDataSize(uint64_t bytes, bool aiff);
