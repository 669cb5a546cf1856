#pragma once

// The plug-in class driven in the process, without the bundle and its interface: what the offline
// host did before it loaded the plug-in as a bundle. Outputs of the talvo command are compared
// with it.

#include "core/TALVO.h"
#include "host/AudioFile.h"

#include <algorithm>
#include <memory>
#include <vector>

class InProcessReference
{
public:
  InProcessReference(double sampleRate, int blockSize, int nMain, int nSideChain, int nOutputs,
                     const char* hostName = "TALVO offline host")
      : mPlug(std::make_unique<TALVO>(MakeTALVOInstanceInfo())), mBlock(blockSize), mMain(nMain),
        mSideChain(nSideChain), mOutputs(nOutputs)
  {
    TALVO& plug = *mPlug;
    plug.SetHost(hostName, 0);
    plug.SetSampleRate(sampleRate);
    plug.SetBlockSize(blockSize);
    plug.SetRenderingOffline(true);
    plug.SetChannelConnections(kInput, 0, plug.MaxNChannels(kInput), false);
    plug.SetChannelConnections(kOutput, 0, plug.MaxNChannels(kOutput), false);
    plug.SetChannelConnections(kInput, 0, nMain, true);
    plug.SetChannelConnections(kInput, 2, nSideChain, true);
    plug.SetChannelConnections(kOutput, 0, nOutputs, true);
    static_cast<IPlugProcessor&>(plug).OnReset();
    plug.OnParamReset(kSourceReset);
    mIn.assign(static_cast<size_t>(plug.MaxNChannels(kInput)),
               std::vector<double>(static_cast<size_t>(blockSize)));
    mOut.assign(static_cast<size_t>(plug.MaxNChannels(kOutput)),
                std::vector<double>(static_cast<size_t>(blockSize)));
  }

  void SetParameter(int idx, double value)
  {
    mPlug->GetParam(idx)->Set(value);
    mPlug->OnParamChange(idx, kSourceHost, -1);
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
    std::vector<double*> in, outPtrs;
    for (auto& b : mIn)
      in.push_back(b.data());
    for (auto& b : mOut)
      outPtrs.push_back(b.data());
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
                    mIn[static_cast<size_t>(c)].begin());
      for (int c = 0; sideChain && c < mSideChain; ++c)
        std::copy_n(sideChain->channels[static_cast<size_t>(c)].begin() + frame, n,
                    mIn[static_cast<size_t>(2 + c)].begin());
      static_cast<IPlugProcessor&>(*mPlug).ProcessBlock(in.data(), outPtrs.data(), n);
      for (int c = 0; c < mOutputs; ++c)
        std::copy_n(mOut[static_cast<size_t>(c)].begin(), n,
                    out.channels[static_cast<size_t>(c)].begin() + frame);
      frame = end;
    }
    return out;
  }

  TALVO& Plug() { return *mPlug; }

private:
  std::unique_ptr<TALVO> mPlug;
  int mBlock, mMain, mSideChain, mOutputs;
  std::vector<std::vector<double>> mIn, mOut;
};
