/*
 * Hosts one plug-in instance offline and renders audio through it block by block. The constructor
 * runs Start, which loads the bundle, opens the instance, sets formats, block size, offline mode
 * and the input callback, initialises the instance and reads the parameter list into mParams.
 * Process, or BeginRun followed by ProcessNext, funnels every run into RenderRange. For each
 * block, RenderRange schedules the sorted changes that fall in it, renders, copies the output, and
 * makes the main-thread ticks due so far. PullInput serves the plug-in's input requests from
 * mSources, offset by mSourceStart, which the run sets just before rendering and clears after.
 */
#include "host/OfflineHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr double kProbeRate = 48000.0;

// Formats a channel configuration as inputs, optional side chain, then outputs. For example, 2
// inputs, 1 side-chain channel and 2 outputs give "2.1-2", and with no side chain "2-2".
std::string ConfigText(const TalvoChannelConfig& c)
{
  std::string text = std::to_string(c.inputChannels);
  if (c.sideChainChannels > 0)
    text += "." + std::to_string(c.sideChainChannels);
  return text + "-" + std::to_string(c.outputChannels);
}
} // namespace

IOfflineHost::IOfflineHost(const IHostSetup& setup) : mSetup(setup)
{
  // A refusal does not throw: the outcome is kept in mReady, with the reason in mError.
  mReady = Start();
}

IOfflineHost::~IOfflineHost()
{
  if (mInstance.IsOpen())
    mInstance.Uninitialize();
}

bool IOfflineHost::Start()
{
  const std::string path = mSetup.bundle.empty() ? IPluginBundle::DefaultPath() : mSetup.bundle;
  if (!mBundle.Load(path, mError) || !mInstance.Open(mBundle.Factory(), mError))
    return false;

  const double rate = mSetup.sampleRate;
  // Writes the message with the plug-in's status into mError and returns false, so each step can
  // end with return fail(...).
  const auto fail = [this](const std::string& what, TalvoStatus status)
  {
    mError = what + " (status " + std::to_string(status) + ")";
    return false;
  };
  TalvoStatus status = mInstance.SetText(kTalvoProperty_HostName, mSetup.hostName);
  if (status != kTalvoNoErr)
    return fail("the plug-in refused the host name", status);

  struct Bus
  {
    TalvoScope scope;
    TalvoElement element;
    int channels;
  };
  // A bus with zero channels is skipped, so without a side chain no side-chain format is ever set.
  const Bus buses[] = {{kTalvoScope_Input, kTalvoBus_Main, mSetup.nMainInputs},
                       {kTalvoScope_Input, kTalvoBus_SideChain, mSetup.nSideChain},
                       {kTalvoScope_Output, 0, mSetup.nOutputs}};
  bool formatsTaken = true;
  for (const Bus& bus : buses)
  {
    if (bus.channels == 0)
      continue;
    status = mInstance.SetFormat(bus.scope, bus.element, rate, static_cast<uint32_t>(bus.channels));
    // If the same channel count is accepted at 48000 Hz, the rate was at fault. For example,
    // stereo refused at 22050 but taken at 48000 gives "does not run at a sample rate of 22050
    // Hz". Otherwise the channel count is at fault, and that report waits until every bus has been
    // tried.
    if (status == kTalvoErr_FormatNotSupported)
    {
      // The same bus at a common rate tells a refused rate from a refused channel count.
      if (mInstance.SetFormat(bus.scope, bus.element, kProbeRate, static_cast<uint32_t>(bus.channels)) ==
          kTalvoNoErr)
      {
        mFormatRefused = true;
        char text[64];
        // %.10g prints 44100 without decimals while keeping a fractional rate such as 88200.5 as
        // it is.
        std::snprintf(text, sizeof text, "%.10g", rate);
        mError = std::string("the plug-in does not run at a sample rate of ") + text + " Hz";
        return false;
      }
      // A refused channel count skips Initialize and leads to the channel-configuration message
      // below.
      formatsTaken = false;
    }
    else if (status != kTalvoNoErr)
      return fail("the plug-in refused a stream format", status);
  }
  if ((status = mInstance.SetU32(kTalvoProperty_MaximumFramesPerSlice,
                                 static_cast<uint32_t>(mSetup.blockSize))) != kTalvoNoErr)
    return fail("the plug-in refused the block size " + std::to_string(mSetup.blockSize), status);
  if ((status = mInstance.SetU32(kTalvoProperty_OfflineRender, 1)) != kTalvoNoErr)
    return fail("the plug-in refused offline rendering", status);
  if ((status = mInstance.SetInput(kTalvoBus_Main, &IOfflineHost::PullInput, this)) != kTalvoNoErr)
    return fail("the plug-in refused the input connection", status);
  if (mSetup.nSideChain > 0 &&
      (status = mInstance.SetInput(kTalvoBus_SideChain, &IOfflineHost::PullInput, this)) != kTalvoNoErr)
    return fail("the plug-in refused the side-chain connection", status);

  if (formatsTaken)
    status = mInstance.Initialize();
  // Initialize itself may also answer FormatNotSupported, which gets the same message as a refused
  // bus format.
  if (!formatsTaken || status == kTalvoErr_FormatNotSupported)
  {
    mFormatRefused = true;
    TalvoChannelConfig wanted{mSetup.nMainInputs, mSetup.nSideChain, mSetup.nOutputs};
    mError = "the plug-in has no channel configuration " + ConfigText(wanted) + " (it has";
    std::vector<uint8_t> bytes;
    // The supported configurations come as packed records, and trailing bytes short of a whole
    // record are ignored. If the property fails, the message ends "(it has)".
    if (mInstance.GetBytes(kTalvoProperty_SupportedChannelConfigs, 0, bytes) == kTalvoNoErr)
      for (size_t at = 0; at + sizeof(TalvoChannelConfig) <= bytes.size(); at += sizeof(TalvoChannelConfig))
      {
        TalvoChannelConfig c;
        std::memcpy(&c, bytes.data() + at, sizeof(c));
        mError += " " + ConfigText(c);
      }
    mError += ")";
    return false;
  }
  if (status != kTalvoNoErr)
    return fail("the plug-in failed to initialise", status);
  // Parameters are read only once the instance has initialised; a failure there also leaves the
  // host not ready.
  return ReadParams();
}

