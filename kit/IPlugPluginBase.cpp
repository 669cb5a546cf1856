/*
 * Adds the plug-in's identity, version, editor sizes, host and presets to the editor delegate, and
 * stores state as raw parameter values. The constructor copies the config, turning null strings
 * into empty ones, and allocates config.nPresets empty presets. SetHost names the host from the
 * first table word found in its lowercased name. ModifyCurrentPreset writes the current values
 * into the current preset. RestorePreset reads a preset back and makes it current, and
 * PruneUninitializedPresets drops presets never marked initialised.
 */
#include "kit/IPlugPluginBase.h"

#include <cctype>
#include <cstring>
#include <string>

namespace iplug
{
namespace
{
// One table entry: a lowercase word to find inside a host name, and the host it stands for.
struct HostWord
{
  const char* mWord;
  EHost mHost;
};

// Searched from the top; a word that is part of another host's name comes after that name
// ("wavelab elements" before "wavelab" and "element", "izotope vst3" before "izotope").
const HostWord kHostWords[] = {
    {"reaper", kHostReaper},
    {"protools", kHostProTools},
    {"pro tools", kHostProTools},
    {"cubase", kHostCubase},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},
    {"sonar", kHostSonar},
    {"vegas", kHostVegas},
    {"fruity", kHostFL},
    {"fl studio", kHostFL},
    {"samplitude", kHostSamplitude},
    {"ableton", kHostAbletonLive},
    {"tracktion", kHostTracktion},
    {"ntracks", kHostNTracks},
    {"n-track", kHostNTracks},
    {"melodyne", kHostMelodyneStudio},
    {"vst-scanner", kHostVSTScanner},
    {"vstscanner", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"bias", kHostBias},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"garageband", kHostGarageBand},
    {"digital performer", kHostDigitalPerformer},
    {"digitalperformer", kHostDigitalPerformer},
    {"standalone", kHostStandalone},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"studio one", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"vst3 test host", kHostVST3TestHost},
    {"ardour", kHostArdour},
    {"renoise", kHostRenoise},
    {"openmpt", kHostOpenMPT},
    {"wavelab elements", kHostWaveLabElements},
    {"wavelab", kHostWaveLab},
    {"twistedwave", kHostTwistedWave},
    {"bitwig", kHostBitwig},
    {"www", kHostWWW},
    {"reason", kHostReason},
    {"goldwave", kHostGoldWave},
    {"waveform", kHostWaveform},
    {"audacity", kHostAudacity},
    {"acoustica", kHostAcoustica},
    {"plugindoctor", kHostPluginDoctor},
    {"izotope vst3", kHostiZotopeVST3Host},
    {"izotope rx", kHostiZotopeRX},
    {"savihost", kHostSAVIHost},
    {"blue cat", kHostBlueCat},
    {"sadie", kHostSadie},
    {"spectralayers", kHostSpectraLayers},
    {"vsthost", kHostVSTHost},
    {"vst plugin analyser", kHostVSTPluginAnalyser},
    {"wavosaur", kHostWavosaur},
    {"mixbus", kHostMixbus32C},
    {"kushview", kHostElement},
    {"element", kHostElement},
    {"juce", kHostJuceVSTHost},
    {"komplete kontrol", kHostKompleteKontrol},
    {"vst3shell", kHostVST3Shell},
    {"luna", kHostLuna},
    {"audiogridder", kHostAudioGridder},
    {"vst live", kHostVSTLive},
    {"equalizer apo", kHostEqualizerAPO},
    {"architect", kHostArchitect},
};
} // namespace

IPluginBase::IPluginBase(const IPlugConfig& config, EAPI api)
    : IGEditorDelegate(config.nParams), mPluginName(config.pluginName ? config.pluginName : ""),
      mProductName(config.productName ? config.productName : ""),
      mMfrName(config.mfrName ? config.mfrName : ""), mBundleID(config.bundleID ? config.bundleID : ""),
      mVersion(config.vendorVersion), mUniqueID(config.uniqueID), mMfrID(config.mfrID),
      mStateChunks(config.plugDoesChunks), mPlugType(config.plugType), mHasUI(config.plugHasUI),
      mEditorWidth(config.plugWidth), mEditorHeight(config.plugHeight), mMinWidth(config.plugMinWidth),
      mMaxWidth(config.plugMaxWidth), mMinHeight(config.plugMinHeight), mMaxHeight(config.plugMaxHeight),
      mHostResize(config.plugHostResize), mAPI(api)
{
  try
  {
    for (int i = 0; i < config.nPresets; ++i)
    {
      IPreset* preset = new IPreset();
      // An add that fails frees the unlisted preset and is treated as an allocation failure, so
      // the catch below frees every preset already listed before rethrowing.
      if (!mPresets.Add(preset))
      {
        delete preset;
        throw std::bad_alloc();
      }
    }
  }
  catch (...)
  {
    mPresets.Empty(true);
    throw;
  }
}

IPluginBase::~IPluginBase()
{
  mPresets.Empty(true);
}

