#include "kit/IPlugAUWrapper.h"

#include "kit/IPlugAU.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace iplug
{
namespace
{
constexpr uint32_t kBytesPerSample = sizeof(float);

template <typename T> void Store(void* out, const T& value)
{
  std::memcpy(out, &value, sizeof(T));
}

template <typename T> T Load(const void* in)
{
  T value;
  std::memcpy(&value, in, sizeof(T));
  return value;
}

void CopyText(char* out, size_t size, const char* text)
{
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = '\0';
}

uint32_t UnitOf(const IParam& param)
{
  if (param.Type() == IParam::kTypeEnum)
    return kTalvoUnit_Indexed;
  if (param.Type() == IParam::kTypeBool)
    return kTalvoUnit_Boolean;
  switch (param.Unit())
  {
  case IParam::kUnitPercentage:
    return kTalvoUnit_Percent;
  case IParam::kUnitSeconds:
    return kTalvoUnit_Seconds;
  case IParam::kUnitMilliseconds:
    return kTalvoUnit_Milliseconds;
  case IParam::kUnitSamples:
    return kTalvoUnit_Samples;
  case IParam::kUnitDB:
    return kTalvoUnit_Decibels;
  case IParam::kUnitLinearGain:
    return kTalvoUnit_LinearGain;
  case IParam::kUnitPan:
    return kTalvoUnit_Pan;
  case IParam::kUnitPhase:
    return kTalvoUnit_Phase;
  case IParam::kUnitDegrees:
    return kTalvoUnit_Degrees;
  case IParam::kUnitMeters:
    return kTalvoUnit_Meters;
  case IParam::kUnitRate:
    return kTalvoUnit_Rate;
  case IParam::kUnitRatio:
    return kTalvoUnit_Ratio;
  case IParam::kUnitFrequency:
    return kTalvoUnit_Hertz;
  case IParam::kUnitOctaves:
    return kTalvoUnit_Octaves;
  case IParam::kUnitCents:
    return kTalvoUnit_Cents;
  case IParam::kUnitAbsCents:
    return kTalvoUnit_AbsoluteCents;
  case IParam::kUnitSemitones:
    return kTalvoUnit_Semitones;
  case IParam::kUnitMIDINote:
    return kTalvoUnit_MIDINoteNumber;
  case IParam::kUnitMIDICC:
    return kTalvoUnit_MIDIController;
  case IParam::kUnitCustom:
    break;
  }
  return param.GetLabel()[0] ? kTalvoUnit_Custom : kTalvoUnit_Generic;
}

TalvoParameterInfo MakeParameterInfo(const IParam& param)
{
  TalvoParameterInfo info;
  std::memset(&info, 0, sizeof(info));
  CopyText(info.name, sizeof(info.name), param.GetName());
  CopyText(info.unitName, sizeof(info.unitName), param.GetLabel());
  info.unit = UnitOf(param);
  info.flags = kTalvoParameterFlag_Readable | kTalvoParameterFlag_Writable;
  if (!param.GetCanAutomate())
    info.flags |= kTalvoParameterFlag_CannotAutomate;
  if (param.GetStepped())
    info.flags |= kTalvoParameterFlag_Stepped;
  if (param.NDisplayTexts() > 0)
    info.flags |= kTalvoParameterFlag_HasValueStrings;
  info.minValue = param.GetMin();
  info.maxValue = param.GetMax();
  info.defaultValue = param.GetDefault();
  info.step = param.GetStep();
  info.displayPrecision = param.GetDisplayPrecision();
  return info;
}

bool KnownProperty(TalvoPropertyID property)
{
  return property >= kTalvoProperty_StreamFormat && property <= kTalvoProperty_SetRenderCallback;
}

template <typename T> uintptr_t Word(T* pointer)
{
  return reinterpret_cast<uintptr_t>(pointer);
}

template <typename T> T* Pointer(uintptr_t word)
{
  return reinterpret_cast<T*>(word);
}

template <typename Proc> Proc Procedure(uintptr_t word)
{
  return reinterpret_cast<Proc>(word);
}
} // namespace

IPlugAUWrapper::IPlugAUWrapper(IPlugAU& plug) : mPlug(plug)
{
  // The widest configuration is the format until the host sets its own: "2.2-2" for a stereo
  // plug-in with a stereo side chain.
  int nInputBuses = 0;
  int widest = -1;
  int widestChannels = -1;
  for (int i = 0; i < plug.NIOConfigs(); ++i)
  {
    const IOConfig* config = plug.GetIOConfig(i);
    nInputBuses = std::max(nInputBuses, config->NBuses(kInput));
    const int channels = config->NChannels(kInput) + config->NChannels(kOutput);
    if (channels > widestChannels)
    {
      widest = i;
      widestChannels = channels;
    }
  }
  mInputBusChannels.assign(static_cast<size_t>(nInputBuses), 0);
  mInputBusFirst.assign(static_cast<size_t>(nInputBuses), 0);
  mNInputBuses = static_cast<size_t>(nInputBuses);
  mInputCallbacks = std::make_unique<InputConnection[]>(mNInputBuses);

  // Bus b of the kit's input list starts after the widest form of every bus before it.
  int first = 0;
  for (int b = 0; b < nInputBuses; ++b)
  {
    mInputBusFirst[static_cast<size_t>(b)] = first;
    int widestBus = 0;
    for (int i = 0; i < plug.NIOConfigs(); ++i)
    {
      const IOConfig* config = plug.GetIOConfig(i);
      if (b < config->NBuses(kInput))
        widestBus = std::max(widestBus, config->mBuses[kInput][static_cast<size_t>(b)]);
    }
    first += widestBus;
  }

  if (widest >= 0)
  {
    const IOConfig* config = plug.GetIOConfig(widest);
    for (int b = 0; b < config->NBuses(kInput); ++b)
      mInputBusChannels[static_cast<size_t>(b)] = config->mBuses[kInput][static_cast<size_t>(b)];
    mOutputChannels = config->NBuses(kOutput) > 0 ? config->mBuses[kOutput][0] : 0;
  }
  // Buses the widest configuration lacks take the first count any configuration gives them.
  for (int b = 0; b < nInputBuses; ++b)
    for (int i = 0; i < plug.NIOConfigs() && mInputBusChannels[static_cast<size_t>(b)] == 0; ++i)
      if (b < plug.GetIOConfig(i)->NBuses(kInput))
        mInputBusChannels[static_cast<size_t>(b)] =
            plug.GetIOConfig(i)->mBuses[kInput][static_cast<size_t>(b)];
}

IPlugAUWrapper::~IPlugAUWrapper()
{
  if (mPlug.GetHostCallbacks() == this)
    mPlug.SetHostCallbacks(nullptr);
}

void IPlugAUWrapper::SetComponentInstance(TalvoComponentInstance instance)
{
  mInstance = instance;
  mPlug.SetHostCallbacks(this);
}

int IPlugAUWrapper::NBuses(TalvoScope scope) const
{
  switch (scope)
  {
  case kTalvoScope_Global:
    return 1;
  case kTalvoScope_Input:
    return static_cast<int>(mInputBusChannels.size());
  case kTalvoScope_Output:
    return 1;
  default:
    return 0;
  }
}

int IPlugAUWrapper::BusChannels(TalvoScope scope, TalvoElement bus) const
{
  if (scope == kTalvoScope_Input && bus < mInputBusChannels.size())
    return mInputBusChannels[bus];
  if (scope == kTalvoScope_Output && bus == 0)
    return mOutputChannels;
  return 0;
}

bool IPlugAUWrapper::BusChannelsAllowed(TalvoScope scope, TalvoElement bus, int channels) const
{
  const EBusDirection dir = scope == kTalvoScope_Input ? kInput : kOutput;
  for (int i = 0; i < mPlug.NIOConfigs(); ++i)
  {
    const IOConfig* config = mPlug.GetIOConfig(i);
    if (bus < static_cast<TalvoElement>(config->NBuses(dir)) && config->mBuses[dir][bus] == channels)
      return true;
  }
  return false;
}

bool IPlugAUWrapper::CurrentFormatHasConfig() const
{
  // The side chain counts only in configurations that have one: "2-2" serves a stereo instance
  // whatever its side-chain bus is formatted to.
  for (int i = 0; i < mPlug.NIOConfigs(); ++i)
  {
    const IOConfig* config = mPlug.GetIOConfig(i);
    if (config->NBuses(kOutput) != 1 || config->mBuses[kOutput][0] != mOutputChannels)
      continue;
    bool match = config->NBuses(kInput) >= 1;
    for (int b = 0; match && b < config->NBuses(kInput); ++b)
      match = config->mBuses[kInput][static_cast<size_t>(b)] == mInputBusChannels[static_cast<size_t>(b)];
    if (match)
      return true;
  }
  return false;
}

void IPlugAUWrapper::ResetPlug()
{
  static_cast<IPlugProcessor&>(mPlug).OnReset();
}

// ---- Initialisation ----

TalvoStatus IPlugAUWrapper::Initialize()
{
  if (IsInitialized())
    return kTalvoNoErr;
  if (!CurrentFormatHasConfig())
    return kTalvoErr_FormatNotSupported;

  const size_t frames = static_cast<size_t>(mPlug.BlockSize());
  const size_t nIn = static_cast<size_t>(mPlug.MaxNChannels(kInput));
  const size_t nOut = static_cast<size_t>(mPlug.MaxNChannels(kOutput));
  mPullBuffers.assign(nIn, std::vector<float>(frames));
  mInputs.assign(nIn, std::vector<double>(frames));
  mOutputs.assign(nOut, std::vector<double>(frames));
  mInputPtrs.assign(nIn, nullptr);
  mOutputPtrs.assign(nOut, nullptr);
  mInputLive.assign(nIn, false);
  mBufferFrames = static_cast<uint32_t>(frames);

  // The host is identified before the reset pass, which asks who it is (Pro Tools, for one).
  mPlug.SetHost(mHostName.c_str(), 0);
  mPlug.OnParamReset(kSourceReset);
  mInitialized.store(true, std::memory_order_release);
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::Uninitialize()
{
  mInitialized.store(false, std::memory_order_release);
  mNPendingEvents.store(0, std::memory_order_relaxed);
  return kTalvoNoErr;
}

// ---- Properties ----

IPlugAUWrapper::PropertyShape IPlugAUWrapper::Describe(TalvoPropertyID property, TalvoScope scope,
                                                       TalvoElement element) const
{
  const auto fail = [](TalvoStatus status) { return PropertyShape{status, 0, false, true}; };
  const auto shape = [](uint32_t size, bool writable, bool fixedSize = true) {
    return PropertyShape{kTalvoNoErr, size, writable, fixedSize};
  };
  if (!KnownProperty(property))
    return fail(kTalvoErr_InvalidProperty);

  if (property == kTalvoProperty_StreamFormat || property == kTalvoProperty_SetRenderCallback)
  {
    if (scope != kTalvoScope_Input &&
        (scope != kTalvoScope_Output || property == kTalvoProperty_SetRenderCallback))
      return fail(kTalvoErr_InvalidScope);
    if (element >= static_cast<TalvoElement>(NBuses(scope)))
      return fail(kTalvoErr_InvalidElement);
    return shape(property == kTalvoProperty_StreamFormat ? sizeof(TalvoStreamFormat)
                                                         : sizeof(TalvoRenderCallbackStruct),
                 true);
  }
  if (property == kTalvoProperty_ElementCount)
  {
    if (NBuses(scope) == 0)
      return fail(kTalvoErr_InvalidScope);
    if (element != 0)
      return fail(kTalvoErr_InvalidElement);
    return shape(sizeof(uint32_t), false);
  }

  // Everything else lives in the global scope.
  if (scope != kTalvoScope_Global)
    return fail(kTalvoErr_InvalidScope);

  switch (property)
  {
  case kTalvoProperty_ParameterInfo:
  case kTalvoProperty_ParameterValueStrings:
  case kTalvoProperty_ParameterValue:
  {
    const IParam* param = mPlug.GetParam(static_cast<int>(std::min<TalvoElement>(element, 0x7fffffff)));
    if (!param)
      return fail(kTalvoErr_InvalidParameter);
    if (property == kTalvoProperty_ParameterInfo)
      return shape(sizeof(TalvoParameterInfo), false);
    if (property == kTalvoProperty_ParameterValue)
      return shape(sizeof(double), false);
    if (param->NDisplayTexts() == 0)
      return fail(kTalvoErr_InvalidProperty);
    return shape(static_cast<uint32_t>(param->NDisplayTexts()) * sizeof(TalvoParameterValueString), false,
                 false);
  }
  default:
    break;
  }

  if (element != 0)
    return fail(kTalvoErr_InvalidElement);

  switch (property)
  {
  case kTalvoProperty_MaximumFramesPerSlice:
    return shape(sizeof(uint32_t), true);
  case kTalvoProperty_SupportedChannelConfigs:
    return shape(static_cast<uint32_t>(mPlug.NIOConfigs()) * sizeof(TalvoChannelConfig), false, false);
  case kTalvoProperty_ParameterList:
    return shape(static_cast<uint32_t>(mPlug.NParams()) * sizeof(TalvoParameterID), false, false);
  case kTalvoProperty_Latency:
    return shape(sizeof(double), false);
  case kTalvoProperty_ClassInfo:
  {
    IStateChunk state;
    mPlug.GetState(state);
    return shape(static_cast<uint32_t>(state.Size()), true, false);
  }
  case kTalvoProperty_BypassEffect:
  case kTalvoProperty_OfflineRender:
    return shape(sizeof(uint32_t), true);
  case kTalvoProperty_ViewClassName:
  {
    WDL_String name;
    if (!mPlug.GetViewClassInfo(name))
      return fail(kTalvoErr_InvalidProperty);
    return shape(static_cast<uint32_t>(std::strlen(name.Get()) + 1), false, false);
  }
  case kTalvoProperty_HostName:
    return shape(static_cast<uint32_t>(mHostName.size() + 1), true, false);
  default:
    return fail(kTalvoErr_InvalidProperty);
  }
}

TalvoStatus IPlugAUWrapper::GetPropertyInfo(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                            uint32_t* outDataSize, uint8_t* outWritable)
{
  const PropertyShape s = Describe(property, scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  if (outDataSize)
    *outDataSize = s.size;
  if (outWritable)
    *outWritable = s.writable ? 1 : 0;
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::GetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                        void* outData, uint32_t* ioDataSize)
{
  const PropertyShape s = Describe(property, scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  if (!outData || !ioDataSize)
    return kTalvoErr_NullPointer;
  if (*ioDataSize < s.size)
    return kTalvoErr_InvalidPropertySize;

  uint8_t* out = static_cast<uint8_t*>(outData);
  uint32_t written = s.size;
  switch (property)
  {
  case kTalvoProperty_StreamFormat:
  {
    TalvoStreamFormat format{mPlug.SampleRate(), static_cast<uint32_t>(BusChannels(scope, element)),
                             8 * kBytesPerSample};
    Store(out, format);
    break;
  }
  case kTalvoProperty_SetRenderCallback:
    Store(out, InputCallback(element));
    break;
  case kTalvoProperty_ElementCount:
    Store(out, static_cast<uint32_t>(NBuses(scope)));
    break;
  case kTalvoProperty_MaximumFramesPerSlice:
    Store(out, static_cast<uint32_t>(mPlug.BlockSize()));
    break;
  case kTalvoProperty_SupportedChannelConfigs:
    for (int i = 0; i < mPlug.NIOConfigs(); ++i)
    {
      const IOConfig* config = mPlug.GetIOConfig(i);
      const TalvoChannelConfig c{config->NBuses(kInput) > 0 ? config->mBuses[kInput][0] : 0,
                                 config->NBuses(kInput) > 1 ? config->mBuses[kInput][1] : 0,
                                 config->NBuses(kOutput) > 0 ? config->mBuses[kOutput][0] : 0};
      Store(out + static_cast<size_t>(i) * sizeof(c), c);
    }
    break;
  case kTalvoProperty_ParameterList:
    for (int i = 0; i < mPlug.NParams(); ++i)
      Store(out + static_cast<size_t>(i) * sizeof(TalvoParameterID), static_cast<TalvoParameterID>(i));
    break;
  case kTalvoProperty_ParameterInfo:
    Store(out, MakeParameterInfo(*mPlug.GetParam(static_cast<int>(element))));
    break;
  case kTalvoProperty_ParameterValueStrings:
  {
    const IParam& param = *mPlug.GetParam(static_cast<int>(element));
    for (int i = 0; i < param.NDisplayTexts(); ++i)
    {
      TalvoParameterValueString entry;
      std::memset(&entry, 0, sizeof(entry));
      entry.value = 0.0;
      CopyText(entry.text, sizeof(entry.text), param.GetDisplayTextAtIdx(i, &entry.value));
      Store(out + static_cast<size_t>(i) * sizeof(entry), entry);
    }
    break;
  }
  case kTalvoProperty_ParameterValue:
    Store(out, mPlug.GetParam(static_cast<int>(element))->Value());
    break;
  case kTalvoProperty_Latency:
  {
    const double rate = mPlug.SampleRate();
    Store(out, rate > 0.0 ? static_cast<double>(mPlug.ReportedLatency()) / rate : 0.0);
    break;
  }
  case kTalvoProperty_ClassInfo:
  {
    // The state is serialised afresh; a value changed since the size was asked can change it.
    IStateChunk state;
    mPlug.GetState(state);
    if (static_cast<uint32_t>(state.Size()) > *ioDataSize)
      return kTalvoErr_InvalidPropertySize;
    if (state.Size() > 0)
      std::memcpy(out, state.GetData(), static_cast<size_t>(state.Size()));
    written = static_cast<uint32_t>(state.Size());
    break;
  }
  case kTalvoProperty_BypassEffect:
    Store(out, static_cast<uint32_t>(mPlug.IsBypassed() ? 1 : 0));
    break;
  case kTalvoProperty_OfflineRender:
    Store(out, static_cast<uint32_t>(mPlug.IsRenderingOffline() ? 1 : 0));
    break;
  case kTalvoProperty_ViewClassName:
  {
    WDL_String name;
    mPlug.GetViewClassInfo(name);
    std::memcpy(out, name.Get(), s.size);
    break;
  }
  case kTalvoProperty_HostName:
    std::memcpy(out, mHostName.c_str(), s.size);
    break;
  default:
    return kTalvoErr_InvalidProperty;
  }
  *ioDataSize = written;
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::SetProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                        const void* inData, uint32_t inDataSize)
{
  const PropertyShape s = Describe(property, scope, element);
  if (s.status != kTalvoNoErr)
    return s.status;
  if (!s.writable)
    return kTalvoErr_PropertyNotWritable;
  if (!inData)
    return kTalvoErr_NullPointer;
  if (s.fixedSize && inDataSize != s.size)
    return kTalvoErr_InvalidPropertySize;
  const TalvoStatus status = WriteProperty(property, scope, element, inData, inDataSize);
  if (status == kTalvoNoErr)
    NotifyProperty(property, scope, element);
  return status;
}

TalvoStatus IPlugAUWrapper::WriteProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element,
                                          const void* inData, uint32_t inDataSize)
{
  switch (property)
  {
  case kTalvoProperty_StreamFormat:
  {
    const TalvoStreamFormat format = Load<TalvoStreamFormat>(inData);
    const int channels = static_cast<int>(std::min<uint32_t>(format.channelsPerFrame, 0x7fffffff));
    // The range check refuses a NaN too: every comparison with it is false.
    if (format.bitsPerChannel != 8 * kBytesPerSample ||
        !(format.sampleRate >= kMinSampleRate && format.sampleRate <= kMaxSampleRate) ||
        !BusChannelsAllowed(scope, element, channels))
      return kTalvoErr_FormatNotSupported;
    // Render's buffers and the channel layout were fixed at initialisation.
    if (IsInitialized() &&
        (format.sampleRate != mPlug.SampleRate() || channels != BusChannels(scope, element)))
      return kTalvoErr_Initialized;
    if (scope == kTalvoScope_Input)
      mInputBusChannels[element] = channels;
    else
      mOutputChannels = channels;
    mPlug.SetSampleRate(format.sampleRate);
    ResetPlug();
    return kTalvoNoErr;
  }
  case kTalvoProperty_MaximumFramesPerSlice:
  {
    const uint32_t frames = Load<uint32_t>(inData);
    if (frames == 0 || frames > kMaxFramesLimit)
      return kTalvoErr_InvalidPropertyValue;
    if (IsInitialized() && static_cast<int>(frames) != mPlug.BlockSize())
      return kTalvoErr_Initialized;
    mPlug.SetBlockSize(static_cast<int>(frames));
    ResetPlug();
    return kTalvoNoErr;
  }
  case kTalvoProperty_ClassInfo:
  {
    const uint8_t* bytes = static_cast<const uint8_t*>(inData);
    const int size = static_cast<int>(std::min<uint32_t>(inDataSize, 0x7fffffff));
    const bool restored = mStateRestorer ? mStateRestorer(mPlug, bytes, size) : mPlug.SetState(bytes, size);
    return restored ? kTalvoNoErr : kTalvoErr_InvalidPropertyValue;
  }
  case kTalvoProperty_BypassEffect:
    mPlug.SetBypassed(Load<uint32_t>(inData) != 0);
    ResetPlug();
    return kTalvoNoErr;
  case kTalvoProperty_OfflineRender:
    mPlug.SetRenderingOffline(Load<uint32_t>(inData) != 0);
    ResetPlug();
    return kTalvoNoErr;
  case kTalvoProperty_HostName:
  {
    const char* text = static_cast<const char*>(inData);
    mHostName.assign(text, strnlen(text, inDataSize));
    return kTalvoNoErr;
  }
  case kTalvoProperty_SetRenderCallback:
  {
    // Render may be pulling through the old connection right now: it reads the pair whole, the old
    // one or this one. Property calls come from one thread, so there is one writer.
    const TalvoRenderCallbackStruct callback = Load<TalvoRenderCallbackStruct>(inData);
    mInputCallbacks[element].Write({Word(callback.inputProc), Word(callback.inputProcRefCon)});
    return kTalvoNoErr;
  }
  default:
    return kTalvoErr_PropertyNotWritable;
  }
}

// ---- Parameters ----

TalvoStatus IPlugAUWrapper::GetParameter(TalvoParameterID parameter, TalvoScope scope, TalvoElement element,
                                         double* outValue)
{
  if (scope != kTalvoScope_Global)
    return kTalvoErr_InvalidScope;
  if (element != 0)
    return kTalvoErr_InvalidElement;
  const IParam* param = parameter < 0x7fffffffu ? mPlug.GetParam(static_cast<int>(parameter)) : nullptr;
  if (!param)
    return kTalvoErr_InvalidParameter;
  if (!outValue)
    return kTalvoErr_NullPointer;
  *outValue = param->Value();
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::SetParameter(TalvoParameterID parameter, TalvoScope scope, TalvoElement element,
                                         double value, uint32_t bufferOffsetInFrames)
{
  (void)bufferOffsetInFrames; // an immediate set takes effect now; scheduled events carry offsets
  if (scope != kTalvoScope_Global)
    return kTalvoErr_InvalidScope;
  if (element != 0)
    return kTalvoErr_InvalidElement;
  IParam* param = parameter < 0x7fffffffu ? mPlug.GetParam(static_cast<int>(parameter)) : nullptr;
  if (!param)
    return kTalvoErr_InvalidParameter;
  if (std::isnan(value))
    return kTalvoErr_InvalidParameterValue;
  param->Set(value);
  mPlug.OnParamChange(static_cast<int>(parameter), kSourceHost, -1);
  return kTalvoNoErr;
}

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

TalvoStatus IPlugAUWrapper::Reset(TalvoScope scope, TalvoElement element)
{
  if (scope != kTalvoScope_Global)
    return kTalvoErr_InvalidScope;
  if (element != 0)
    return kTalvoErr_InvalidElement;
  ResetPlug();
  return kTalvoNoErr;
}

// ---- Listeners and notifications ----

TalvoStatus IPlugAUWrapper::AddPropertyListener(TalvoPropertyID property, TalvoPropertyListener proc,
                                                void* userData)
{
  if (!KnownProperty(property))
    return kTalvoErr_InvalidProperty;
  if (!proc)
    return kTalvoErr_NullPointer;
  std::lock_guard<std::mutex> lock(mListMutex);
  for (ListenerEntry& entry : mListeners)
  {
    // Under the lock no other change runs, so every read succeeds.
    ListenerEntry::Words w;
    if (entry.TryRead(w) && w[1] == 0)
    {
      entry.Write({property, Word(proc), Word(userData)});
      return kTalvoNoErr;
    }
  }
  return kTalvoErr_ListFull;
}

TalvoStatus IPlugAUWrapper::RemovePropertyListener(TalvoPropertyID property, TalvoPropertyListener proc,
                                                   void* userData, bool matchUserData)
{
  if (!KnownProperty(property))
    return kTalvoErr_InvalidProperty;
  if (!proc)
    return kTalvoErr_NullPointer;
  std::lock_guard<std::mutex> lock(mListMutex);
  for (ListenerEntry& entry : mListeners)
  {
    ListenerEntry::Words w;
    if (entry.TryRead(w) && w[0] == property && w[1] == Word(proc) &&
        (!matchUserData || w[2] == Word(userData)))
      entry.Write({0, 0, 0});
  }
  return kTalvoNoErr;
}

void IPlugAUWrapper::NotifyProperty(TalvoPropertyID property, TalvoScope scope, TalvoElement element)
{
  // Any thread, render's included: the entries are read without a lock. One that is being added or
  // removed at this moment is passed over, as if the change had come just after (or before). No
  // lock is held during the calls, so a listener may add or remove listeners.
  for (const ListenerEntry& entry : mListeners)
  {
    ListenerEntry::Words w;
    if (!entry.TryRead(w) || w[1] == 0 || w[0] != property)
      continue;
    Procedure<TalvoPropertyListener>(w[1])(Pointer<void>(w[2]), mInstance, property, scope, element);
  }
}

void IPlugAUWrapper::OnParameterChanged(int paramIdx, double normalizedValue)
{
  (void)normalizedValue;
  if (paramIdx >= 0)
    NotifyProperty(kTalvoProperty_ParameterValue, kTalvoScope_Global, static_cast<TalvoElement>(paramIdx));
}

void IPlugAUWrapper::OnLatencyChanged(int samples)
{
  (void)samples;
  NotifyProperty(kTalvoProperty_Latency, kTalvoScope_Global, 0);
}

void IPlugAUWrapper::OnPresetChanged()
{
  NotifyProperty(kTalvoProperty_ClassInfo, kTalvoScope_Global, 0);
}

TalvoStatus IPlugAUWrapper::AddRenderNotify(TalvoRenderCallback proc, void* userData)
{
  if (!proc)
    return kTalvoErr_NullPointer;
  const RenderNotifyEntry::Words wanted{Word(proc), Word(userData)};
  std::lock_guard<std::mutex> lock(mListMutex);
  RenderNotifyEntry* free = nullptr;
  for (RenderNotifyEntry& entry : mRenderNotifies)
  {
    RenderNotifyEntry::Words w;
    if (!entry.TryRead(w))
      continue;
    if (w == wanted)
      return kTalvoNoErr; // registered once however often it is added
    if (w[0] == 0 && !free)
      free = &entry;
  }
  if (!free)
    return kTalvoErr_ListFull;
  free->Write(wanted);
  return kTalvoNoErr;
}

TalvoStatus IPlugAUWrapper::RemoveRenderNotify(TalvoRenderCallback proc, void* userData)
{
  if (!proc)
    return kTalvoErr_NullPointer;
  const RenderNotifyEntry::Words wanted{Word(proc), Word(userData)};
  std::lock_guard<std::mutex> lock(mListMutex);
  for (RenderNotifyEntry& entry : mRenderNotifies)
  {
    RenderNotifyEntry::Words w;
    if (entry.TryRead(w) && w == wanted)
      entry.Write({0, 0});
  }
  return kTalvoNoErr;
}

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
    Procedure<TalvoRenderCallback>(w[0])(Pointer<void>(w[1]), &f, timeStamp, 0, nFrames, ioData);
  }
}

// ---- Render ----

TalvoRenderCallbackStruct IPlugAUWrapper::InputCallback(size_t bus) const
{
  const InputConnection::Words w = mInputCallbacks[bus].Read();
  return TalvoRenderCallbackStruct{Procedure<TalvoRenderCallback>(w[0]), Pointer<void>(w[1])};
}

TalvoStatus IPlugAUWrapper::PullInput(int bus, const TalvoRenderCallbackStruct& cb,
                                      const TalvoTimeStamp* timeStamp, uint32_t nFrames)
{
  const int nChannels = mInputBusChannels[static_cast<size_t>(bus)];
  const int first = mInputBusFirst[static_cast<size_t>(bus)];
  mPullList.numberBuffers = static_cast<uint32_t>(nChannels);
  for (int c = 0; c < nChannels; ++c)
  {
    TalvoBuffer& b = mPullList.buffers[c];
    b.numberChannels = 1;
    b.dataByteSize = nFrames * kBytesPerSample;
    b.data = mPullBuffers[static_cast<size_t>(first + c)].data();
  }
  TalvoRenderActionFlags flags = 0;
  const TalvoStatus status =
      cb.inputProc(cb.inputProcRefCon, &flags, timeStamp, static_cast<uint32_t>(bus), nFrames, &mPullList);
  if (status != kTalvoNoErr)
    return status;
  // The host may point the buffers at its own memory, but not change their number or shorten them.
  if (mPullList.numberBuffers != static_cast<uint32_t>(nChannels))
    return kTalvoErr_InvalidBufferList;
  for (int c = 0; c < nChannels; ++c)
  {
    const TalvoBuffer& b = mPullList.buffers[c];
    if (!b.data)
      return kTalvoErr_NullPointer;
    if (b.numberChannels != 1 || b.dataByteSize < nFrames * kBytesPerSample)
      return kTalvoErr_InvalidBufferList;
  }
  for (int c = 0; c < nChannels; ++c)
  {
    const float* from = mPullList.buffers[c].data;
    double* to = mInputs[static_cast<size_t>(first + c)].data();
    for (uint32_t i = 0; i < nFrames; ++i)
      to[i] = static_cast<double>(from[i]);
    mInputLive[static_cast<size_t>(first + c)] = true;
  }
  return kTalvoNoErr;
}

void IPlugAUWrapper::RunSegment(int start, int nFrames, int nMainChannels)
{
  if (mPlug.IsBypassed())
  {
    // The host's own bypass: the main input passes unchanged and the plug-in is not called.
    for (int c = 0; c < mOutputChannels; ++c)
    {
      double* out = mOutputs[static_cast<size_t>(c)].data() + start;
      if (c < nMainChannels)
        std::copy_n(mInputs[static_cast<size_t>(c)].data() + start, nFrames, out);
      else
        std::fill_n(out, nFrames, 0.0);
    }
    return;
  }
  for (size_t c = 0; c < mInputPtrs.size(); ++c)
    mInputPtrs[c] = mInputLive[c] ? mInputs[c].data() + start : nullptr;
  for (size_t c = 0; c < mOutputPtrs.size(); ++c)
    mOutputPtrs[c] = static_cast<int>(c) < mOutputChannels ? mOutputs[c].data() + start : nullptr;
  mPlug.Render(mInputPtrs.data(), mOutputPtrs.data(), nFrames);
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
  if (inNumberFrames > mBufferFrames)
    return kTalvoErr_TooManyFramesToProcess;
  if (ioData->numberBuffers != static_cast<uint32_t>(mOutputChannels))
    return kTalvoErr_InvalidBufferList;
  for (int c = 0; c < mOutputChannels; ++c)
  {
    const TalvoBuffer& b = ioData->buffers[c];
    if (!b.data)
      return kTalvoErr_NullPointer;
    if (b.numberChannels != 1 || b.dataByteSize < inNumberFrames * kBytesPerSample)
      return kTalvoErr_InvalidBufferList;
  }
  // Each connection is read once, whole, for the block: a change the host makes meanwhile counts
  // from the next block on. A side chain without a connection reads as silence.
  const TalvoRenderCallbackStruct mainInput = InputCallback(kTalvoBus_Main);
  if (!mainInput.inputProc)
    return kTalvoErr_NoConnection;

  CallRenderNotifies(*ioActionFlags | kTalvoRenderAction_PreRender, inTimeStamp, inNumberFrames, ioData);

  std::fill(mInputLive.begin(), mInputLive.end(), false);
  TalvoStatus status = PullInput(kTalvoBus_Main, mainInput, inTimeStamp, inNumberFrames);
  for (size_t bus = 1; status == kTalvoNoErr && bus < mNInputBuses; ++bus)
  {
    const TalvoRenderCallbackStruct input = InputCallback(bus);
    if (input.inputProc)
      status = PullInput(static_cast<int>(bus), input, inTimeStamp, inNumberFrames);
  }
  if (status != kTalvoNoErr)
    return status;

  // Connections follow what was pulled: the main channels, the side chain when it delivered.
  for (int dir = kInput; dir <= kOutput; ++dir)
    mPlug.SetChannelConnections(static_cast<EBusDirection>(dir), 0,
                                mPlug.MaxNChannels(static_cast<EBusDirection>(dir)), false);
  for (size_t c = 0; c < mInputLive.size(); ++c)
    if (mInputLive[c])
      mPlug.SetChannelConnections(kInput, static_cast<int>(c), 1, true);
  mPlug.SetChannelConnections(kOutput, 0, mOutputChannels, true);

  // Scheduled events split the block: each lands on its frame, the frames before it run first.
  const int n = static_cast<int>(inNumberFrames);
  const int nMain = mInputBusChannels[kTalvoBus_Main];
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

  for (int c = 0; c < mOutputChannels; ++c)
  {
    TalvoBuffer& b = ioData->buffers[c];
    const double* from = mOutputs[static_cast<size_t>(c)].data();
    for (int i = 0; i < n; ++i)
      b.data[i] = static_cast<float>(from[i]);
    b.dataByteSize = inNumberFrames * kBytesPerSample;
  }

  CallRenderNotifies(*ioActionFlags | kTalvoRenderAction_PostRender, inTimeStamp, inNumberFrames, ioData);
  return kTalvoNoErr;
}

} // namespace iplug
