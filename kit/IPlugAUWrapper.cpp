// The Audio Unit side of an instance: set-up, parameters, the property listeners and the render
// notifications' lists. The properties are in IPlugAUProperties.cpp, render in IPlugAURender.cpp.

#include "kit/IPlugAUWrapper.h"

#include "kit/IPlugAU.h"

#include <cmath>
#include <memory>

namespace iplug
{
IPlugAUWrapper::IPlugAUWrapper(IPlugAU& plug) : mPlug(plug), mBuses(IAUBusLayout::Initial(plug))
{
  mInputCallbacks = std::make_unique<InputConnection[]>(static_cast<size_t>(mBuses.NInputBuses()));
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

int IPlugAUWrapper::BusChannels(TalvoScope scope, TalvoElement bus) const
{
  return mBuses.Channels(scope, bus);
}

void IPlugAUWrapper::ResetPlug()
{
  static_cast<IPlugProcessor&>(mPlug).OnReset();
}

TalvoStatus IPlugAUWrapper::Initialize()
{
  if (IsInitialized())
    return kTalvoNoErr;
  if (!mBuses.HasConfig(mPlug))
    return kTalvoErr_FormatNotSupported;

  mRender.Allocate(static_cast<size_t>(mPlug.MaxNChannels(kInput)),
                   static_cast<size_t>(mPlug.MaxNChannels(kOutput)), static_cast<size_t>(mPlug.BlockSize()));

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
  if (!FindProperty(property))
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
      entry.Write({property, WordOf(proc), WordOf(userData)});
      return kTalvoNoErr;
    }
  }
  return kTalvoErr_ListFull;
}

TalvoStatus IPlugAUWrapper::RemovePropertyListener(TalvoPropertyID property, TalvoPropertyListener proc,
                                                   void* userData, bool matchUserData)
{
  if (!FindProperty(property))
    return kTalvoErr_InvalidProperty;
  if (!proc)
    return kTalvoErr_NullPointer;
  std::lock_guard<std::mutex> lock(mListMutex);
  for (ListenerEntry& entry : mListeners)
  {
    ListenerEntry::Words w;
    if (entry.TryRead(w) && w[0] == property && w[1] == WordOf(proc) &&
        (!matchUserData || w[2] == WordOf(userData)))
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
    ProcedureOf<TalvoPropertyListener>(w[1])(PointerOf<void>(w[2]), mInstance, property, scope, element);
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
  const RenderNotifyEntry::Words wanted{WordOf(proc), WordOf(userData)};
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
  const RenderNotifyEntry::Words wanted{WordOf(proc), WordOf(userData)};
  std::lock_guard<std::mutex> lock(mListMutex);
  for (RenderNotifyEntry& entry : mRenderNotifies)
  {
    RenderNotifyEntry::Words w;
    if (entry.TryRead(w) && w == wanted)
      entry.Write({0, 0});
  }
  return kTalvoNoErr;
}
} // namespace iplug
