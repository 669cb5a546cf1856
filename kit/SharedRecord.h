#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace iplug
{
// A record of N pointer-sized words that one writer at a time changes while other threads read it
// without a lock (a sequence lock): a read that overlaps a change says so instead of returning a
// mix of the old and the new words. Every word is an atomic, so no access is a data race.
template <size_t N> class ISharedRecord
{
public:
  using Words = std::array<uintptr_t, N>;

  // [any-thread] The writer, one at a time (the caller serialises writers). Never blocks a reader.
  void Write(const Words& words) noexcept
  {
    const uint32_t sequence = mSequence.load(std::memory_order_relaxed);
    mSequence.store(sequence + 1, std::memory_order_relaxed);
    // Orders the odd sequence before the new words: a reader that sees any new word then sees
    // the sequence move.
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < N; ++i)
      mWords[i].store(words[i], std::memory_order_relaxed);
    mSequence.store(sequence + 2, std::memory_order_release);
  }

  // [any-thread] True with the record whole in words, false when a change was in progress or came
  // during the read (words then hold nothing useful). No lock, no allocation, no system call.
  bool TryRead(Words& words) const noexcept
  {
    const uint32_t before = mSequence.load(std::memory_order_acquire);
    if (before & 1u)
      return false;
    for (size_t i = 0; i < N; ++i)
      words[i] = mWords[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return mSequence.load(std::memory_order_relaxed) == before;
  }

private:
  std::atomic<uint32_t> mSequence{0};
  std::array<std::atomic<uintptr_t>, N> mWords{};
};

// A record that a reader always gets whole, old or new: the writer fills the copy readers are not
// directed to, then directs them to it. A read retries only when the writer has finished a change
// during it, so a writer stopped half way never holds a reader up.
template <size_t N> class IDoubleBufferedRecord
{
public:
  using Words = typename ISharedRecord<N>::Words;

  // [any-thread] The writer, one at a time (the caller serialises writers).
  void Write(const Words& words) noexcept
  {
    const uint32_t next = mCurrent.load(std::memory_order_relaxed) ^ 1u;
    mCopies[next].Write(words);
    mCurrent.store(next, std::memory_order_release);
  }

  // [any-thread] The words of the last finished Write (all zero before the first). No lock, no
  // allocation, no system call.
  Words Read() const noexcept
  {
    Words words;
    while (!mCopies[mCurrent.load(std::memory_order_acquire)].TryRead(words))
    {
    }
    return words;
  }

private:
  ISharedRecord<N> mCopies[2];
  std::atomic<uint32_t> mCurrent{0};
};

// [any-thread] The words of a record that holds pointers and procedures, and back.
template <typename T> uintptr_t WordOf(T* pointer)
{
  return reinterpret_cast<uintptr_t>(pointer);
}

template <typename T> T* PointerOf(uintptr_t word)
{
  return reinterpret_cast<T*>(word);
}

template <typename Proc> Proc ProcedureOf(uintptr_t word)
{
  return reinterpret_cast<Proc>(word);
}
} // namespace iplug
