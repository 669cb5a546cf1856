#pragma once

// The engine alone, driven as the plug-in class drives it, for the engine's behaviour tests: set
// up at the kit's rate and block size (44100 Hz, 1024 frames), as every instance is at
// construction, then retuned to the rate and block size a test asks for, as a host's reset would
// (when they differ); each block given the connection counts of the layout and the side-chain
// offset the plug-in passes (1 when the output list holds two channels, as an Audio Unit's does).
// The reference's parameter sets are applied to the copies. The same names as the core's rig
// (plug, in, out, SetLayout, Run, Processor().SetBypassed), so a test reads alike on both.

#include "tests/engine/OracleEngine.h"
#include "tests/engine/StoreCopies.h"
#include "tests/support/BlockBuffers.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace talvo_test
{

// The engine with what its owner keeps beside it: the engine lock, and the rate it runs at.
struct IHarnessEngine : IEngine
{
  std::recursive_mutex mEngineMutex;
  double SampleRate() const { return mSampleRateCache; }
};

struct EngineHarness
{
  static constexpr double kConstructionRate = 44100.0;
  static constexpr int kConstructionBlockSize = 1024;

  explicit EngineHarness(double sampleRate = 44100.0, int blockSize = 512)
      : plug(std::make_unique<IHarnessEngine>())
  {
    plug->mSampleRateCache = kConstructionRate;
    plug->mBlockSizeCache = kConstructionBlockSize;
    plug->SetUpEngine();
    if (sampleRate != kConstructionRate || blockSize != kConstructionBlockSize)
    {
      plug->mSampleRateCache = sampleRate;
      plug->mBlockSizeCache = blockSize;
      plug->RetuneEngine();
    }
    SetFrames(blockSize);
  }

  // The first nIn inputs and nOut outputs connected, in lists at least as long as the product's
  // (4 in, 2 out) and as long as asked. Every buffer is reset to 0.0.
  void SetLayout(int nIn, int nOut, int outListSize = 0, int inListSize = 0)
  {
    mIn = nIn;
    mOut = nOut;
    mInList = std::max({4, nIn, inListSize});
    mOutList = std::max({2, nOut, outListSize});
    SetFrames(nFrames);
  }

  // n frames a block from now on: every buffer holds n (at least 1) and is reset to 0.0.
  void SetFrames(int n)
  {
    nFrames = n;
    const int frames = std::max(n, 1);
    in.Resize(mInList, frames);
    out.Resize(mOutList, frames);
  }

  void FillOutputs(double value) { out.Fill(value); }
  // Noise of its own on every input channel.
  void NoiseIn(uint32_t seed)
  {
    for (size_t c = 0; c < in.data.size(); ++c)
      FillNoise(in.data[c], seed * 31u + static_cast<uint32_t>(c) + 1u);
  }

  void Run() { Run(nFrames); }
  void Run(int n) { Run(in.ptrs.data(), out.ptrs.data(), n); }
  void Run(double** inputs, double** outputs, int n)
  {
    IEngineBlockInfo info;
    info.nInputsConnected = mIn;
    info.nOutputsConnected = mOut;
    info.sideChainOffset = mOutList == 2 ? 1 : 0;
    std::lock_guard<std::recursive_mutex> lock(plug->mEngineMutex);
    plug->ProcessEngineBlock(inputs, outputs, n, info);
  }

  // The host's side: its own bypass, and a block as the host hands it over.
  struct IHostSide
  {
    EngineHarness& h;
    void SetBypassed(bool bypassed) { h.plug->mHostBypassed = bypassed; }
    void ProcessBlock(double** inputs, double** outputs, int n) { h.Run(inputs, outputs, n); }
  };
  IHostSide Processor() { return {*this}; }

  // The copies the engine reads, set directly as the parameter handler would store them, and the
  // host's bypass.
  void Apply(const RefParams& p)
  {
    StoreCopies(*plug, p);
    Processor().SetBypassed(p.hostBypassed);
  }

  std::unique_ptr<IHarnessEngine> plug;
  ChannelBuffers in, out;
  int nFrames = 0;

private:
  int mIn = 2, mOut = 2, mInList = 4, mOutList = 2;
};

} // namespace talvo_test