bool IOfflineHost::ReadParams()
{
  std::vector<uint8_t> list;
  TalvoStatus status = mInstance.GetBytes(kTalvoProperty_ParameterList, 0, list);
  if (status != kTalvoNoErr)
  {
    mError = "the plug-in gave no parameter list (status " + std::to_string(status) + ")";
    return false;
  }
  // The list is packed parameter IDs, and the order they come in defines the paramIdx that
  // SetParameter, GetParameter and scheduled changes use.
  for (size_t at = 0; at + sizeof(TalvoParameterID) <= list.size(); at += sizeof(TalvoParameterID))
  {
    TalvoParameterID id;
    std::memcpy(&id, list.data() + at, sizeof(id));
    TalvoParameterInfo info;
    if ((status = mInstance.GetParameterInfo(id, info)) != kTalvoNoErr)
    {
      mError = "the plug-in gave no info for parameter " + std::to_string(id) + " (status " +
               std::to_string(status) + ")";
      return false;
    }
    IHostParam param;
    param.id = id;
    param.name = info.name;
    param.unitName = info.unitName;
    param.isEnum = info.unit == kTalvoUnit_Indexed;
    param.automatable = !(info.flags & kTalvoParameterFlag_CannotAutomate);
    param.minValue = info.minValue;
    param.maxValue = info.maxValue;
    param.defaultValue = info.defaultValue;
    param.step = info.step;
    param.displayPrecision = info.displayPrecision;
    // memcpy copies each record out of the byte buffer rather than reading it in place at an
    // offset that may not be aligned.
    if (info.flags & kTalvoParameterFlag_HasValueStrings)
    {
      std::vector<uint8_t> strings;
      if ((status = mInstance.GetBytes(kTalvoProperty_ParameterValueStrings, id, strings)) != kTalvoNoErr)
      {
        mError = "the plug-in gave no value strings for \"" + param.name + "\" (status " +
                 std::to_string(status) + ")";
        return false;
      }
      for (size_t s = 0; s + sizeof(TalvoParameterValueString) <= strings.size();
           s += sizeof(TalvoParameterValueString))
      {
        TalvoParameterValueString entry;
        std::memcpy(&entry, strings.data() + s, sizeof(entry));
        param.texts.emplace_back(entry.value, entry.text);
      }
    }
    mParams.push_back(param);
  }
  return true;
}

bool IOfflineHost::SetParameter(int paramIdx, double value)
{
  if (paramIdx < 0 || static_cast<size_t>(paramIdx) >= mParams.size())
    return false;
  return mInstance.SetParameter(mParams[static_cast<size_t>(paramIdx)].id, value) == kTalvoNoErr;
}

