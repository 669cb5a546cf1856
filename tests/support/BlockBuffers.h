#pragma once

// What the rigs that run blocks share: one buffer per channel with the pointer list a block is
// handed, noise to fill them, and the direct store of a parameter copy.

#include "engine/Engine.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

namespace talvo_test
{

// Distinguishable content for every input channel: white noise with a per-channel seed.
inline void FillNoise(std::vector<double>& buf, uint32_t seed, double level = 0.5)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-level, level);
  for (double& v : buf)
    v = dist(gen);
}

// One buffer per channel and the pointer list a block is handed.
struct ChannelBuffers
{
  std::vector<std::vector<double>> data;
  std::vector<double*> ptrs;

  void Resize(int nChannels, int nFrames, double fill = 0.0)
  {
    data.assign(nChannels, std::vector<double>(nFrames, fill));
    ptrs.resize(nChannels);
    for (int c = 0; c < nChannels; ++c)
      ptrs[c] = data[c].data();
  }
  void Fill(double v)
  {
    for (auto& ch : data)
      for (double& x : ch)
        x = v;
  }
  std::vector<double>& operator[](size_t channel) { return data[channel]; }
  const std::vector<double>& operator[](size_t channel) const { return data[channel]; }
  size_t size() const { return data.size(); }
};

// A parameter copy (or another shared value) set directly, as the parameter handler would store it.
template <typename T, typename V> void Store(std::atomic<T>& a, V v)
{
  a.store(static_cast<T>(v), std::memory_order_relaxed);
}

template <typename T, typename V> void Store(IParamCopy<T>& a, V v)
{
  a.store(static_cast<T>(v), std::memory_order_relaxed);
}

} // namespace talvo_test
