// The plug-in's preset lists and the kit's preset slot 0.

#include "tests/core/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace iplug;

using namespace talvo_test;

namespace
{
// The document text inside a preset's chunk (the first chunk when it holds more).
std::string PresetText(const IPreset& preset)
{
  // The state layout puts the document's length at byte 28 and the text from byte 32. A chunk too
  // short to hold the length makes GetU32 return a negative position. Cutting to the length keeps
  // only the first document when a second state has been appended.
  uint32_t length = 0;
  if (preset.mChunk.GetU32(length, 28) < 0)
    return "<no chunk>";
  return ChunkBytes(preset.mChunk, 32).substr(0, length);
}

// Each test gets a fresh instance whose preset lists are built in its constructor.
class PresetSlots : public ::testing::Test
{
protected:
  // mHome is declared before plug, so the data home exists while the instance is built and is
  // destroyed only after the instance.
  ScopedDataHome mHome;
  std::unique_ptr<TALVO> plug = std::make_unique<TALVO>(MakeTALVOInstanceInfo());
};
} // namespace

// The instance starts with exactly one kit slot, already filled with the defaults under the name
// Init.
TEST_F(PresetSlots, SlotZeroHoldsInitAndRestoringItSetsEveryDefault)
{
  ASSERT_EQ(plug->NPresets(), 1);
  const IPreset* slot = plug->GetPreset(0);
  EXPECT_TRUE(slot->mInitialized);
  EXPECT_STREQ(slot->mName, "Init");
  EXPECT_EQ(PresetText(*slot), DefaultsDocument());

  for (int i = 0; i < plug->NParams(); ++i)
    plug->GetParam(i)->Set(plug->GetParam(i)->GetMax());
  // This guards the restore check: if setting every parameter to its maximum left the values equal
  // to the defaults, restoring slot 0 would prove nothing.
  ASSERT_NE(ParamValues(*plug), DefaultValues(*plug));
  ASSERT_TRUE(plug->RestorePreset(0));
  EXPECT_EQ(ParamValues(*plug), DefaultValues(*plug));
}

// The Init slot, the scratch preset and the single factory preset all hold byte-equal copies of a
// fresh SerializeState. The folder list starts empty.
TEST_F(PresetSlots, InitHoldsTheSameBytesAsTheStateOfTheDefaults)
{
  IStateChunk state;
  ASSERT_TRUE(plug->SerializeState(state));
  EXPECT_TRUE(plug->GetPreset(0)->mChunk == state);
  EXPECT_TRUE(plug->mScratchPreset.mChunk == state);
  ASSERT_EQ(plug->mFactoryPresets.GetSize(), 1);
  EXPECT_STREQ(plug->mFactoryPresets.Get(0)->mName, "Init");
  EXPECT_TRUE(plug->mFactoryPresets.Get(0)->mChunk == state);
  EXPECT_TRUE(plug->mFolderPresets.GetSize() == 0);
  // Slots that were never filled would go when the component opens; slot 0 stays.
  plug->PruneUninitializedPresets();
  EXPECT_EQ(plug->NPresets(), 1);
}

// MakePresetInto takes a name, a count of explicit pairs, then that many (parameter, value) pairs.
// Parameters not named keep their default in the document.
TEST_F(PresetSlots, ExplicitValuesGoIntoTheChunkAsGiven)
{
  IPreset given;
  plug->MakePresetInto(&given, "Mine", 2, kDimVal, -12.0, kMonitorMode, 2);
  EXPECT_TRUE(given.mInitialized);
  EXPECT_STREQ(given.mName, "Mine");
  EXPECT_EQ(PresetText(given),
            Replace(Replace(DefaultsDocument("Mine"), "\"Dim Val\" val=\"-18.000000\"",
                            "\"Dim Val\" val=\"-12.000000\""),
                    "\"Monitor Mode\" val=\"0.000000\"", "\"Monitor Mode\" val=\"2.000000\""));

  IPreset raw;
  // The document records values without range checks. XOver1 Freq. is written as 5, Output Volume
  // as 30.25, and Monitor Mode's 2.7 as 2 because the enum takes an int.
  plug->MakePresetInto(&raw, "Raw", 4, kXOver1Freq, 5, kMonitorMode, 2.7, 99, 1, kOutputVolume, 30.25);
  const std::string rawText = PresetText(raw);
  EXPECT_NE(rawText.find("\"XOver1 Freq.\" val=\"5.000000\""), std::string::npos) << "not clamped";
  EXPECT_NE(rawText.find("\"Monitor Mode\" val=\"2.000000\""), std::string::npos) << "an enum takes an int";
  EXPECT_NE(rawText.find("\"Output Volume\" val=\"30.250000\""), std::string::npos);
  // Restoring steps and clamps.
  ASSERT_GT(plug->UnserializeState(raw.mChunk, 0), 0);
  // Only restoring clamps: 5 becomes 10 and 30.25 becomes 24.
  EXPECT_EQ(plug->GetParam(kXOver1Freq)->Value(), 10.0);
  EXPECT_EQ(plug->GetParam(kOutputVolume)->Value(), 24.0);

  IPreset counted;
  // With a count of 1, the Monitor Mode pair that follows is never read, so that parameter stays
  // at 0.
  plug->MakePresetInto(&counted, "One", 1, kDimVal, -12.0, kMonitorMode, 2);
  EXPECT_NE(PresetText(counted).find("\"Monitor Mode\" val=\"0.000000\""), std::string::npos)
      << "only nExplicit pairs are taken";
}