TalvoStatus IOfflineHost::PullInput(void* refCon, TalvoRenderActionFlags*, const TalvoTimeStamp* stamp,
                                    uint32_t bus, uint32_t nFrames, TalvoBufferList* ioData)
{
  const IOfflineHost& host = *static_cast<const IOfflineHost*>(refCon);
  // bus indexes mSources directly; any bus past the second, or a source left null, reads as
  // silence.
  const IAudioData* source = bus < 2 ? host.mSources[bus] : nullptr;
  // Source frames are counted from mSourceStart. For example, in a second piece that starts at run
  // frame 1024, a block stamped 1024 reads index 0 of that piece.
  const long start = static_cast<long>(stamp->sampleTime) - host.mSourceStart;
  for (uint32_t c = 0; c < ioData->numberBuffers; ++c)
  {
    float* to = ioData->buffers[c].data;
    const std::vector<double>* from = source && c < source->channels.size() ? &source->channels[c] : nullptr;
    for (uint32_t i = 0; i < nFrames; ++i)
    {
      const long at = start + static_cast<long>(i);
      // Frames outside the source, and channels it lacks, are filled with zeros, so a shorter side
      // chain is padded with silence.
      to[i] = from && at >= 0 && static_cast<size_t>(at) < from->size()
                  ? static_cast<float>((*from)[static_cast<size_t>(at)])
                  : 0.0f;
    }
  }
  return kTalvoNoErr;
}

// Resets the run's position, its next change and its tick count, and sizes one block-long buffer
// per output, reused for every block. mNTicks is not reset, so NTicks keeps counting across runs.
void IOfflineHost::BeginRun(const std::vector<IScheduledChange>& changes)
{
  mRunChanges = changes;
  mNextChange = 0;
  mRunFrame = 0;
  mRunTicks = 0;
  mRunEnded = false;
  mBuffers.assign(static_cast<size_t>(mSetup.nOutputs),
                  std::vector<float>(static_cast<size_t>(mSetup.blockSize)));
}

IAudioData IOfflineHost::Process(const IAudioData& main, const IAudioData* sideChain,
                                 const std::vector<IScheduledChange>& changes)
{
  BeginRun(changes);
  IAudioData out;
  out.sampleRate = main.sampleRate;
  out.channels.assign(static_cast<size_t>(mSetup.nOutputs),
                      std::vector<double>(static_cast<size_t>(main.NFrames())));
  mSources[0] = &main;
  mSources[1] = mSetup.nSideChain > 0 ? sideChain : nullptr;
  mSourceStart = 0;
  // The whole input is one range starting at frame 0, with output index equal to run frame; a
  // failed render returns an empty IAudioData.
  const bool rendered = RenderRange(0, main.NFrames(), out, 0);
  mSources[0] = mSources[1] = nullptr;
  return rendered ? out : IAudioData{};
}

bool IOfflineHost::ProcessNext(const IAudioData& main, const IAudioData* sideChain, IAudioData& out)
{
  if (mRunEnded)
  {
    mError = "a piece of the run followed one that was not a multiple of the block size";
    return false;
  }
  const long n = main.NFrames();
  out.sampleRate = main.sampleRate;
  out.channels.resize(static_cast<size_t>(mSetup.nOutputs));
  for (std::vector<double>& channel : out.channels)
    channel.resize(static_cast<size_t>(n));
  mSources[0] = &main;
  mSources[1] = mSetup.nSideChain > 0 ? sideChain : nullptr;
  // The piece's first frame is the run's current frame, both for reading the sources and for
  // placing output.
  mSourceStart = mRunFrame;
  const bool rendered = RenderRange(mRunFrame, mRunFrame + n, out, mRunFrame);
  mSources[0] = mSources[1] = nullptr;
  // With a block size of 512, a piece of 1024 frames lets the run go on, but one of 1000 leaves
  // 488 over and ends it. mRunFrame advances only when RenderRange succeeds.
  mRunEnded = n % mSetup.blockSize != 0;
  return rendered;
}

