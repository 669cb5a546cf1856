#pragma once

#include "core/TALVO.h"
#include "tests/core/TestDataHome.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// A TALVO instance driven the way a host drives it: processor state set from the host's side,
// blocks run through the IPlugProcessor base on buffers the rig owns. Run allocates nothing, so
// it can sit inside an allocation-counting region.
//
//   TalvoRig rig;                     // constructed at the kit's 44100 Hz, 2 in / 2 out connected
//   rig.SetSampleRate(48000.0);       // host side, then rig.Reset() for OnReset
//   rig.SetLayout(4, 2);              // 4 inputs (main + side chain), 2 outputs connected
//   rig.SetLayout(2, 12, 12);         // 12 outputs connected in a 12-channel output list
//   rig.IdentifyHost("Pro Tools");    // or "Reaper", "Logic", ...; never called = kHostUninit
//   rig.plug->mDimOn = 1;             // parameter copies are set directly
//   rig.in[0][i] = ...;               // one buffer per channel of the input list
//   rig.Run(512);                     // ProcessBlock(in, out, 512)
//   rig.out[1][i] ...                 // one buffer per channel of the output list
class TalvoRig
{
public:
  static constexpr int kMaxFrames = 8192;

  // The instance's data folders go to the process's test folder (UseTestDataHome), never to the
  // user's real one.
  TalvoRig() : plug((talvo_test::UseTestDataHome(), std::make_unique<TALVO>(MakeTALVOInstanceInfo())))
  {
    SetLayout(2, 2);
  }

  // Host side: the values OnReset will find. They do not reset by themselves.
  void SetSampleRate(double sampleRate) { plug->SetSampleRate(sampleRate); }
  void SetBlockSize(int blockSize) { plug->SetBlockSize(blockSize); }
  // OnReset, called as the kit calls it (through the processor base).
  void Reset() { Processor().OnReset(); }
  // Host identification by name; an unknown name gives host 0.
  void IdentifyHost(const char* name) { plug->SetHost(name, 0); }
  void SetBypassed(bool bypassed) { plug->SetBypassed(bypassed); }

  // Connects the first nIn inputs and nOut outputs. The output list is lengthened to
  // outputListSize (at least the product's 2) and the input list to inputListSize (at least 4).
  // Every buffer is reset: inputs to 0.0, outputs to fill.
  void SetLayout(int nIn, int nOut, int outputListSize = 2, int inputListSize = 4, double fill = 0.0)
  {
    const bool listsOk =
        plug->SetChannelListSize(kInput, inputListSize) && plug->SetChannelListSize(kOutput, outputListSize);
    Require(listsOk, "the channel lists could not be sized");
    plug->SetChannelConnections(kInput, 0, plug->MaxNChannels(kInput), false);
    plug->SetChannelConnections(kOutput, 0, plug->MaxNChannels(kOutput), false);
    plug->SetChannelConnections(kInput, 0, nIn, true);
    plug->SetChannelConnections(kOutput, 0, nOut, true);
    in.assign(static_cast<size_t>(plug->MaxNChannels(kInput)), std::vector<double>(kMaxFrames, 0.0));
    out.assign(static_cast<size_t>(plug->MaxNChannels(kOutput)), std::vector<double>(kMaxFrames, fill));
    mInPtrs.clear();
    mOutPtrs.clear();
    for (std::vector<double>& b : in)
      mInPtrs.push_back(b.data());
    for (std::vector<double>& b : out)
      mOutPtrs.push_back(b.data());
  }

  // Fills every output buffer with value (a sentinel shows what a block left untouched).
  void FillOutputs(double value)
  {
    for (std::vector<double>& b : out)
      std::fill(b.begin(), b.end(), value);
  }

  // One block of nFrames (at most kMaxFrames) on the rig's buffers.
  void Run(int nFrames)
  {
    Require(nFrames <= kMaxFrames, "a block longer than the rig's buffers");
    Processor().ProcessBlock(mInPtrs.data(), mOutPtrs.data(), nFrames);
  }

  // One block on caller-owned channel pointer lists (one per channel of each list), for
  // in-place buffers.
  void Run(double** inputs, double** outputs, int nFrames)
  {
    Processor().ProcessBlock(inputs, outputs, nFrames);
  }

  IPlugProcessor& Processor() { return *plug; }
  double** InputPointers() { return mInPtrs.data(); }
  double** OutputPointers() { return mOutPtrs.data(); }

  std::unique_ptr<TALVO> plug;
  std::vector<std::vector<double>> in;
  std::vector<std::vector<double>> out;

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

  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
};
