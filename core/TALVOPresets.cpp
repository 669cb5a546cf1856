// The preset lists and slots: "Init", presets filled from value lists or preset files, copies
// into the kit's slots, and their release.

#include "core/TALVO.h"

#include <cmath>
#include <memory>

using namespace iplug;

namespace
{
// Bool, int and enum parameters hold whole numbers only.
bool TakesIntegers(const IParam& param)
{
  return param.Type() == IParam::kTypeBool || param.Type() == IParam::kTypeInt ||
         param.Type() == IParam::kTypeEnum;
}
} // namespace

// When the plug-in handles its own presets, the scratch "Init" is also copied into slot 0. The
// count returned is 1 in every case.
int TALVO::InitPresets()
{
  MakePresetInto(&mScratchPreset, "Init", 0);
  AddFactoryPreset("Init", 0);
  if (mOwnPresetHandling)
    CopyPresetToSlot(mScratchPreset, 0);
  return 1;
}

// The values must hold NParams entries. An entry still unset takes the parameter's default. The
// header's start position is kept so that CompleteSizes can fill in the sizes once the XML is
// written.
void TALVO::BuildPresetChunk(IPreset* preset, std::vector<double>& values)
{
  int start = 0;
  AppendHeader(preset->mChunk, start);
  for (int i = 0; i < NParams(); ++i)
    if (values[static_cast<size_t>(i)] == kPresetValueUnset)
      values[static_cast<size_t>(i)] = GetParam(i)->GetDefault();
  WriteValuesXML(this, values.data(), preset->mChunk, preset->mName);
  CompleteSizes(preset->mChunk, start);
}

// Every entry starts unset, so a parameter not named in the list takes its default, and an index
// that GetParam rejects is skipped. For an enum, 1.9 is stored as 1.0.
void TALVO::FillPreset(IPreset* preset, const char* name, const std::vector<IPresetValue>& explicitValues)
{
  if (!preset)
    return;
  preset->mInitialized = true;
  std::vector<double> values(static_cast<size_t>(NParams()), kPresetValueUnset);
  for (const IPresetValue& v : explicitValues)
  {
    const IParam* param = GetParam(v.mParamIdx);
    if (!param)
      continue;
    // An integer parameter takes the value as an int would hold it.
    values[static_cast<size_t>(v.mParamIdx)] = TakesIntegers(*param) ? std::trunc(v.mValue) : v.mValue;
  }
  preset->SetName(name);
  BuildPresetChunk(preset, values);
}

// A preset that mFactoryPresets cannot take is freed by the unique_ptr. Without own handling, the
// first unfilled slot of the kit is filled. When every slot is filled, the values are dropped.
void TALVO::AddFactoryPresetValues(const char* name, const std::vector<IPresetValue>& explicitValues)
{
  if (mOwnPresetHandling)
  {
    auto preset = std::make_unique<IPreset>();
    if (!mFactoryPresets.Add(preset.get()))
      return;
    FillPreset(preset.release(), name, explicitValues);
    return;
  }
  for (int i = 0; i < NPresets(); ++i)
  {
    IPreset* slot = GetPreset(i);
    if (slot && !slot->mInitialized)
    {
      FillPreset(slot, name, explicitValues);
      return;
    }
  }
}

// A slot index for which GetPreset returns null is ignored.
void TALVO::CopyPresetToSlot(const IPreset& source, int slotIdx)
{
  IPreset* slot = GetPreset(slotIdx);
  if (!slot)
    return;
  slot->mChunk = source.mChunk;
  slot->SetName(source.mName);
  slot->mInitialized = true;
}

// A parameter missing from the file keeps the unset marker and so takes its default.
void TALVO::LoadPresetFileIntoPreset(IPreset* preset, const WDL_String& path)
{
  if (!preset)
    return;
  preset->mInitialized = true;
  std::vector<double> values(static_cast<size_t>(NParams()), kPresetValueUnset);
  WDL_String presetName;
  ReadPresetFileValues(this, path, values.data(), presetName);
  preset->SetName(presetName.Get());
  BuildPresetChunk(preset, values);
}

// Null when the list is empty or every preset in it is filled.
IPreset* TALVO::FindUninitializedPreset(WDL_PtrList<IPreset>& list)
{
  for (int i = 0; i < list.GetSize(); ++i)
  {
    IPreset* preset = list.Get(i);
    if (preset && !preset->mInitialized)
      return preset;
  }
  return nullptr;
}

// Empty(true) deletes the presets as well as removing them from the lists.
void TALVO::FreePresetLists()
{
  mFactoryPresets.Empty(true);
  mFolderPresets.Empty(true);
  mScratchPreset.mChunk.Clear();
}
