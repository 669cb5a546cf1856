#pragma once

// Drives one plug-in instance as the host's audio side would: channel lists and connections,
// sample rate, block size, host, and render calls through the processor base. Buffers are owned
// here, one per channel of each list, and refilled per block by the tests.

#include "core/TALVO.h"
#include "tests/core/EngineReference.h"
#include "tests/core/TestDataHome.h" // instances keep out of the real user's data folder

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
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
};

template <typename T, typename V> void Store(std::atomic<T>& a, V v)
{
  a.store(static_cast<T>(v), std::memory_order_relaxed);
}

template <typename T, typename V> void Store(IParamCopy<T>& a, V v)
{
  a.store(static_cast<T>(v), std::memory_order_relaxed);
}

struct EngineHarness
{
  std::unique_ptr<TALVO> plug;
  ChannelBuffers in, out;
  int nFrames = 0;

  // Constructs at the kit's default rate (what every instance sees at construction) and then, like
  // a host, sets rate and block size and resets when they differ.
  explicit EngineHarness(double sampleRate = 44100.0, int blockSize = 512)
  {
    plug = std::make_unique<TALVO>(MakeTALVOInstanceInfo());
    SetLayout(2, 2);
    if (sampleRate != plug->SampleRate() || blockSize != plug->BlockSize())
    {
      plug->SetSampleRate(sampleRate);
      plug->SetBlockSize(blockSize);
      plug->OnReset();
    }
    SetFrames(blockSize);
  }

  iplug::IPlugProcessor& Processor() { return *plug; }

  // nIn and nOut connected channels from the start of each list; the lists are at least as long as
  // the product's (4 in, 2 out) and as long as asked.
  void SetLayout(int nIn, int nOut, int outListSize = 0, int inListSize = 0)
  {
    iplug::IPlugProcessor& p = Processor();
    const int inSize = std::max({4, nIn, inListSize});
    const int outSize = std::max({2, nOut, outListSize});
    p.SetChannelListSize(iplug::kInput, inSize);
    p.SetChannelListSize(iplug::kOutput, outSize);
    p.SetChannelConnections(iplug::kInput, 0, p.MaxNChannels(iplug::kInput), false);
    p.SetChannelConnections(iplug::kOutput, 0, p.MaxNChannels(iplug::kOutput), false);
    p.SetChannelConnections(iplug::kInput, 0, nIn, true);
    p.SetChannelConnections(iplug::kOutput, 0, nOut, true);
    SetFrames(nFrames);
  }

  void SetFrames(int n)
  {
    nFrames = n;
    const int frames = std::max(n, 1);
    in.Resize(Processor().MaxNChannels(iplug::kInput), frames);
    out.Resize(Processor().MaxNChannels(iplug::kOutput), frames);
  }

  void NoiseIn(uint32_t seed)
  {
    for (size_t c = 0; c < in.data.size(); ++c)
      FillNoise(in.data[c], seed * 31u + static_cast<uint32_t>(c) + 1u);
  }

  void Run() { Processor().ProcessBlock(in.ptrs.data(), out.ptrs.data(), nFrames); }

  // The copies the engine reads, set directly as the parameter handler would store them.
  void Apply(const RefParams& p)
  {
    TALVO& t = *plug;
    Store(t.mByPass, p.byPass);
    Store(t.mProcessingMode, p.processingMode);
    Store(t.mFilterSlope, p.filterSlope);
    Store(t.mMonitorMode, p.monitorMode);
    Store(t.mMonitorPlacement, p.monitorPlacement);
    Store(t.mSwapLeftRight, p.swapLeftRight);
    Store(t.mMonitorSideChain, p.monitorSideChain);
    Store(t.mOutputVolume, p.outputVolume);
    for (int i = 0; i < 4; ++i)
      Store(t.mXOverFreq[i], p.xOverFreq[i]);
    for (int b = 0; b < 5; ++b)
    {
      Store(t.mCHRoute[b], p.chRoute[b]);
      Store(t.mBandGain[b], p.bandGain[b]);
    }
    Processor().SetBypassed(p.hostBypassed);
  }
};

} // namespace talvo_test