// kPresetValueUnset and 9.999e-08 both leave the default (-18 for Dim Val, 700 for XOver2 Freq.).
// The nearby 1e-07 is written as a real value and prints as 0.000000 with six decimals.
TEST_F(PresetSlots, TheMarkerValueEndsAsTheDefault)
{
  IPreset preset;
  plug->MakePresetInto(&preset, "Marked", 2, kDimVal, 9.999e-08, kXOver2Freq, TALVO::kPresetValueUnset);
  EXPECT_EQ(PresetText(preset), DefaultsDocument("Marked"));
  IPreset near;
  plug->MakePresetInto(&near, "Near", 1, kDimVal, 1e-07);
  EXPECT_NE(PresetText(near).find("\"Dim Val\" val=\"0.000000\""), std::string::npos)
      << "only the exact marker stands for the default";
}

// A 300-character name is cut to its first 255 characters. The cut applies to mName, to the
// document's name attribute and to the name reported for a kit slot after copying.
TEST_F(PresetSlots, NamesAreCutTo255Characters)
{
  const std::string longName(300, 'q');
  IPreset preset;
  plug->MakePresetInto(&preset, longName.c_str(), 0);
  EXPECT_EQ(std::string(preset.mName), longName.substr(0, 255));
  EXPECT_EQ(PresetText(preset), DefaultsDocument(longName.substr(0, 255)));
  plug->CopyPresetToSlot(preset, 0);
  EXPECT_EQ(std::string(plug->GetPresetName(0)), longName.substr(0, 255));
}

// MakePresetInto appends to an existing chunk instead of replacing it. UnserializeState from
// offset once ends at 2 * once, so the second part is a complete state of its own.
TEST_F(PresetSlots, BuildingIntoAFilledPresetAppendsASecondChunk)
{
  IPreset preset;
  plug->MakePresetInto(&preset, "A", 0);
  const int once = preset.mChunk.Size();
  plug->MakePresetInto(&preset, "A", 0);
  EXPECT_EQ(preset.mChunk.Size(), 2 * once);
  EXPECT_EQ(plug->UnserializeState(preset.mChunk, once), 2 * once);
}

// CopyPresetToSlot replaces the slot's chunk, so two copies leave one state, not two. Slots 1 and
// -1 lie outside the one-slot list and are ignored.
TEST_F(PresetSlots, CopyingIntoSlotZeroTwiceLeavesOneCopy)
{
  IPreset preset;
  plug->MakePresetInto(&preset, "Copied", 1, kDimVal, -3.0);
  plug->CopyPresetToSlot(preset, 0);
  plug->CopyPresetToSlot(preset, 0);
  IPreset* slot = plug->GetPreset(0);
  EXPECT_TRUE(slot->mChunk == preset.mChunk);
  EXPECT_STREQ(slot->mName, "Copied");
  EXPECT_TRUE(slot->mInitialized);
  ASSERT_TRUE(plug->RestorePreset(0));
  EXPECT_EQ(plug->GetParam(kDimVal)->Value(), -3.0);

  const IStateChunk before = slot->mChunk;
  plug->CopyPresetToSlot(plug->mScratchPreset, 1);
  plug->CopyPresetToSlot(plug->mScratchPreset, -1);
  EXPECT_TRUE(slot->mChunk == before) << "a slot outside the list changes nothing";
  EXPECT_EQ(plug->NPresets(), 1);
}