bool IOfflineHost::RenderRange(long begin, long end, IAudioData& out, long outStart)
{
  const int nOut = mSetup.nOutputs;
  for (long frame = begin; frame < end; frame += mSetup.blockSize)
  {
    // Only the last block of a range can be shorter: its length is end minus frame.
    const uint32_t n = static_cast<uint32_t>(std::min<long>(mSetup.blockSize, end - frame));
    mEvents.clear();
    // Every change before this block's end is consumed here, including ones with an invalid index,
    // which are dropped. A change earlier than the block gets offset 0. For example, the block at
    // 512 takes a change at frame 700 at offset 188.
    for (; mNextChange < mRunChanges.size() && mRunChanges[mNextChange].frame < frame + static_cast<long>(n);
         ++mNextChange)
    {
      const IScheduledChange& change = mRunChanges[mNextChange];
      if (change.paramIdx < 0 || static_cast<size_t>(change.paramIdx) >= mParams.size())
        continue;
      TalvoParameterEvent e{};
      e.parameter = mParams[static_cast<size_t>(change.paramIdx)].id;
      e.scope = kTalvoScope_Global;
      e.element = 0;
      e.eventType = kTalvoParameterEvent_Immediate;
      e.bufferOffset = static_cast<uint32_t>(std::max<long>(0, change.frame - frame));
      e.value = change.value;
      mEvents.push_back(e);
    }
    // If scheduling fails, Render is skipped and the failure is reported as the block failing to
    // render.
    TalvoStatus status =
        mEvents.empty() ? kTalvoNoErr
                        : mInstance.ScheduleParameters(mEvents.data(), static_cast<uint32_t>(mEvents.size()));
    TalvoBufferList list{};
    list.numberBuffers = static_cast<uint32_t>(nOut);
    for (int c = 0; c < nOut; ++c)
      list.buffers[c] =
          TalvoBuffer{1, n * static_cast<uint32_t>(sizeof(float)), mBuffers[static_cast<size_t>(c)].data()};
    const TalvoTimeStamp stamp{static_cast<double>(frame), 0, 0};
    if (status == kTalvoNoErr)
      status = mInstance.Render(stamp, n, list);
    if (status != kTalvoNoErr)
    {
      mError = "the plug-in failed to render the block at frame " + std::to_string(frame) + " (status " +
               std::to_string(status) + ")";
      return false;
    }
    for (int c = 0; c < nOut; ++c)
      for (uint32_t i = 0; i < n; ++i)
        out.channels[static_cast<size_t>(c)][static_cast<size_t>(frame - outStart) + i] =
            list.buffers[c].data[i];

    // The ticks a main loop would have made while this much audio played.
    const long done = frame + static_cast<long>(n);
    // Ticks are computed from the total frames rendered rather than added per block, so rounding
    // never drifts. For example, at 48000 Hz with a 20 ms tick, the block ending at frame 1024
    // makes 1 tick due (1024 × 1000 / 960000 = 1.07).
    const long ticksDue = static_cast<long>(
        std::floor(static_cast<double>(done) * 1000.0 / (IPluginInstance::kTickMs * mSetup.sampleRate)));
    for (; mRunTicks < ticksDue; ++mRunTicks, ++mNTicks)
      if ((status = mInstance.Idle()) != kTalvoNoErr)
      {
        mError = "the plug-in failed its main-thread tick (status " + std::to_string(status) + ")";
        return false;
      }
    // The observer runs only for blocks that scheduled changes, and after that block's ticks.
    if (!mEvents.empty() && mChangeObserver)
      mChangeObserver();
  }
  // The run advances only after every block of the range has rendered, so a failed range leaves
  // mRunFrame where it was.
  mRunFrame = end;
  return true;
}

bool IOfflineHost::SaveState(std::vector<uint8_t>& state)
{
  // A plug-in that could not serialise hands over a state without data.
  return mInstance.GetBytes(kTalvoProperty_ClassInfo, 0, state) == kTalvoNoErr && !state.empty();
}

bool IOfflineHost::RestoreState(const std::vector<uint8_t>& state)
{
  return mInstance.SetBytes(kTalvoProperty_ClassInfo, state) == kTalvoNoErr;
}

bool IOfflineHost::GetParameter(int paramIdx, double& value)
{
  if (paramIdx < 0 || static_cast<size_t>(paramIdx) >= mParams.size())
    return false;
  return mInstance.GetParameter(mParams[static_cast<size_t>(paramIdx)].id, value) == kTalvoNoErr;
}

// If Uninitialize is refused, Initialize is not attempted.
bool IOfflineHost::Reinitialize()
{
  if (mInstance.Uninitialize() != kTalvoNoErr)
    return false;
  return mInstance.Initialize() == kTalvoNoErr;
}
