#pragma once

// A TALVO instance driven the way a host's audio side drives it: processor state set from the
// host's side (sample rate, block size, host, channel lists and connections, bypass), blocks run
// through the IPlugProcessor base on buffers the rig owns, one per channel of each list. Run
// allocates nothing, so it can sit inside an allocation-counting region. The tests of the core,
// the host's in-process reference and the benchmarks all drive the plug-in through it.
//
//   TalvoRig rig;                     // the kit's 44100 Hz and 512 frames, 2 in / 2 out connected
//   TalvoRig rig(48000.0, 128);       // set up as a host would: new rate and block size, reset
//   rig.SetSampleRate(96000.0);       // host side, then rig.Reset() for OnReset
//   rig.SetLayout(4, 2);              // 4 inputs (main + side chain), 2 outputs connected
//   rig.SetLayout(2, 12, 12);         // 12 outputs connected in a 12-channel output list
//   rig.IdentifyHost("Pro Tools");    // or "Reaper", "Logic", ...; never called = kHostUninit
//   rig.plug->mDimOn = 1;             // parameter copies are set directly
//   rig.in[0][i] = ...;               // rig.in.data[c], rig.in.ptrs: the buffers and their pointers
//   rig.Run();                        // ProcessBlock(in, out, rig.nFrames); rig.Run(64): 64 frames
//   rig.out[1][i] ...

#include "core/TALVO.h"
#include "tests/support/BlockBuffers.h"
#include "tests/support/TestDataHome.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace talvo_test
{
class TalvoRig
{
public:
  // Constructed at the kit's rate and block size (what every instance sees at construction) with 2
  // inputs and 2 outputs connected, then, like a host, given sampleRate and blockSize and reset
  // when they differ. The buffers hold blockSize frames. The instance's data folders go to the
  // process's test folder (UseTestDataHome), never to the user's real one.
  explicit TalvoRig(double sampleRate = 44100.0, int blockSize = iplug::kDefaultBlockSize)
      : plug((UseTestDataHome(), std::make_unique<TALVO>(MakeTALVOInstanceInfo())))
  {
    SetLayout(2, 2);
    if (sampleRate != plug->SampleRate() || blockSize != plug->BlockSize())
    {
      plug->SetSampleRate(sampleRate);
      plug->SetBlockSize(blockSize);
      plug->OnReset();
    }
    SetFrames(blockSize);
  }

  // Host side: the values OnReset will find. They do not reset by themselves.
  void SetSampleRate(double sampleRate) { plug->SetSampleRate(sampleRate); }
  void SetBlockSize(int blockSize) { plug->SetBlockSize(blockSize); }
  // OnReset, called as the kit calls it (through the processor base).
  void Reset() { Processor().OnReset(); }
  // Host identification by name; an unknown name gives host 0.
  void IdentifyHost(const char* name) { plug->SetHost(name, 0); }
  void SetBypassed(bool bypassed) { plug->SetBypassed(bypassed); }

  // Connects the first nIn inputs and nOut outputs. The lists are at least as long as the
  // product's (4 in, 2 out) and as long as asked. Every buffer is reset to 0.0.
  void SetLayout(int nIn, int nOut, int outListSize = 0, int inListSize = 0)
  {
    iplug::IPlugProcessor& p = Processor();
    const bool listsOk = p.SetChannelListSize(iplug::kInput, std::max({4, nIn, inListSize})) &&
                         p.SetChannelListSize(iplug::kOutput, std::max({2, nOut, outListSize}));
    Require(listsOk, "the channel lists could not be sized");
    p.SetChannelConnections(iplug::kInput, 0, p.MaxNChannels(iplug::kInput), false);
    p.SetChannelConnections(iplug::kOutput, 0, p.MaxNChannels(iplug::kOutput), false);
    p.SetChannelConnections(iplug::kInput, 0, nIn, true);
    p.SetChannelConnections(iplug::kOutput, 0, nOut, true);
    SetFrames(nFrames);
  }

  // n frames a block from now on: every buffer holds n (at least 1) and is reset to 0.0.
  void SetFrames(int n)
  {
    nFrames = n;
    const int frames = std::max(n, 1);
    in.Resize(Processor().MaxNChannels(iplug::kInput), frames);
    out.Resize(Processor().MaxNChannels(iplug::kOutput), frames);
  }

  // Fills every output buffer with value (a sentinel shows what a block left untouched).
  void FillOutputs(double value) { out.Fill(value); }
  // Noise of its own on every input channel.
  void NoiseIn(uint32_t seed)
  {
    for (size_t c = 0; c < in.data.size(); ++c)
      FillNoise(in.data[c], seed * 31u + static_cast<uint32_t>(c) + 1u);
  }

  // One block of nFrames on the rig's buffers.
  void Run() { Run(nFrames); }
  // One block of n frames (at most the buffers' length) on the rig's buffers.
  void Run(int n)
  {
    Require(n <= static_cast<int>(in.data.empty() ? 0 : in.data[0].size()),
            "a block longer than the buffers");
    Processor().ProcessBlock(in.ptrs.data(), out.ptrs.data(), n);
  }
  // One block on caller-owned channel pointer lists (one per channel of each list), for
  // in-place buffers.
  void Run(double** inputs, double** outputs, int n) { Processor().ProcessBlock(inputs, outputs, n); }

  iplug::IPlugProcessor& Processor() { return *plug; }
  double** InputPointers() { return in.ptrs.data(); }
  double** OutputPointers() { return out.ptrs.data(); }

  std::unique_ptr<TALVO> plug;
  ChannelBuffers in, out;
  int nFrames = 0;

private:
  // A misuse of the rig itself stops the program in every build type (assert is off in Release).
  static void Require(bool ok, const char* what)
  {
    if (!ok)
    {
      std::fprintf(stderr, "TalvoRig: %s\n", what);
      std::abort();
    }
  }
};
} // namespace talvo_test