// While mOwnPresetHandling is set, factory presets go to mFactoryPresets. With it cleared, they go
// to the first uninitialized kit slot, or nowhere when every slot is filled.
TEST_F(PresetSlots, FactoryPresetsGoToTheOwnListOrToAFreeKitSlot)
{
  plug->AddFactoryPreset("Second", 1, kDimVal, -9.0);
  ASSERT_EQ(plug->mFactoryPresets.GetSize(), 2);
  EXPECT_STREQ(plug->mFactoryPresets.Get(1)->mName, "Second");
  EXPECT_NE(PresetText(*plug->mFactoryPresets.Get(1)).find("val=\"-9.000000\""), std::string::npos);

  plug->mOwnPresetHandling = false;
  const IStateChunk slotBefore = plug->GetPreset(0)->mChunk;
  plug->AddFactoryPreset("Kit", 0);
  EXPECT_TRUE(plug->GetPreset(0)->mChunk == slotBefore) << "every kit slot is taken";
  EXPECT_STREQ(plug->GetPresetName(0), "Init");

  plug->GetPreset(0)->mInitialized = false;
  // Clearing is needed because the preset is built into the slot by appending. Without it,
  // PresetText would still read the old Init document first.
  plug->GetPreset(0)->mChunk.Clear();
  plug->AddFactoryPreset("Kit", 1, kMonitorMode, 4);
  EXPECT_TRUE(plug->GetPreset(0)->mInitialized);
  EXPECT_STREQ(plug->GetPresetName(0), "Kit");
  EXPECT_NE(PresetText(*plug->GetPreset(0)).find("\"Monitor Mode\" val=\"4.000000\""), std::string::npos);
  EXPECT_EQ(plug->mFactoryPresets.GetSize(), 2);
}

// The search skips initialized entries and returns the first one that is not, so c is found ahead
// of d.
TEST_F(PresetSlots, FindUninitializedPresetGivesTheFirstOrNull)
{
  WDL_PtrList<IPreset> list;
  EXPECT_EQ(plug->FindUninitializedPreset(list), nullptr);
  IPreset a, b, c;
  a.mInitialized = true;
  b.mInitialized = true;
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(plug->FindUninitializedPreset(list), nullptr);
  list.Add(&c);
  IPreset d;
  list.Add(&d);
  EXPECT_EQ(plug->FindUninitializedPreset(list), &c);
  list.Empty();
}

// The file's bare "-30" comes back written as -30.000000. The missing Monitor Mode line falls back
// to its default of 0. Loading fills only the preset, never the instance's parameters.
TEST_F(PresetSlots, PresetFromAFileTakesItsValuesAndNameWithDefaultsElsewhere)
{
  std::string text =
      Replace(DefaultsDocument("From File"), "\"Dim Val\" val=\"-18.000000\"", "\"Dim Val\" val=\"-30\"");
  text = Replace(text, "<Param name=\"Monitor Mode\" val=\"0.000000\" />", "");
  mHome.WriteFile("file.qps", text);
  IPreset preset;
  plug->LoadPresetFileIntoPreset(&preset, WDL_String((mHome.Path() + "/file.qps").c_str()));
  EXPECT_TRUE(preset.mInitialized);
  EXPECT_STREQ(preset.mName, "From File");
  EXPECT_EQ(PresetText(preset), Replace(DefaultsDocument("From File"), "\"-18.000000\"", "\"-30.000000\""));
  EXPECT_EQ(ParamValues(*plug), DefaultValues(*plug)) << "no parameter is set";

  // A file that cannot be read still yields an initialized preset, with an empty name and every
  // default.
  IPreset unreadable;
  plug->LoadPresetFileIntoPreset(&unreadable, WDL_String((mHome.Path() + "/none.qps").c_str()));
  EXPECT_TRUE(unreadable.mInitialized);
  EXPECT_STREQ(unreadable.mName, "");
  EXPECT_EQ(PresetText(unreadable), DefaultsDocument(""));

  // This call passes only if it returns without crashing when there is no preset to fill.
  plug->LoadPresetFileIntoPreset(nullptr, WDL_String((mHome.Path() + "/file.qps").c_str()));
}

// FreePresetLists empties the factory list, the folder list and the scratch chunk, but leaves kit
// slot 0 as it is.
TEST_F(PresetSlots, FreeingTheListsEmptiesThemAndTheScratchPreset)
{
  plug->AddFactoryPreset("More", 0);
  plug->mFolderPresets.Add(new IPreset());
  plug->FreePresetLists();
  EXPECT_EQ(plug->mFactoryPresets.GetSize(), 0);
  EXPECT_EQ(plug->mFolderPresets.GetSize(), 0);
  EXPECT_TRUE(plug->mScratchPreset.mChunk.IsEmpty());
  EXPECT_TRUE(plug->GetPreset(0)->mInitialized) << "the kit's slot is not the plug-in's to free";
}
