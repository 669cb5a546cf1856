/*
 * Parses the declared channel configurations, sizes each direction's channel list to the widest
 * one, and feeds ProcessBlock through Render. SetChannelConnections rewrites the connected flags,
 * recounts them and resizes Render's pointer lists to the list length, so every change of length
 * goes through it. SetBlockSize sizes the scratch buffers that stand in for null channel pointers,
 * and their size sets Render's piece length.
 */
#include "kit/IPlugProcessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace iplug
{
int IOConfig::NChannels(EBusDirection dir) const
{
  int n = 0;
  for (int channels : mBuses[dir])
    n += channels;
  return n;
}

namespace
{
// Reads "a.b.c" up to '-', ' ' or the end; false when a count is missing or not a number.
bool ParseBuses(const char*& p, std::vector<int>& buses)
{
  for (;;)
  {
    if (!std::isdigit(static_cast<unsigned char>(*p)))
      return false;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
    {
      n = n * 10 + (*p - '0');
      // The cap keeps n from overflowing: "1025" fails at its fourth digit.
      if (n > 1024)
        return false;
      ++p;
    }
    buses.push_back(n);
    // Any other character ends this side and is left to the caller: '-' must follow the inputs,
    // and a space or the end must follow the outputs.
    if (*p != '.')
      return true;
    ++p;
  }
}
} // namespace

bool ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs)
{
  configs.clear();
  if (!str)
    return false;
  const char* p = str;
  while (*p)
  {
    while (*p == ' ')
      ++p;
    if (!*p)
      break;
    IOConfig config;
    // For "2.1-2" the inputs become {2, 1}, p stops on '-', and the outputs become {2}.
    if (!ParseBuses(p, config.mBuses[kInput]) || *p != '-')
    {
      configs.clear();
      return false;
    }
    ++p;
    if (!ParseBuses(p, config.mBuses[kOutput]) || (*p && *p != ' '))
    {
      configs.clear();
      return false;
    }
    configs.push_back(config);
  }
  return !configs.empty();
}

IPlugProcessor::IPlugProcessor(const IPlugConfig& config, EAPI)
{
  // A malformed string leaves mIOConfigs empty, so both lists get zero channels.
  ParseChannelIOStr(config.channelIOStr, mIOConfigs);
  for (int dir = kInput; dir <= kOutput; ++dir)
  {
    int n = 0;
    for (const IOConfig& io : mIOConfigs)
      n = std::max(n, io.NChannels(static_cast<EBusDirection>(dir)));
    mMinChannels[dir] = n;
    mChannels[dir].assign(static_cast<size_t>(n), false);
  }
  mReportedLatency.store(config.latency, std::memory_order_relaxed);
  SetBlockSize(kDefaultBlockSize);
  // With n = 0 no flag changes, but these calls size mRenderPtrs to the new lists.
  SetChannelConnections(kInput, 0, 0, false);
  SetChannelConnections(kOutput, 0, 0, false);
}

void IPlugProcessor::SetBlockSize(int blockSize)
{
  mBlockSize.store(blockSize, std::memory_order_relaxed);
  // At least one frame, so Render's piece is never 0, which would make its loop never advance.
  const size_t frames = static_cast<size_t>(std::max(blockSize, 1));
  mSilentInput.assign(frames, 0.0);
  mDiscardedOutput.assign(frames, 0.0);
}

bool IPlugProcessor::Render(double** inputs, double** outputs, int nFrames)
{
  if (nFrames < 0)
    return false;
  for (int dir = kInput; dir <= kOutput; ++dir)
  {
    double** given = dir == kInput ? inputs : outputs;
    // Every channel is checked before any piece runs, so a failure processes nothing.
    for (int c = 0; c < MaxNChannels(static_cast<EBusDirection>(dir)); ++c)
      if (!given[c] && mChannels[dir][static_cast<size_t>(c)])
        return false;
  }

  const int piece = static_cast<int>(mSilentInput.size());
  int done = 0;
  while (done < nFrames)
  {
    // With a block size of 512 and 1200 frames, the pieces are 512, 512 and 176, and each host
    // pointer is advanced by done. Scratch buffers restart at their beginning for each piece.
    const int n = std::min(piece, nFrames - done);
    for (int dir = kInput; dir <= kOutput; ++dir)
    {
      double** given = dir == kInput ? inputs : outputs;
      double* scratch = dir == kInput ? mSilentInput.data() : mDiscardedOutput.data();
      std::vector<double*>& ptrs = mRenderPtrs[dir];
      for (size_t c = 0; c < ptrs.size(); ++c)
        ptrs[c] = given[c] ? given[c] + done : scratch;
    }
    ProcessBlock(mRenderPtrs[kInput].data(), mRenderPtrs[kOutput].data(), n);
    done += n;
  }
  return true;
}

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  const int nIn = MaxNChannels(kInput);
  for (int c = 0; c < MaxNChannels(kOutput); ++c)
    for (int i = 0; i < nFrames; ++i)
      outputs[c][i] = c < nIn ? inputs[c][i] : 0.0;
}

void IPlugProcessor::BusName(EBusDirection direction, int busIdx, int nBuses, WDL_String& out) const
{
  const char* dir = direction == kInput ? "Input" : "Output";
  if (busIdx < 0 || busIdx >= nBuses)
    out.Set("");
  else if (busIdx == 0)
    out.SetFormatted(64, "Main %s", dir);
  else
    out.SetFormatted(64, "Aux %s %d", dir, busIdx);
}

bool IPlugProcessor::IsChannelConnected(EBusDirection dir, int idx) const
{
  return idx >= 0 && idx < MaxNChannels(dir) && mChannels[dir][static_cast<size_t>(idx)];
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
  return idx >= 0 && idx < NIOConfigs() ? &mIOConfigs[static_cast<size_t>(idx)] : nullptr;
}

void IPlugProcessor::SetChannelConnections(EBusDirection dir, int idx, int n, bool connected)
{
  std::vector<bool>& channels = mChannels[dir];
  // Indices below 0 or past the list are skipped, and n <= 0 changes nothing.
  for (int c = std::max(idx, 0); c < idx + n && c < static_cast<int>(channels.size()); ++c)
    channels[static_cast<size_t>(c)] = connected;
  mNConnected[dir].store(static_cast<int>(std::count(channels.begin(), channels.end(), true)),
                         std::memory_order_relaxed);
  mRenderPtrs[dir].assign(channels.size(), nullptr);
}

bool IPlugProcessor::SetChannelListSize(EBusDirection dir, int n)
{
  if (n < mMinChannels[dir])
    return false;
  // Can also shorten the list, down to mMinChannels. New channels are unconnected.
  mChannels[dir].resize(static_cast<size_t>(n), false);
  SetChannelConnections(dir, 0, 0, false);
  return true;
}
} // namespace iplug
