#pragma once

// The clock of the core a benchmark runs on, so that its time can be told in cycles: a chain of
// dependent 64-bit multiplications (three cycles each on the x86 processors of the last decade),
// the shortest of several timings. Measured while the core runs scalar code; under heavy vector
// code it may run a few percent slower. Zero where the chain is not written (other architectures).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

inline double CoreClockHz()
{
#if defined(__x86_64__)
  static const double hz = []
  {
    double best = 1e30;
    for (int r = 0; r < 20; ++r)
    {
      uint64_t x = 1;
      const uint64_t m = 3;
      const long n = 2000000;
      const auto t0 = std::chrono::steady_clock::now();
      for (long i = 0; i < n; i += 4)
        __asm__ volatile("imul %1, %0\n\timul %1, %0\n\timul %1, %0\n\timul %1, %0" : "+r"(x) : "r"(m));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return 3.0 * 2000000 / best;
  }();
  return hz;
#else
  return 0.0;
#endif
}

// Adds the counter cycles_per_section: the core's cycles per filter section a frame runs (each of
// the two banks' 16 filters has 2 or 4 sections), for a benchmark that processed `frames` frames.
// An inverted rate, so the console prints it with the unit "s".
inline void CountCyclesPerSection(benchmark::State& state, double frames, int sectionsPerFrame)
{
  const double hz = CoreClockHz();
  if (hz > 0.0)
    state.counters["cycles_per_section"] = benchmark::Counter(
        frames * sectionsPerFrame / hz, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
