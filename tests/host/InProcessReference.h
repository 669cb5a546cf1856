#pragma once

// The plug-in class driven in the process, without the bundle and its interface: what the offline
// host did before it loaded the plug-in as a bundle. Outputs of the talvo command are compared
// with it.

#include "core/TALVO.h"
#include "host/AudioFile.h"
#include "tests/support/TalvoRig.h"

#include <algorithm>
#include <vector>

class InProcessReference
{
public:
  InProcessReference(double sampleRate, int blockSize, int nMain, int nSideChain, int nOutputs,
                     const char* hostName = "TALVO offline host")
      : mBlock(blockSize), mMain(nMain), mSideChain(nSideChain), mOutputs(nOutputs)
  {
    // The offline host's order: host, rate, block size and rendering mode, the connections, then
    // the reset and the reset pass over the parameters.
    mRig.IdentifyHost(hostName);
    mRig.SetSampleRate(sampleRate);
    mRig.SetBlockSize(blockSize);
    TALVO& plug = *mRig.plug;
    plug.SetRenderingOffline(true);
    plug.SetChannelConnections(iplug::kInput, 0, plug.MaxNChannels(iplug::kInput), false);
    plug.SetChannelConnections(iplug::kOutput, 0, plug.MaxNChannels(iplug::kOutput), false);
    plug.SetChannelConnections(iplug::kInput, 0, nMain, true);
    plug.SetChannelConnections(iplug::kInput, 2, nSideChain, true);
    plug.SetChannelConnections(iplug::kOutput, 0, nOutputs, true);
    mRig.Reset();
    plug.OnParamReset(iplug::kSourceReset);
    mRig.SetFrames(blockSize);
  }

  void SetParameter(int idx, double value)
  {
    mRig.plug->GetParam(idx)->Set(value);
    mRig.plug->OnParamChange(idx, iplug::kSourceHost, -1);
  }

  // Blocks of the set-up's size, cut where a change (frame, parameter, value) falls.
  struct Change
  {
    long frame;
    int idx;
    double value;
  };
  IAudioData Process(const IAudioData& main, const IAudioData* sideChain, const std::vector<Change>& changes)
  {
    IAudioData out;
    out.sampleRate = main.sampleRate;
    out.channels.assign(static_cast<size_t>(mOutputs),
                        std::vector<double>(static_cast<size_t>(main.NFrames())));
    size_t next = 0;
    for (long frame = 0; frame < main.NFrames();)
    {
      while (next < changes.size() && changes[next].frame <= frame)
      {
        SetParameter(changes[next].idx, changes[next].value);
        ++next;
      }
      long end = std::min(main.NFrames(), frame + mBlock);
      if (next < changes.size())
        end = std::min(end, changes[next].frame);
      const int n = static_cast<int>(end - frame);
      for (int c = 0; c < mMain; ++c)
        std::copy_n(main.channels[static_cast<size_t>(c)].begin() + frame, n,
                    mRig.in[static_cast<size_t>(c)].begin());
      for (int c = 0; sideChain && c < mSideChain; ++c)
        std::copy_n(sideChain->channels[static_cast<size_t>(c)].begin() + frame, n,
                    mRig.in[static_cast<size_t>(2 + c)].begin());
      mRig.Run(n);
      for (int c = 0; c < mOutputs; ++c)
        std::copy_n(mRig.out[static_cast<size_t>(c)].begin(), n,
                    out.channels[static_cast<size_t>(c)].begin() + frame);
      frame = end;
    }
    return out;
  }

  TALVO& Plug() { return *mRig.plug; }

private:
  talvo_test::TalvoRig mRig;
  int mBlock, mMain, mSideChain, mOutputs;
};
