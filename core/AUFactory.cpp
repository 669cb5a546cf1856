#include "core/AUFactory.h"

#include <cstdlib>
#include <new>

TALVO* MakePlug(void* memory)
{
  const IPlugInstanceInfo info = MakeTALVOInstanceInfo();
  if (memory)
    return new (memory) TALVO(info);
  // A throwing constructor makes new free its allocation before the exception passes on.
  return new TALVO(info);
}

TalvoStatus AUFactory::Open(void* self, TalvoComponentInstance instance)
{
  AUFactoryBlock* block = static_cast<AUFactoryBlock*>(self);
  TALVO* plug = block->construct(block->storage, instance);
  plug->AUWrapper().SetComponentInstance(instance);
  plug->PruneUninitializedPresets();
  return kTalvoNoErr;
}

TalvoStatus AUFactory::Close(void* self)
{
  AUFactoryBlock* block = static_cast<AUFactoryBlock*>(self);
  block->destruct(block->storage);
  std::free(block);
  return kTalvoNoErr;
}

TalvoMethod AUFactory::Lookup(int selector)
{
  using iplug::IPlugAUMethods;
  switch (selector)
  {
  case kTalvoInitializeSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Initialize);
  case kTalvoUninitializeSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Uninitialize);
  case kTalvoGetPropertyInfoSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetPropertyInfo);
  case kTalvoGetPropertySelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetProperty);
  case kTalvoSetPropertySelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::SetProperty);
  case kTalvoGetParameterSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::GetParameter);
  case kTalvoSetParameterSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::SetParameter);
  case kTalvoResetSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Reset);
  case kTalvoAddPropertyListenerSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::AddPropertyListener);
  case kTalvoRemovePropertyListenerSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemovePropertyListener);
  case kTalvoRenderSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::Render);
  case kTalvoAddRenderNotifySelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::AddRenderNotify);
  case kTalvoRemoveRenderNotifySelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemoveRenderNotify);
  case kTalvoScheduleParametersSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::ScheduleParameters);
  case kTalvoRemovePropertyListenerWithUserDataSelect:
    return reinterpret_cast<TalvoMethod>(&IPlugAUMethods::RemovePropertyListenerWithUserData);
  default:
    return nullptr;
  }
}

TALVO* AUFactory::Construct(void* memory, TalvoComponentInstance instance)
{
  (void)instance;
  return MakePlug(memory);
}

void AUFactory::Destruct(void* memory)
{
  static_cast<TALVO*>(memory)->~TALVO();
}

namespace
{
iplug::IPlugAU* MakePlugForEntry(void* memory)
{
  return MakePlug(memory);
}
} // namespace

extern "C" TalvoStatus TALVO_Entry(TalvoComponentParameters* params, void* storage)
{
  return iplug::IPlugAU::IPlugAUEntry(params, storage, &MakePlugForEntry);
}

extern "C" void* TALVO_Factory(const void* description)
{
  (void)description;
  AUFactoryBlock* block = static_cast<AUFactoryBlock*>(std::malloc(sizeof(AUFactoryBlock)));
  if (!block)
    return nullptr;
  block->iface.Open = &AUFactory::Open;
  block->iface.Close = &AUFactory::Close;
  block->iface.Lookup = &AUFactory::Lookup;
  block->iface.reserved = nullptr;
  block->construct = &AUFactory::Construct;
  block->destruct = &AUFactory::Destruct;
  block->pad[0] = nullptr;
  block->pad[1] = nullptr;
  return block;
}
