/*
 * Dispatches Component Manager requests to an IPlugAU instance from one static table of selectors.
 * Each row pairs a selector with the number of argument words it needs, the C handler the lookup
 * hands out, and a captureless lambda that unpacks the words through Args and calls the instance's
 * wrapper or IPlugAUView. IPlugAUEntry serves open, close and can-do itself and sends every other
 * known selector through its row after checking the argument count and storage. LookupMethod reads
 * the same table, so the dispatcher and the lookup agree on which selectors exist.
 */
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
  // Keeps a reference, so an Args must not outlive the request it reads.
  explicit Args(const TalvoComponentParameters& params) : mParams(params) {}

  // True only when the request carries at least n words and n fits the fixed word array; e.g.
  // paramCount 3 passes Has(2) but not Has(5).
  bool Has(uint32_t n) const { return mParams.paramCount >= n && n <= kTalvoMaxComponentParams; }
  uint32_t U32(int i) const { return static_cast<uint32_t>(mParams.params[i]); }
  uint64_t U64(int i) const { return mParams.params[i]; }
  // Goes through int64_t so a widened negative integer comes back signed: a word of all ones gives
  // -1.
  int Int(int i) const { return static_cast<int>(static_cast<int64_t>(mParams.params[i])); }
  template <typename T> T* Ptr(int i) const
  {
    // The word is taken as an address; nothing checks that it points at a T.
    return reinterpret_cast<T*>(static_cast<uintptr_t>(mParams.params[i]));
  }
  template <typename F> F Func(int i) const
  {
    return reinterpret_cast<F>(static_cast<uintptr_t>(mParams.params[i]));
  }
  double Double(int i) const
  {
    double value;
    // Copies the bits rather than converting, so a word holding the bits of 0.5 reads back as 0.5,
    // not as a huge integer.
    std::memcpy(&value, &mParams.params[i], sizeof(value));
    return value;
  }

private:
  const TalvoComponentParameters& mParams;
};

// One selector the kit handles: the argument words a dispatcher request carries, the handler the
// plug-in interface's lookup hands out, and how the dispatcher calls the instance with the
// request's words. The Component Manager's own selectors (open, close, can-do) have neither a
// handler nor a call: the entry serves them itself.
struct ISelector
{
  int selector;
  uint32_t nArgs;
  // Null for the Component Manager's own selectors, so LookupMethod hands out nothing for them.
  TalvoMethod method;
  TalvoStatus (*call)(IPlugAU& plug, const Args& a);
};

template <typename Handler> TalvoMethod Method(Handler handler)
{
  // The handler's real signature is lost here; whoever calls the result must cast it back to that
  // signature first.
  return reinterpret_cast<TalvoMethod>(handler);
}

IPlugAUWrapper& W(IPlugAU& plug)
{
  return plug.AUWrapper();
}

