// The render entry: ProcessBlock, under the engine lock, and the engine run on the block
// (ProcessSamples).

#include "core/TALVO.h"

#include <algorithm>

using namespace iplug;

void TALVO::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  std::lock_guard<std::recursive_mutex> lock(mEngineMutex);

  if (GetHost() == kHostProTools)
  {
    const int wanted = mLatency.load(std::memory_order_relaxed);
    if (wanted != ReportedLatency())
      SetHostLatency(this, wanted);
  }

  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  if (std::min(nIn, nOut) != 0)
    ProcessSamples(inputs, outputs, nFrames, nIn, nOut);
}

void TALVO::ProcessSamples(double** inputs, double** outputs, int nFrames, int nInputsConnected,
                           int nOutputsConnected) noexcept
{
  IEngineBlockInfo info;
  info.nInputsConnected = nInputsConnected;
  info.nOutputsConnected = nOutputsConnected;
  // An Audio Unit whose output list holds two channels puts its side-chain bus after a two-channel
  // main bus, also when the host connects one main channel only.
  info.sideChainOffset = GetAPI() == kAPIAU && MaxNChannels(kOutput) == 2 ? 1 : 0;
  // Under Pro Tools the parameter handler redesigns at once instead; the glide stays put.
  info.crossoversJump = GetHost() == kHostProTools;
  ProcessEngineBlock(inputs, outputs, nFrames, info);
}
