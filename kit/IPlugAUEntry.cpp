#include "kit/IPlugAU.h"
#include "kit/IPlugAUView.h"

#include <cstring>

namespace iplug
{
namespace
{
// The argument words of a request: pointers and integers were widened to 64 bits, a parameter
// value travels as the bits of its double.
class Args
{
public:
  explicit Args(const TalvoComponentParameters& params) : mParams(params) {}

  bool Has(uint32_t n) const { return mParams.paramCount >= n && n <= kTalvoMaxComponentParams; }
  uint32_t U32(int i) const { return static_cast<uint32_t>(mParams.params[i]); }
  uint64_t U64(int i) const { return mParams.params[i]; }
  int Int(int i) const { return static_cast<int>(static_cast<int64_t>(mParams.params[i])); }
  template <typename T> T* Ptr(int i) const
  {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(mParams.params[i]));
  }
  template <typename F> F Func(int i) const
  {
    return reinterpret_cast<F>(static_cast<uintptr_t>(mParams.params[i]));
  }
  double Double(int i) const
  {
    double value;
    std::memcpy(&value, &mParams.params[i], sizeof(value));
    return value;
  }

private:
  const TalvoComponentParameters& mParams;
};

// Argument words each Audio Unit selector needs; 0 for a selector the dispatcher does not handle.
uint32_t ArgCount(int selector)
{
  switch (selector)
  {
  case kTalvoInitializeSelect:
  case kTalvoUninitializeSelect:
  case kTalvoIdleSelect:
  case kTalvoCloseViewSelect:
    return 0;
  case kTalvoViewEventSelect:
    return 1;
  case kTalvoGetViewSizeSelect:
    return 2;
  case kTalvoOpenViewSelect:
  case kTalvoFindViewMenuItemSelect:
    return 3;
  case kTalvoReadViewPixelsSelect:
    return 4;
  case kTalvoGetPropertyInfoSelect:
  case kTalvoGetPropertySelect:
  case kTalvoSetPropertySelect:
  case kTalvoSetParameterSelect:
  case kTalvoRenderSelect:
    return 5;
  case kTalvoGetParameterSelect:
    return 4;
  case kTalvoResetSelect:
  case kTalvoAddRenderNotifySelect:
  case kTalvoRemoveRenderNotifySelect:
  case kTalvoScheduleParametersSelect:
  case kTalvoRemovePropertyListenerSelect:
    return 2;
  case kTalvoAddPropertyListenerSelect:
  case kTalvoRemovePropertyListenerWithUserDataSelect:
    return 3;
  default:
    return 0;
  }
}

bool Handles(int selector)
{
  switch (selector)
  {
  case kTalvoComponentOpenSelect:
  case kTalvoComponentCloseSelect:
  case kTalvoComponentCanDoSelect:
  case kTalvoInitializeSelect:
  case kTalvoUninitializeSelect:
  case kTalvoGetPropertyInfoSelect:
  case kTalvoGetPropertySelect:
  case kTalvoSetPropertySelect:
  case kTalvoGetParameterSelect:
  case kTalvoSetParameterSelect:
  case kTalvoResetSelect:
  case kTalvoAddPropertyListenerSelect:
  case kTalvoRemovePropertyListenerSelect:
  case kTalvoRenderSelect:
  case kTalvoAddRenderNotifySelect:
  case kTalvoRemoveRenderNotifySelect:
  case kTalvoScheduleParametersSelect:
  case kTalvoRemovePropertyListenerWithUserDataSelect:
  case kTalvoIdleSelect:
  case kTalvoOpenViewSelect:
  case kTalvoCloseViewSelect:
  case kTalvoGetViewSizeSelect:
  case kTalvoViewEventSelect:
  case kTalvoReadViewPixelsSelect:
  case kTalvoFindViewMenuItemSelect:
    return true;
  default:
    return false;
  }
}

TalvoStatus Dispatch(IPlugAU& plug, int selector, const Args& a)
{
  IPlugAUWrapper& w = plug.AUWrapper();
  switch (selector)
  {
  case kTalvoIdleSelect:
    return IPlugAUView::Idle(plug);
  case kTalvoOpenViewSelect:
    return IPlugAUView::OpenView(plug, a.U64(0), a.Ptr<uint32_t>(1), a.Ptr<uint32_t>(2));
  case kTalvoCloseViewSelect:
    return IPlugAUView::CloseView(plug);
  case kTalvoGetViewSizeSelect:
    return IPlugAUView::GetViewSize(plug, a.Ptr<uint32_t>(0), a.Ptr<uint32_t>(1));
  case kTalvoViewEventSelect:
    return IPlugAUView::ViewEvent(plug, a.Ptr<const TalvoViewEvent>(0));
  case kTalvoReadViewPixelsSelect:
    return IPlugAUView::ReadViewPixels(plug, a.Ptr<uint32_t>(0), a.U32(1), a.Ptr<uint32_t>(2),
                                       a.Ptr<uint32_t>(3));
  case kTalvoFindViewMenuItemSelect:
    return IPlugAUView::FindViewMenuItem(plug, a.Ptr<const char>(0), a.Ptr<float>(1), a.Ptr<float>(2));
  case kTalvoInitializeSelect:
    return w.Initialize();
  case kTalvoUninitializeSelect:
    return w.Uninitialize();
  case kTalvoGetPropertyInfoSelect:
    return w.GetPropertyInfo(a.U32(0), a.U32(1), a.U32(2), a.Ptr<uint32_t>(3), a.Ptr<uint8_t>(4));
  case kTalvoGetPropertySelect:
    return w.GetProperty(a.U32(0), a.U32(1), a.U32(2), a.Ptr<void>(3), a.Ptr<uint32_t>(4));
  case kTalvoSetPropertySelect:
    return w.SetProperty(a.U32(0), a.U32(1), a.U32(2), a.Ptr<const void>(3), a.U32(4));
  case kTalvoGetParameterSelect:
    return w.GetParameter(a.U32(0), a.U32(1), a.U32(2), a.Ptr<double>(3));
  case kTalvoSetParameterSelect:
    return w.SetParameter(a.U32(0), a.U32(1), a.U32(2), a.Double(3), a.U32(4));
  case kTalvoResetSelect:
    return w.Reset(a.U32(0), a.U32(1));
  case kTalvoAddPropertyListenerSelect:
    return w.AddPropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), a.Ptr<void>(2));
  case kTalvoRemovePropertyListenerSelect:
    return w.RemovePropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), nullptr, false);
  case kTalvoRemovePropertyListenerWithUserDataSelect:
    return w.RemovePropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), a.Ptr<void>(2), true);
  case kTalvoRenderSelect:
    return w.Render(a.Ptr<TalvoRenderActionFlags>(0), a.Ptr<const TalvoTimeStamp>(1), a.U32(2), a.U32(3),
                    a.Ptr<TalvoBufferList>(4));
  case kTalvoAddRenderNotifySelect:
    return w.AddRenderNotify(a.Func<TalvoRenderCallback>(0), a.Ptr<void>(1));
  case kTalvoRemoveRenderNotifySelect:
    return w.RemoveRenderNotify(a.Func<TalvoRenderCallback>(0), a.Ptr<void>(1));
  case kTalvoScheduleParametersSelect:
    return w.ScheduleParameters(a.Ptr<const TalvoParameterEvent>(0), a.U32(1));
  default:
    return kTalvoErr_BadComponentSelector;
  }
}
} // namespace

