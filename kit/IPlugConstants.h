#pragma once

// Enumerations and limits shared by the whole kit.

namespace iplug
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr int kDefaultBlockSize = 1024;
constexpr int kIdleTimerMs = 20; // period of the main-thread timer that calls OnIdle
constexpr int kMaxPresetNameLen = 255;

// [any-thread] A four-character code as one int, first character in the top byte: the value a compiler gives
// the multi-character literal 'QM13', without the literal's warning.
constexpr int MakeFourCC(const char (&code)[5])
{
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

// Where a parameter change comes from.
enum EParamChangeSource
{
  kSourceReset = 0,    // the host initialised the plug-in
  kSourceHost = 1,     // host automation or a host's generic editor
  kSourcePresetRecall, // a state or preset was restored
  kSourceUI,           // the plug-in's own editor
  kSourceDelegate,     // the plug-in itself through the delegate
};

// Direction of a channel list or bus.
enum EBusDirection
{
  kInput = 0,
  kOutput = 1,
};

// Plug-in APIs the kit can wrap; this kit wraps Audio Units only.
enum EAPI
{
  kAPIVST2 = 0,
  kAPIVST3,
  kAPIAU,
  kAPIAUv3,
  kAPIAAX,
  kAPIAPP,
  kAPIWAM,
  kAPIWEB,
};

// Host identifiers. The kit identifies the host some time after construction; until then GetHost
// answers kHostUninit. 0 means a host name that matched none of the lookup's words.
enum EHost
{
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper,
  kHostProTools,
  kHostCubase,
  kHostNuendo,
  kHostSonar,
  kHostVegas,
  kHostFL,
  kHostSamplitude,
  kHostAbletonLive,
  kHostTracktion,
  kHostNTracks,
  kHostMelodyneStudio,
  kHostVSTScanner,
  kHostAULab,
  kHostForte,
  kHostChainer,
  kHostAudition,
  kHostOrion,
  kHostBias,
  kHostSAWStudio,
  kHostLogic,
  kHostGarageBand,
  kHostDigitalPerformer,
  kHostStandalone,
  kHostAudioMulch,
  kHostStudioOne,
  kHostVST3TestHost,
  kHostArdour,
  kHostRenoise,
  kHostOpenMPT,
  kHostWaveLab,
  kHostWaveLabElements,
  kHostTwistedWave,
  kHostBitwig,
  kHostWWW,
  kHostReason,
  kHostGoldWave,
  kHostWaveform,
  kHostAudacity,
  kHostAcoustica,
  kHostPluginDoctor,
  kHostiZotopeRX,
  kHostSAVIHost,
  kHostBlueCat,
  kHostSadie,
  kHostSpectraLayers,
  kHostVSTHost,
  kHostVSTPluginAnalyser,
  kHostWavosaur,
  kHostMixbus32C,
  kHostElement,
  kHostJuceVSTHost,
  kHostKompleteKontrol,
  kHostVST3Shell,
  kHostLuna,
  kHostAudioGridder,
  kHostVSTLive,
  kHostEqualizerAPO,
  kHostArchitect,
  kHostiZotopeVST3Host,
};

static_assert(kHostProTools == 2 && kHostFL == 7 && kHostLogic == 21 && kHostGarageBand == 22 &&
                  kHostStudioOne == 26 && kHostWaveform == 38 && kHostSadie == 45 &&
                  kHostiZotopeVST3Host == 60,
              "host identifiers are fixed numbers");
} // namespace iplug
