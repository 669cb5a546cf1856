#pragma once

#include "kit/IPlugPluginBase.h"
#include "kit/IPlugStructs.h"

#include <cstdint>

// The saved-state chunk: the preset document of the current values behind a RIFF-style header.
// All words are unsigned 32-bit little-endian; offsets count from the chunk's first byte.
//
//   0  "RIFF"         4  outer size = bytes from 8 to the end, pad included: 24 + L + (L mod 2)
//   8  1 (version)   12  "QPCM"   16  "QPCS"   20  inner size = bytes from 24 to the text's end: 8 + L
//  24  1 (version)   28  L       32  the L bytes of text, then one byte 0 when L is odd
//
// A mixin without state or virtual operations; each operation takes the plug-in it works on.
// [host-thread: state or open] Every operation: the host's state thread (normally main), or the
// constructing thread; no lock is taken.
class IExtSerializer
{
public:
  static constexpr uint32_t kSavedStateVersion = 1;
  static constexpr int kHeaderSize = 28; // bytes before the text length

  // Appends one chunk holding the current values. Returns whether every header word and the
  // text were appended.
  static bool WriteStateChunk(const iplug::IPluginBase* plug, iplug::IStateChunk& chunk);

  // Reads the chunk at startPos. Returns startPos when it does not begin there (nothing read),
  // -1 when it ends inside the first twelve bytes or inside the header after its tags, the
  // position after the part of the header that was sound when a tag or version differs, and
  // otherwise the position after the whole chunk (by its outer size), whether the text inside was
  // accepted or not. A position that would not fit an int counts as a chunk that ends early: -1.
  // The result alone does not tell whether any value was read; textApplied (when given) says
  // whether the text inside was accepted and applied in full, for callers that must tell the user
  // that a state was not restored.
  static int ReadStateChunk(iplug::IPluginBase* plug, const iplug::IStateChunk& chunk, int startPos,
                            bool* textApplied = nullptr);

  // Appends the seven header words with both sizes 0 and returns whether they all went in; start
  // gets the chunk's position.
  static bool AppendHeader(iplug::IStateChunk& chunk, int& start);
  // Stores both sizes of the chunk that begins at start, which runs to the chunk's end, and
  // appends their pad bytes.
  static void CompleteSizes(iplug::IStateChunk& chunk, int start);
};