// Every selector the kit handles, once.
const ISelector* FindSelector(int selector)
{
  using M = IPlugAUMethods;
  using V = IPlugAUViewMethods;
  // A function-local static: built once, on the first call, and shared by the dispatcher and the
  // lookup.
  static const ISelector kSelectors[] = {
      {kTalvoComponentOpenSelect, 1, nullptr, nullptr},
      {kTalvoComponentCloseSelect, 0, nullptr, nullptr},
      {kTalvoComponentCanDoSelect, 1, nullptr, nullptr},
      {kTalvoInitializeSelect, 0, Method(&M::Initialize),
       [](IPlugAU& p, const Args&) { return W(p).Initialize(); }},
      {kTalvoUninitializeSelect, 0, Method(&M::Uninitialize),
       [](IPlugAU& p, const Args&) { return W(p).Uninitialize(); }},
      {kTalvoGetPropertyInfoSelect, 5, Method(&M::GetPropertyInfo),
       [](IPlugAU& p, const Args& a)
       { return W(p).GetPropertyInfo(a.U32(0), a.U32(1), a.U32(2), a.Ptr<uint32_t>(3), a.Ptr<uint8_t>(4)); }},
      {kTalvoGetPropertySelect, 5, Method(&M::GetProperty),
       [](IPlugAU& p, const Args& a)
       { return W(p).GetProperty(a.U32(0), a.U32(1), a.U32(2), a.Ptr<void>(3), a.Ptr<uint32_t>(4)); }},
      {kTalvoSetPropertySelect, 5, Method(&M::SetProperty),
       [](IPlugAU& p, const Args& a)
       { return W(p).SetProperty(a.U32(0), a.U32(1), a.U32(2), a.Ptr<const void>(3), a.U32(4)); }},
      {kTalvoGetParameterSelect, 4, Method(&M::GetParameter),
       [](IPlugAU& p, const Args& a)
       { return W(p).GetParameter(a.U32(0), a.U32(1), a.U32(2), a.Ptr<double>(3)); }},
      {kTalvoSetParameterSelect, 5, Method(&M::SetParameter),
       [](IPlugAU& p, const Args& a)
       { return W(p).SetParameter(a.U32(0), a.U32(1), a.U32(2), a.Double(3), a.U32(4)); }},
      {kTalvoResetSelect, 2, Method(&M::Reset),
       [](IPlugAU& p, const Args& a) { return W(p).Reset(a.U32(0), a.U32(1)); }},
      {kTalvoAddPropertyListenerSelect, 3, Method(&M::AddPropertyListener),
       [](IPlugAU& p, const Args& a)
       { return W(p).AddPropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), a.Ptr<void>(2)); }},
      {kTalvoRemovePropertyListenerSelect, 2, Method(&M::RemovePropertyListener),
       [](IPlugAU& p, const Args& a)
       { return W(p).RemovePropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), nullptr, false); }},
      {kTalvoRenderSelect, 5, Method(&M::Render),
       [](IPlugAU& p, const Args& a)
       {
         return W(p).Render(a.Ptr<TalvoRenderActionFlags>(0), a.Ptr<const TalvoTimeStamp>(1), a.U32(2),
                            a.U32(3), a.Ptr<TalvoBufferList>(4));
       }},
      {kTalvoAddRenderNotifySelect, 2, Method(&M::AddRenderNotify),
       [](IPlugAU& p, const Args& a)
       { return W(p).AddRenderNotify(a.Func<TalvoRenderCallback>(0), a.Ptr<void>(1)); }},
      {kTalvoRemoveRenderNotifySelect, 2, Method(&M::RemoveRenderNotify),
       [](IPlugAU& p, const Args& a)
       { return W(p).RemoveRenderNotify(a.Func<TalvoRenderCallback>(0), a.Ptr<void>(1)); }},
      {kTalvoScheduleParametersSelect, 2, Method(&M::ScheduleParameters),
       [](IPlugAU& p, const Args& a)
       { return W(p).ScheduleParameters(a.Ptr<const TalvoParameterEvent>(0), a.U32(1)); }},
      {kTalvoRemovePropertyListenerWithUserDataSelect, 3, Method(&M::RemovePropertyListenerWithUserData),
       [](IPlugAU& p, const Args& a) {
         // Shares the wrapper method with the plain remove selector; this row passes the caller's
         // user data and true, the other passes null and false.
         return W(p).RemovePropertyListener(a.U32(0), a.Func<TalvoPropertyListener>(1), a.Ptr<void>(2), true);
       }},
      {kTalvoIdleSelect, 0, Method(&V::Idle), [](IPlugAU& p, const Args&) { return IPlugAUView::Idle(p); }},
      {kTalvoOpenViewSelect, 3, Method(&V::OpenView),
       [](IPlugAU& p, const Args& a)
       { return IPlugAUView::OpenView(p, a.U64(0), a.Ptr<uint32_t>(1), a.Ptr<uint32_t>(2)); }},
      {kTalvoCloseViewSelect, 0, Method(&V::CloseView),
       [](IPlugAU& p, const Args&) { return IPlugAUView::CloseView(p); }},
      {kTalvoGetViewSizeSelect, 2, Method(&V::GetViewSize),
       [](IPlugAU& p, const Args& a)
       { return IPlugAUView::GetViewSize(p, a.Ptr<uint32_t>(0), a.Ptr<uint32_t>(1)); }},
      {kTalvoViewEventSelect, 1, Method(&V::ViewEvent),
       [](IPlugAU& p, const Args& a) { return IPlugAUView::ViewEvent(p, a.Ptr<const TalvoViewEvent>(0)); }},
      {kTalvoReadViewPixelsSelect, 4, Method(&V::ReadViewPixels),
       [](IPlugAU& p, const Args& a)
       {
         return IPlugAUView::ReadViewPixels(p, a.Ptr<uint32_t>(0), a.U32(1), a.Ptr<uint32_t>(2),
                                            a.Ptr<uint32_t>(3));
       }},
      {kTalvoFindViewMenuItemSelect, 3, Method(&V::FindViewMenuItem),
       [](IPlugAU& p, const Args& a)
       { return IPlugAUView::FindViewMenuItem(p, a.Ptr<const char>(0), a.Ptr<float>(1), a.Ptr<float>(2)); }},
  };
  // A linear search; the first row with a matching selector wins, and an unknown selector gives
  // null.
  for (const ISelector& row : kSelectors)
    if (row.selector == selector)
      return &row;
  return nullptr;
}
} // namespace