TalvoStatus IPlugAU::IPlugAUEntry(TalvoComponentParameters* params, void* storage, MakePlugFunc makePlug)
{
  if (!params)
    return kTalvoErr_NullPointer;
  const int selector = params->what;
  if (!Handles(selector))
    return kTalvoErr_BadComponentSelector;
  const Args args(*params);
  try
  {
    switch (selector)
    {
    case kTalvoComponentOpenSelect:
    {
      if (!args.Has(1))
        return kTalvoErr_BadComponentParameters;
      void** slot = static_cast<void**>(storage);
      if (!slot || !makePlug)
        return kTalvoErr_NullPointer;
      IPlugAU* plug = makePlug(nullptr);
      if (!plug)
        return kTalvoErr_Internal;
      plug->PruneUninitializedPresets();
      plug->AUWrapper().SetComponentInstance(args.Ptr<TalvoComponentInstanceRecord>(0));
      *slot = plug;
      return kTalvoNoErr;
    }
    case kTalvoComponentCloseSelect:
      if (!storage)
        return kTalvoErr_NullPointer;
      delete static_cast<IPlugAU*>(storage);
      return kTalvoNoErr;
    case kTalvoComponentCanDoSelect:
      if (!args.Has(1))
        return kTalvoErr_BadComponentParameters;
      return Handles(args.Int(0)) ? 1 : 0;
    default:
      if (!args.Has(ArgCount(selector)))
        return kTalvoErr_BadComponentParameters;
      if (!storage)
        return kTalvoErr_NullPointer;
      return Dispatch(*static_cast<IPlugAU*>(storage), selector, args);
    }
  }
  catch (...)
  {
    return kTalvoErr_Internal;
  }
}
} // namespace iplug
