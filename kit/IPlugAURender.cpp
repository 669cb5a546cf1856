// Render: the inputs pulled through the host's callbacks, the plug-in run in pieces cut at the
// scheduled parameter events, the outputs converted back, the render notifications around it.
// Audio thread: no allocation, no lock but the plug-in's engine lock, no system call.

#include "kit/IPlugAU.h"
#include "kit/IPlugAUWrapper.h"

#include <algorithm>
#include <cmath>

namespace iplug
{
// ---- Scheduled parameter events ----

TalvoStatus IPlugAUWrapper::ScheduleParameters(const TalvoParameterEvent* events, uint32_t numEvents)
{
  if (numEvents == 0)
    return kTalvoNoErr;
  if (!events)
    return kTalvoErr_NullPointer;
  // All or nothing: every event is checked before the first is queued.
  for (uint32_t i = 0; i < numEvents; ++i)
  {
    const TalvoParameterEvent& e = events[i];
    if (e.scope != kTalvoScope_Global)
      return kTalvoErr_InvalidScope;
    if (e.element != 0)
      return kTalvoErr_InvalidElement;
    if (e.parameter >= static_cast<TalvoParameterID>(mPlug.NParams()))
      return kTalvoErr_InvalidParameter;
    if (e.eventType != kTalvoParameterEvent_Immediate)
      return kTalvoErr_InvalidEventType;
    if (std::isnan(e.value))
      return kTalvoErr_InvalidParameterValue;
  }
  // Every index stays inside the fixed queue whatever the count reads, so even a call from another
  // thread than render's can only mix up values, never reach outside the queue.
  const uint32_t queued = std::min(mNPendingEvents.load(std::memory_order_relaxed), kMaxScheduledEvents);
  if (numEvents > kMaxScheduledEvents - queued)
    return kTalvoErr_ListFull;
  uint32_t n = queued;
  for (uint32_t i = 0; i < numEvents; ++i)
  {
    // Inserted after every event at the same or an earlier offset.
    uint32_t at = n;
    while (at > 0 && mPendingEvents[at - 1].bufferOffset > events[i].bufferOffset)
    {
      mPendingEvents[at] = mPendingEvents[at - 1];
      --at;
    }
    mPendingEvents[at] = events[i];
    ++n;
  }
  mNPendingEvents.store(n, std::memory_order_relaxed);
  return kTalvoNoErr;
}

void IPlugAUWrapper::ApplyEvent(const TalvoParameterEvent& event)
{
  // Checked again: a queue changed from a wrong thread may hold a mix of two events.
  IParam* param = event.parameter < 0x7fffffffu ? mPlug.GetParam(static_cast<int>(event.parameter)) : nullptr;
  if (!param)
    return;
  param->Set(event.value);
  mPlug.OnParamChange(static_cast<int>(event.parameter), kSourceHost, static_cast<int>(event.bufferOffset));
}

// ---- Render notifications ----

void IPlugAUWrapper::CallRenderNotifies(TalvoRenderActionFlags flags, const TalvoTimeStamp* timeStamp,
                                        uint32_t nFrames, TalvoBufferList* ioData)
{
  // Audio thread, without a lock, as the listeners are read.
  for (const RenderNotifyEntry& entry : mRenderNotifies)
  {
    RenderNotifyEntry::Words w;
    if (!entry.TryRead(w) || w[0] == 0)
      continue;
    TalvoRenderActionFlags f = flags;
    ProcedureOf<TalvoRenderCallback>(w[0])(PointerOf<void>(w[1]), &f, timeStamp, 0, nFrames, ioData);
  }
}

// ---- Render ----

TalvoRenderCallbackStruct IPlugAUWrapper::InputCallback(size_t bus) const
{
  const InputConnection::Words w = mInputCallbacks[bus].Read();
  return TalvoRenderCallbackStruct{ProcedureOf<TalvoRenderCallback>(w[0]), PointerOf<void>(w[1])};
}

TalvoStatus IPlugAUWrapper::PullInput(int bus, const TalvoRenderCallbackStruct& cb,
                                      const TalvoTimeStamp* timeStamp, uint32_t nFrames)
{
  const int nChannels = mBuses.mInputChannels[static_cast<size_t>(bus)];
  const int first = mBuses.mInputFirst[static_cast<size_t>(bus)];
  TalvoBufferList& list = mRender.PullList(first, nChannels, nFrames);
  TalvoRenderActionFlags flags = 0;
  const TalvoStatus status =
      cb.inputProc(cb.inputProcRefCon, &flags, timeStamp, static_cast<uint32_t>(bus), nFrames, &list);
  if (status != kTalvoNoErr)
    return status;
  // The host may point the buffers at its own memory, but not change their number or shorten them.
  const TalvoStatus pulled = CheckBufferList(list, static_cast<uint32_t>(nChannels), nFrames);
  if (pulled != kTalvoNoErr)
    return pulled;
  mRender.TakePulled(first, nChannels, nFrames);
  return kTalvoNoErr;
}

void IPlugAUWrapper::RunSegment(int start, int nFrames, int nMainChannels)
{
  const int nOutputs = mBuses.mOutputChannels;
  if (mPlug.IsBypassed())
  {
    // The host's own bypass: the main input passes unchanged and the plug-in is not called.
    for (int c = 0; c < nOutputs; ++c)
    {
      double* out = mRender.Output(static_cast<size_t>(c)) + start;
      if (c < nMainChannels)
        std::copy_n(mRender.Input(static_cast<size_t>(c)) + start, nFrames, out);
      else
        std::fill_n(out, nFrames, 0.0);
    }
    return;
  }
  mRender.PointAt(start, nOutputs);
  mPlug.Render(mRender.InputPointers(), mRender.OutputPointers(), nFrames);
}

TalvoStatus IPlugAUWrapper::Render(TalvoRenderActionFlags* ioActionFlags, const TalvoTimeStamp* inTimeStamp,
                                   uint32_t inOutputBusNumber, uint32_t inNumberFrames,
                                   TalvoBufferList* ioData)
{
  if (!ioActionFlags || !inTimeStamp || !ioData)
    return kTalvoErr_NullPointer;
  if (!IsInitialized())
    return kTalvoErr_Uninitialized;
  if (inOutputBusNumber != 0)
    return kTalvoErr_InvalidElement;
  if (inNumberFrames > mRender.Frames())
    return kTalvoErr_TooManyFramesToProcess;
  const int nOutputs = mBuses.mOutputChannels;
  const TalvoStatus given = CheckBufferList(*ioData, static_cast<uint32_t>(nOutputs), inNumberFrames);
  if (given != kTalvoNoErr)
    return given;
  // Each connection is read once, whole, for the block: a change the host makes meanwhile counts
  // from the next block on. A side chain without a connection reads as silence.
  const TalvoRenderCallbackStruct mainInput = InputCallback(kTalvoBus_Main);
  if (!mainInput.inputProc)
    return kTalvoErr_NoConnection;

  CallRenderNotifies(*ioActionFlags | kTalvoRenderAction_PreRender, inTimeStamp, inNumberFrames, ioData);

  mRender.ClearDelivered();
  TalvoStatus status = PullInput(kTalvoBus_Main, mainInput, inTimeStamp, inNumberFrames);
  for (int bus = 1; status == kTalvoNoErr && bus < mBuses.NInputBuses(); ++bus)
  {
    const TalvoRenderCallbackStruct input = InputCallback(static_cast<size_t>(bus));
    if (input.inputProc)
      status = PullInput(bus, input, inTimeStamp, inNumberFrames);
  }
  if (status != kTalvoNoErr)
    return status;

  // Connections follow what was pulled: the main channels, the side chain when it delivered.
  for (int dir = kInput; dir <= kOutput; ++dir)
    mPlug.SetChannelConnections(static_cast<EBusDirection>(dir), 0,
                                mPlug.MaxNChannels(static_cast<EBusDirection>(dir)), false);
  for (size_t c = 0; c < mRender.NInputs(); ++c)
    if (mRender.Delivered(c))
      mPlug.SetChannelConnections(kInput, static_cast<int>(c), 1, true);
  mPlug.SetChannelConnections(kOutput, 0, nOutputs, true);

  // Scheduled events split the block: each lands on its frame, the frames before it run first.
  const int n = static_cast<int>(inNumberFrames);
  const int nMain = mBuses.mInputChannels[kTalvoBus_Main];
  const uint32_t nEvents = std::min(mNPendingEvents.load(std::memory_order_relaxed), kMaxScheduledEvents);
  uint32_t next = 0;
  int pos = 0;
  while (pos < n)
  {
    while (next < nEvents && static_cast<int64_t>(mPendingEvents[next].bufferOffset) <= pos)
      ApplyEvent(mPendingEvents[next++]);
    int end = n;
    if (next < nEvents)
      end = static_cast<int>(std::min<int64_t>(n, mPendingEvents[next].bufferOffset));
    RunSegment(pos, end - pos, nMain);
    pos = end;
  }
  // Offsets past the block take effect after it.
  while (next < nEvents)
    ApplyEvent(mPendingEvents[next++]);
  mNPendingEvents.store(0, std::memory_order_relaxed);

  mRender.Deliver(*ioData, nOutputs, inNumberFrames);

  CallRenderNotifies(*ioActionFlags | kTalvoRenderAction_PostRender, inTimeStamp, inNumberFrames, ioData);
  return kTalvoNoErr;
}
} // namespace iplug