TalvoStatus IPlugAU::IPlugAUEntry(TalvoComponentParameters* params, void* storage, MakePlugFunc makePlug)
{
  if (!params)
    return kTalvoErr_NullPointer;
  const int selector = params->what;
  const ISelector* row = FindSelector(selector);
  // Unknown selectors are refused before any argument or storage is looked at.
  if (!row)
    return kTalvoErr_BadComponentSelector;
  const Args args(*params);
  // Every path below, the plug-in's constructor and handlers included, turns an exception into
  // kTalvoErr_Internal so none reaches the C caller.
  try
  {
    switch (selector)
    {
    case kTalvoComponentOpenSelect:
    {
      if (!args.Has(1))
        return kTalvoErr_BadComponentParameters;
      // For open, storage is the host's slot for the new instance, not an instance.
      void** slot = static_cast<void**>(storage);
      if (!slot || !makePlug)
        return kTalvoErr_NullPointer;
      IPlugAU* plug = makePlug(nullptr);
      if (!plug)
        return kTalvoErr_Internal;
      // Presets are pruned and the component handle stored before the slot is written, so the host
      // only sees a prepared instance.
      plug->PruneUninitializedPresets();
      plug->AUWrapper().SetComponentInstance(args.Ptr<TalvoComponentInstanceRecord>(0));
      *slot = plug;
      return kTalvoNoErr;
    }
    case kTalvoComponentCloseSelect:
      if (!storage)
        return kTalvoErr_NullPointer;
      // For close, storage is the instance itself, the one makePlug created at open.
      delete static_cast<IPlugAU*>(storage);
      return kTalvoNoErr;
    case kTalvoComponentCanDoSelect:
      if (!args.Has(1))
        return kTalvoErr_BadComponentParameters;
      // Answers 1 for any selector in the table, the three manager selectors included, and 0
      // otherwise; e.g. an unknown selector word gives 0.
      return FindSelector(args.Int(0)) ? 1 : 0;
    default:
      // The count is checked before storage, so a short request reports bad parameters even when
      // storage is null.
      if (!args.Has(row->nArgs))
        return kTalvoErr_BadComponentParameters;
      if (!storage)
        return kTalvoErr_NullPointer;
      // Storage here is the instance that the open request put into the slot.
      return row->call(*static_cast<IPlugAU*>(storage), args);
    }
  }
  catch (...)
  {
    return kTalvoErr_Internal;
  }
}
TalvoMethod IPlugAU::LookupMethod(int selector)
{
  const ISelector* row = FindSelector(selector);
  return row ? row->method : nullptr;
}
} // namespace iplug
