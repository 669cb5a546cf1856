#include "core/AUFactory.h"

#include <cstdlib>
#include <new>

using namespace iplug;

namespace
{
// The state reader steps over a chunk whose header is sound but whose document it refused (another
// plug-in's, a damaged one), and its position result then reads as success. A host must not be
// told a state was restored when no value was: it hears so only when the document was applied.
bool RestoreAppliedState(iplug::IPlugAU& plug, const uint8_t* data, int size)
{
  TALVO& talvo = static_cast<TALVO&>(plug);
  IStateChunk chunk;
  if (data && size > 0 && chunk.PutBytes(data, size) < 0)
    return false;
  bool applied = false;
  if (IExtSerializer::ReadStateChunk(&talvo, chunk, 0, &applied) < 1 || !applied)
    return false;
  talvo.OnRestoreState();
  return true;
}

TALVO* Installed(TALVO* plug)
{
  plug->AUWrapper().SetStateRestorer(&RestoreAppliedState);
  return plug;
}

// Written once while the bundle loads, before any instance is made; read by every MakePlug.
TALVOEditorPieces gPlugEditorPieces;
} // namespace

TALVO* MakePlug(void* memory)
{
  const IPlugInstanceInfo info = MakeTALVOInstanceInfo();
  if (memory)
    return Installed(new (memory) TALVO(info, gPlugEditorPieces));
  // A throwing constructor makes new free its allocation before the exception passes on.
  return Installed(new TALVO(info, gPlugEditorPieces));
}

void SetPlugEditorPieces(const TALVOEditorPieces& editor)
{
  gPlugEditorPieces = editor;
}

TalvoStatus AUFactory::Open(void* self, TalvoComponentInstance instance)
{
  AUFactoryBlock* block = static_cast<AUFactoryBlock*>(self);
  TALVO* plug = nullptr;
  try
  {
    plug = block->construct(block->storage, instance);
  }
  catch (...)
  {
    // The host is C code: nothing may be thrown at it. The storage holds no object, so the block
    // can only be freed, and the host is told the open failed.
    std::free(block);
    return kTalvoErr_Internal;
  }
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
  return iplug::IPlugAU::LookupMethod(selector);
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
