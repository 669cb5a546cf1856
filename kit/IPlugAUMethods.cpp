// The C route into an instance: the handlers AUFactory::Lookup hands the host. Each finds the
// wrapper of the plug-in object at the instance storage offset of the block and forwards the call;
// nothing may leave one as an exception.

#include "kit/IPlugAU.h"
#include "kit/IPlugAUWrapper.h"

#include <cstdint>

namespace iplug
{
namespace
{
// The host's self points at the start of a block; the IPlugAU object lies
// kTalvoInstanceStorageOffset bytes into it, so the address is moved by that many bytes before the
// cast.
IPlugAUWrapper* WrapperOf(void* self)
{
  IPlugAU* plug = reinterpret_cast<IPlugAU*>(static_cast<uint8_t*>(self) + kTalvoInstanceStorageOffset);
  return &plug->AUWrapper();
}

// Nothing may leave a handler as an exception: the caller is C.
template <typename Call> TalvoStatus Guard(void* self, Call call) noexcept
{
  // Checked before the offset is added, so a null self is refused instead of turning into a small
  // non-null address.
  if (!self)
    return kTalvoErr_NullPointer;
  try
  {
    // The lambda's status is passed through unchanged; only a thrown exception is replaced, by
    // kTalvoErr_Internal.
    return call(*WrapperOf(self));
  }
  catch (...)
  {
    return kTalvoErr_Internal;
  }
}
} // namespace

TalvoStatus IPlugAUMethods::Initialize(void* self)
{
  // Initialize and Uninitialize take nothing beyond self, so their lambdas capture nothing.
  return Guard(self, [](IPlugAUWrapper& w) { return w.Initialize(); });
}

TalvoStatus IPlugAUMethods::Uninitialize(void* self)
{
  return Guard(self, [](IPlugAUWrapper& w) { return w.Uninitialize(); });
}

TalvoStatus IPlugAUMethods::GetPropertyInfo(void* self, TalvoPropertyID property, TalvoScope scope,
                                            TalvoElement element, uint32_t* outDataSize, uint8_t* outWritable)
{
  // Each lambda captures the arguments by reference; it runs inside Guard before this function
  // returns, so the references stay valid.
  return Guard(self, [&](IPlugAUWrapper& w)
               { return w.GetPropertyInfo(property, scope, element, outDataSize, outWritable); });
}

TalvoStatus IPlugAUMethods::GetProperty(void* self, TalvoPropertyID property, TalvoScope scope,
                                        TalvoElement element, void* outData, uint32_t* ioDataSize)
{
  return Guard(self, [&](IPlugAUWrapper& w)
               { return w.GetProperty(property, scope, element, outData, ioDataSize); });
}

TalvoStatus IPlugAUMethods::SetProperty(void* self, TalvoPropertyID property, TalvoScope scope,
                                        TalvoElement element, const void* inData, uint32_t inDataSize)
{
  return Guard(self, [&](IPlugAUWrapper& w)
               { return w.SetProperty(property, scope, element, inData, inDataSize); });
}

TalvoStatus IPlugAUMethods::GetParameter(void* self, TalvoParameterID parameter, TalvoScope scope,
                                         TalvoElement element, double* outValue)
{
  return Guard(self, [&](IPlugAUWrapper& w) { return w.GetParameter(parameter, scope, element, outValue); });
}

TalvoStatus IPlugAUMethods::SetParameter(void* self, TalvoParameterID parameter, TalvoScope scope,
                                         TalvoElement element, double value, uint32_t bufferOffsetInFrames)
{
  // The value arrives here as a real double; only the dispatcher route carries it as the bits of a
  // 64-bit word.
  return Guard(self, [&](IPlugAUWrapper& w)
               { return w.SetParameter(parameter, scope, element, value, bufferOffsetInFrames); });
}

TalvoStatus IPlugAUMethods::Reset(void* self, TalvoScope scope, TalvoElement element)
{
  return Guard(self, [&](IPlugAUWrapper& w) { return w.Reset(scope, element); });
}

TalvoStatus IPlugAUMethods::AddPropertyListener(void* self, TalvoPropertyID property,
                                                TalvoPropertyListener proc, void* userData)
{
  return Guard(self, [&](IPlugAUWrapper& w) { return w.AddPropertyListener(property, proc, userData); });
}

TalvoStatus IPlugAUMethods::RemovePropertyListener(void* self, TalvoPropertyID property,
                                                   TalvoPropertyListener proc)
{
  // The plain removal passes no user data and false; RemovePropertyListenerWithUserData passes its
  // user data and true to the same wrapper method.
  return Guard(self,
               [&](IPlugAUWrapper& w) { return w.RemovePropertyListener(property, proc, nullptr, false); });
}

TalvoStatus IPlugAUMethods::RemovePropertyListenerWithUserData(void* self, TalvoPropertyID property,
                                                               TalvoPropertyListener proc, void* userData)
{
  return Guard(self,
               [&](IPlugAUWrapper& w) { return w.RemovePropertyListener(property, proc, userData, true); });
}

TalvoStatus IPlugAUMethods::Render(void* self, TalvoRenderActionFlags* ioActionFlags,
                                   const TalvoTimeStamp* inTimeStamp, uint32_t inOutputBusNumber,
                                   uint32_t inNumberFrames, TalvoBufferList* ioData)
{
  // Render goes through the same guard, so an exception thrown while rendering becomes a status
  // rather than crossing into the host.
  return Guard(self, [&](IPlugAUWrapper& w)
               { return w.Render(ioActionFlags, inTimeStamp, inOutputBusNumber, inNumberFrames, ioData); });
}

TalvoStatus IPlugAUMethods::AddRenderNotify(void* self, TalvoRenderCallback proc, void* userData)
{
  return Guard(self, [&](IPlugAUWrapper& w) { return w.AddRenderNotify(proc, userData); });
}

TalvoStatus IPlugAUMethods::RemoveRenderNotify(void* self, TalvoRenderCallback proc, void* userData)
{
  return Guard(self, [&](IPlugAUWrapper& w) { return w.RemoveRenderNotify(proc, userData); });
}

TalvoStatus IPlugAUMethods::ScheduleParameters(void* self, const TalvoParameterEvent* events,
                                               uint32_t numEvents)
{
  // The event pointer and count are passed on as given; this layer checks neither.
  return Guard(self, [&](IPlugAUWrapper& w) { return w.ScheduleParameters(events, numEvents); });
}
} // namespace iplug
