#include "host/OfflineHost.h"

#include <algorithm>

using namespace iplug;

// The kit's input list holds main left and right, then side-chain left and right.
constexpr int kSideChainFirstInput = 2;

IOfflineHost::IOfflineHost(const IHostSetup& setup)
  : mSetup(setup), mPlug(std::make_unique<TALVO>(MakeTALVOInstanceInfo()))
{
  TALVO& plug = *mPlug;
  plug.SetHost(mSetup.hostName.c_str(), 0);
  plug.SetSampleRate(mSetup.sampleRate);
  plug.SetBlockSize(mSetup.blockSize);
  plug.SetRenderingOffline(true);
  plug.SetChannelConnections(kInput, 0, plug.MaxNChannels(kInput), false);
  plug.SetChannelConnections(kOutput, 0, plug.MaxNChannels(kOutput), false);
  plug.SetChannelConnections(kInput, 0, mSetup.nMainInputs, true);
  plug.SetChannelConnections(kInput, kSideChainFirstInput, mSetup.nSideChain, true);
  plug.SetChannelConnections(kOutput, 0, mSetup.nOutputs, true);

  static_cast<IPlugProcessor&>(plug).OnReset();
  plug.OnParamReset(kSourceReset);

  mIn.assign(static_cast<size_t>(plug.MaxNChannels(kInput)), std::vector<double>(static_cast<size_t>(mSetup.blockSize)));
  mOut.assign(static_cast<size_t>(plug.MaxNChannels(kOutput)), std::vector<double>(static_cast<size_t>(mSetup.blockSize)));
  for (std::vector<double>& b : mIn)
    mInPtrs.push_back(b.data());
  for (std::vector<double>& b : mOut)
    mOutPtrs.push_back(b.data());
}

IOfflineHost::~IOfflineHost() = default;

void IOfflineHost::SetParameter(int paramIdx, double value)
{
  IParam* param = mPlug->GetParam(paramIdx);
  if (!param)
    return;
  param->Set(value);
  mPlug->OnParamChange(paramIdx, kSourceHost, -1);
}

void IOfflineHost::RunBlock(const IAudioData& main, const IAudioData* sideChain, long start, int nFrames, IAudioData& out)
{
  const size_t first = static_cast<size_t>(start);
  const size_t count = static_cast<size_t>(nFrames);
  for (int c = 0; c < mSetup.nMainInputs; ++c)
    std::copy_n(main.channels[static_cast<size_t>(c)].begin() + static_cast<long>(first), count, mIn[static_cast<size_t>(c)].begin());
  if (sideChain)
    for (int c = 0; c < mSetup.nSideChain; ++c)
      std::copy_n(sideChain->channels[static_cast<size_t>(c)].begin() + static_cast<long>(first), count,
                  mIn[static_cast<size_t>(kSideChainFirstInput + c)].begin());

  static_cast<IPlugProcessor&>(*mPlug).ProcessBlock(mInPtrs.data(), mOutPtrs.data(), nFrames);

  for (int c = 0; c < mSetup.nOutputs; ++c)
    std::copy_n(mOut[static_cast<size_t>(c)].begin(), count, out.channels[static_cast<size_t>(c)].begin() + static_cast<long>(first));
}

IAudioData IOfflineHost::Process(const IAudioData& main, const IAudioData* sideChain,
                                 const std::vector<IScheduledChange>& changes)
{
  IAudioData out;
  out.sampleRate = main.sampleRate;
  out.channels.assign(static_cast<size_t>(mSetup.nOutputs), std::vector<double>(static_cast<size_t>(main.NFrames())));

  const long total = main.NFrames();
  size_t next = 0;
  long frame = 0;
  while (frame < total)
  {
    while (next < changes.size() && changes[next].frame <= frame)
    {
      SetParameter(changes[next].paramIdx, changes[next].value);
      ++next;
    }
    long end = std::min(total, frame + mSetup.blockSize);
    if (next < changes.size())
      end = std::min(end, changes[next].frame);
    RunBlock(main, sideChain, frame, static_cast<int>(end - frame), out);
    frame = end;
  }
  return out;
}

bool IOfflineHost::SaveState(std::vector<uint8_t>& state)
{
  IStateChunk chunk;
  if (!mPlug->SerializeState(chunk))
    return false;
  state.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
  return true;
}

bool IOfflineHost::RestoreState(const std::vector<uint8_t>& state)
{
  IStateChunk chunk;
  chunk.PutBytes(state.data(), static_cast<int>(state.size()));
  // A chunk with a sound header but a refused or damaged document is stepped over with a
  // position, not an error: only a document that was applied counts as restored.
  bool applied = false;
  return mPlug->ReadStateChunk(mPlug.get(), chunk, 0, &applied) >= 1 && applied;
}