int IPluginBase::GetPluginVersion(bool decimal) const
{
  if (!decimal)
    return mVersion;
  int major, minor, patch;
  GetPluginVersionParts(major, minor, patch);
  // A version of 0x00010203 splits into 1, 2 and 3, giving 10203 here and "v1.2.3" from
  // GetPluginVersionStr.
  return major * 10000 + minor * 100 + patch;
}

void IPluginBase::GetPluginVersionParts(int& major, int& minor, int& patch) const
{
  major = (mVersion >> 16) & 0xFFFF;
  minor = (mVersion >> 8) & 0xFF;
  patch = mVersion & 0xFF;
}

void IPluginBase::GetPluginVersionStr(WDL_String& str) const
{
  int major, minor, patch;
  GetPluginVersionParts(major, minor, patch);
  str.SetFormatted(64, "v%d.%d.%d", major, minor, patch);
}

const char* IPluginBase::GetAPIString() const
{
  switch (mAPI)
  {
  case kAPIVST2:
    return "VST2";
  case kAPIVST3:
    return "VST3";
  case kAPIAU:
    return "AU";
  case kAPIAUv3:
    return "AUv3";
  case kAPIAAX:
    return "AAX";
  case kAPIAPP:
    return "APP";
  case kAPIWAM:
    return "WAM";
  case kAPIWEB:
    return "WEB";
  }
  // An API value with no case gives an empty string.
  return "";
}

// The product ships for 64-bit Intel Macs only; the kit answers for that build whatever machine
// runs the tests.
const char* IPluginBase::GetArchStr() const
{
#if defined(__aarch64__)
  return "arm64";
#else
  return "x64";
#endif
}

void IPluginBase::SetHost(const char* hostName, int version)
{
  mHostVersion.store(version, std::memory_order_relaxed);
  // Two independent relaxed stores; nothing orders them against each other for readers on other
  // threads.
  mHost.store(LookUpHost(hostName), std::memory_order_relaxed);
}

EHost IPluginBase::LookUpHost(const char* hostName)
{
  if (!hostName)
    return kHostUnknown;
  // Lowercasing makes the search case-insensitive. The first table word found anywhere in the name
  // wins, so a name containing two words yields the one listed higher.
  std::string lower(hostName);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const HostWord& entry : kHostWords)
    if (lower.find(entry.mWord) != std::string::npos)
      return entry.mHost;
  return kHostUnknown;
}

bool IPluginBase::SerializeState(IStateChunk& chunk) const
{
  return SerializeParams(chunk);
}

int IPluginBase::UnserializeState(const IStateChunk& chunk, int startPos)
{
  return UnserializeParams(chunk, startPos);
}

const char* IPluginBase::GetPresetName(int idx) const
{
  const IPreset* preset = mPresets.Get(idx);
  return preset ? preset->mName : "";
}

void IPluginBase::ModifyCurrentPreset(const char* name)
{
  IPreset* preset = mPresets.Get(mCurrentPresetIdx);
  if (!preset)
    return;
  // Cleared first, so the chunk holds only the current state instead of adding it after an older
  // one.
  preset->mChunk.Clear();
  SerializeState(preset->mChunk);
  // A null or empty name keeps the preset's old name.
  if (name && *name)
    preset->SetName(name);
}

bool IPluginBase::RestorePreset(int idx)
{
  const IPreset* preset = mPresets.Get(idx);
  // From start 0, a result below 1 means reading failed or nothing was read, as with no
  // parameters; the current index then stays as it was.
  if (!preset || UnserializeState(preset->mChunk, 0) < 1)
    return false;
  mCurrentPresetIdx = idx;
  return true;
}

void IPluginBase::PruneUninitializedPresets()
{
  // Walks backwards so that deleting entry i does not shift the entries still to be visited.
  for (int i = mPresets.GetSize() - 1; i >= 0; --i)
  {
    const IPreset* preset = mPresets.Get(i);
    if (!preset || !preset->mInitialized)
      mPresets.Delete(i, true);
  }
  mCurrentPresetIdx = 0;
}

bool IPluginBase::SerializeParams(IStateChunk& chunk) const
{
  const int before = chunk.Size();
  for (int i = 0; i < NParams(); ++i)
  {
    const double v = GetParam(i)->Value();
    // Each value goes in as the raw bytes of a double, in index order, so the state is NParams() *
    // sizeof(double) bytes with no count or tag.
    chunk.PutBytes(&v, sizeof v);
  }
  // False when the chunk did not grow, as with no parameters.
  return chunk.Size() > before;
}

int IPluginBase::UnserializeParams(const IStateChunk& chunk, int startPos)
{
  int pos = startPos;
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double v = 0.0;
    // A negative position ends the loop and is returned. Values read before it stay set, and Set
    // notifies nobody.
    pos = chunk.GetBytes(&v, sizeof v, pos);
    if (pos >= 0)
      GetParam(i)->Set(v);
  }
  return pos;
}
} // namespace iplug
