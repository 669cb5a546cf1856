#pragma once

// Requests for the Component Manager dispatcher as the host builds them, for the tests that call
// the plug-in's entry.

#include "kit/AUInterface.h"

#include <cstddef>
#include <cstdint>

namespace talvo_test
{
// Arguments as the Component Manager route carries them: one 64-bit word each.
template <typename... T> TalvoComponentParameters Request(int what, T... args)
{
  TalvoComponentParameters p{};
  p.what = what;
  const uint64_t words[] = {0, static_cast<uint64_t>(args)...};
  p.paramCount = sizeof...(args);
  for (size_t i = 0; i < sizeof...(args); ++i)
    p.params[i] = words[i + 1];
  return p;
}

// A pointer as one of those words.
inline uint64_t Word(const void* p)
{
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace talvo_test
