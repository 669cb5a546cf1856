#pragma once

#include "core/IExtPDCHandler.h"
#include "core/IExtSerializer.h"
#include "core/IMPlugPaths.h"
#include "core/IXMLParameters.h"
#include "core/IXMLPreset.h"
#include "engine/Engine.h"
#include "engine/ParamValues.h"
#include "kit/IGraphicsStructs.h"
#include "kit/IPlugAU.h"
#include "kit/IPlugConfig.h"
#include "kit/IPlugParameter.h"
#include "kit/IPlugStructs.h"
#include "kit/WDLPtrList.h"
#include "kit/WDLString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <vector>

// The host parameters, in the order of the host's list.
enum EParams
{
  kGUIScale = 0,
  kToggleTooltips,
  kByPass,
  kProcessingMode,
  kXOver1Freq,
  kXOver2Freq,
  kXOver3Freq,
  kXOver4Freq,
  kFilterSlope,
  kLFMute,
  kLMFMute,
  kMFMute,
  kHMFMute,
  kHFMute,
  kLFSolo,
  kLMFSolo,
  kMFSolo,
  kHMFSolo,
  kHFSolo,
  kMonitorMode,
  kDimOnOff,
  kDimVal,
  kOutputVolume,
  kMonitorPlacement,
  kCHRoute1,
  kCHRoute2,
  kCHRoute3,
  kCHRoute4,
  kCHRoute5,
  kEnableKeyboardControl,
  kSwapLeftRight,
  kOnlineUpdateCheck,
  kEnableSideChain,
  kMonitorSideChain,
  kNumParams
};

static_assert(kNumParams == 34, "the host sees 34 parameters");

// UI commands, sent through the parameter-change handler after the parameter indices (34 has no
// parameter; 37, 38 and 40 are not used).
enum ECommandTag
{
  kCmdAbout = 35,
  kCmdCheckForUpdate = 36,
  kCmdSaveToDefault = 39,
  kCmdGUIRescaled = 41,
  kCmdResetGUIScale = 42,
  kCmdSetMinGUIScale = 43,
  kCmdFixedGUIScaleBase = 44,
};

// Tags the editor layout gives the controls the plug-in looks up.
enum EControlTags
{
  kCtrlTagInfoMenu = 1,
  kCtrlTagLFMute = 5,
  kCtrlTagLMFMute,
  kCtrlTagMFMute,
  kCtrlTagHMFMute,
  kCtrlTagHFMute,
  kCtrlTagLFSolo,
  kCtrlTagLMFSolo,
  kCtrlTagMFSolo,
  kCtrlTagHMFSolo,
  kCtrlTagHFSolo,
};

// The tag of the band switch of parameter paramIdx (kLFMute..kHFSolo): the layout gives it, the
// parameter handler looks the switch up by it. The two lists run in the same order, the tags 4
// below the parameters.
constexpr int BandSwitchTag(int paramIdx)
{
  return paramIdx - 4;
}

static_assert(BandSwitchTag(kLFMute) == kCtrlTagLFMute && BandSwitchTag(kLMFMute) == kCtrlTagLMFMute &&
                  BandSwitchTag(kMFMute) == kCtrlTagMFMute && BandSwitchTag(kHMFMute) == kCtrlTagHMFMute &&
                  BandSwitchTag(kHFMute) == kCtrlTagHFMute && BandSwitchTag(kLFSolo) == kCtrlTagLFSolo &&
                  BandSwitchTag(kLMFSolo) == kCtrlTagLMFSolo && BandSwitchTag(kMFSolo) == kCtrlTagMFSolo &&
                  BandSwitchTag(kHMFSolo) == kCtrlTagHMFSolo && BandSwitchTag(kHFSolo) == kCtrlTagHFSolo,
              "each band switch's tag is its parameter's index less 4");

constexpr int kEditorWidth = 548;
constexpr int kEditorHeight = 520;
constexpr int kEditorFPS = 60;
constexpr const char* kTALVOBundleID = "com.Quillmarsh.audiounit.TALVO";

// The maker's web server (the build setting TALVO_WEB_SERVER: scheme and host, no trailing "/"),
// and the address format of the update check on it (filled with the product name and version).
#ifndef TALVO_WEB_SERVER
#error "TALVO_WEB_SERVER is set by the build (CMake cache variable of the same name)"
#endif
constexpr const char* kMakerWebServer = TALVO_WEB_SERVER;
constexpr const char* kVersionCheckAddressFormat =
    TALVO_WEB_SERVER "/productversioncheck?product=%s&version=%s";

// [any-thread] The configuration handed to the kit, and the instance information the component
// entry passes.
iplug::IPlugConfig MakeTALVOConfig();
iplug::IPlugInstanceInfo MakeTALVOInstanceInfo();

namespace iplug
{
class IGraphics;
}

class TALVO;

// [main-thread] A new editor context on this platform (IGraphicsLinux) for delegate, width x height
// logical units at fps and scale, finding its bitmaps and fonts in the bundle's resources
// ("Resources/TALVO" beside the bundle). The caller owns it. The plug-in's make-graphics function
// (TALVO::MakeEditorGraphics, TALVOEditorCreation.cpp) calls it with the plug-in's own values.
iplug::IGraphics* MakeGraphics(iplug::IGEditorDelegate& delegate, int width, int height, int fps,
                               float scale);

// The editor's pieces of the plug-in: the three steps that need the editor's own classes, handed
// to a TALVO when it is created (the editor makes them: MakeEditorPieces, editor/EditorPieces.h),
// so that the core builds and links without the editor. Each is a plain function the instance
// calls through the member named beside it, on the main thread. A piece left null is one the
// instance goes without, as it goes without an editor: its layout attaches nothing, no key is a
// shortcut, and no band switch is found for a shift-click.
struct TALVOEditorPieces
{
  // TALVO::LayoutPlugControls: attaches the editor's controls to the new context ui.
  void (*mLayout)(TALVO& plug, iplug::IGraphics* ui) = nullptr;
  // TALVO::HandleKeyShortcut: carries out the shortcut of a key; true when it was one.
  bool (*mKeyShortcut)(TALVO& plug, const iplug::IKeyPress& key, bool isUp) = nullptr;
  // TALVO::IsShiftClickOn: the control with controlTag in ui is a band switch that holds a click
  // with the left button and shift.
  bool (*mShiftClickOn)(const iplug::IGraphics& ui, int controlTag) = nullptr;
};

// The plug-in: one object per instance. Holds the engine (IEngine: the copies of the parameter
// values that it reads and its state, by value), the other parameter copies, the extra (non-host)
// parameter and the preset lists.
//
// Its members are defined in files named after what they hold, as each group below says: TALVO.cpp
// (construction, configuration), TALVOProcessBlock.cpp, TALVOEngineSetUp.cpp, TALVOParameters.cpp,
// TALVOState.cpp, TALVOPresets.cpp, TALVOParamChange.cpp, TALVOValuesFromPlugin.cpp,
// TALVOEditorSteps.cpp, TALVOOnIdle.cpp and TALVOEditorCreation.cpp; the mixins' members in the
// mixins' own files. What needs the editor's classes comes from the editor as TALVOEditorPieces.
//
// Threads. ProcessBlock runs on the host's audio thread and holds mEngineMutex for a whole block;
// OnReset holds it for its whole run. The parameter copies and band gains are single atomic
// values, written at any time with one relaxed store and read afresh by the engine every sample,
// so a change takes effect at the next sample. mEngineMutex guards the banks, the smoothers, the
// dim ramp and the two caches; take it around any change to them from outside the engine.
//
// The lock is recursive because a thread may take it again while it holds it: ProcessBlock holds
// it while SetHostLatency tells the host's listeners, which may set a parameter on that same
// thread (the handler then takes it for a redesign or a dim restart), and code that holds it
// around several engine steps may call one that takes it itself.
class TALVO : public iplug::IPlugAU,
              public IEngine,
              private IMPlugPaths,
              private IExtPDCHandler,
              private IXMLPreset,
              public IXMLParameters,
              public IExtSerializer
{
public:
  // TALVO.cpp: construction and destruction, and the kit's bus names.
  //
  // [host-thread: open] With the editor's pieces (none when not given: an instance without the
  // editor's classes).
  explicit TALVO(const iplug::IPlugInstanceInfo& info, const TALVOEditorPieces& editor = TALVOEditorPieces());
  // [host-thread: close] After every other thread has left the instance.
  ~TALVO() override;
  // [any-thread] The kit's bus names, unchanged.
  void BusName(iplug::EBusDirection direction, int busIdx, int nBuses, WDL_String& out) const override;

  // TALVOProcessBlock.cpp: the render entry.
  //
  // [audio-thread] One render block (the kit reaches it through the IPlugProcessor base).
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  // [audio-thread] Called by ProcessBlock with the engine lock held: the engine on one block (the
  // block path where this machine has its kernels, the per-sample reference otherwise).
  void ProcessSamples(double** inputs, double** outputs, int nFrames, int nInputsConnected,
                      int nOutputsConnected) noexcept;

  // TALVOEngineSetUp.cpp: the engine set up at construction and again after a reset, and what it
  // is given from the parameter copies.
  //
  // [host-thread: reset] Follows a new sample rate or block size (under the engine lock).
  void OnReset() override;
  // [host-thread: open] Construction only: engine set-up for mSampleRateCache (clears and designs the banks,
  // zeroes the smoothers, sets up the dim ramp).
  void InitDSP();
  // [host-thread: reset] Engine lock held: new coefficients and designs for mSampleRateCache.
  void UpdateDSPSettings();
  // [any-thread] The parameter copies the engine reads back to their defaults (not the side-chain
  // switches).
  void SetDSPDefaults();
  // [any-thread] Band gains from the mute and solo copies (a solo anywhere wins over every mute).
  void UpdateBandGains();
  // [any-thread] Where the dim ramp should head for the current dim copies: 10^(dB/20) while dim is
  // on (0.0 at -144 dB and below), 1.0 while it is off. The caller hands it to
  // mDimRamp.SetTarget under the engine lock.
  double DimRampTarget() const;

  // TALVOParameters.cpp: the parameter table.
  //
  // [host-thread: open] Construction only: the 34 host parameters and "Fixed GUI Scale".
  void InitParameters();

  // TALVOState.cpp: the saved state.
  //
  // [host-thread: state or open] The state is the preset document of
  // the current values in a RIFF-style chunk (IExtSerializer).
  bool SerializeState(iplug::IStateChunk& chunk) const override;
  int UnserializeState(const iplug::IStateChunk& chunk, int startPos) override;

  // TALVOPresets.cpp: preset lists and slots (the templates' non-template side is there too).
  //
  // [host-thread: open] The constructing thread (and the destructor for FreePresetLists); the
  // others are not called after construction.
  //
  // Construction only: builds "Init" from the defaults in mScratchPreset, appends a second one to
  // mFactoryPresets and, with mOwnPresetHandling set, copies it into kit slot 0. Returns 1.
  int InitPresets();
  // Fills preset with nExplicit (paramIdx, value) pairs and the defaults of every other parameter,
  // under name (at most 255 characters): sets its initialised flag and appends a state chunk
  // (after whatever the chunk holds). Values are stored as given, neither stepped nor clamped; an
  // int or a double fits any parameter (a double for a bool, int or enumerated parameter loses
  // its fraction). A value exactly kPresetValueUnset, and a pair whose index is outside the
  // parameter list, leave the default.
  template <class... Pairs>
  void MakePresetInto(iplug::IPreset* preset, const char* name, int nExplicit, Pairs... pairs)
  {
    FillPreset(preset, name, PackPresetValues(nExplicit, pairs...));
  }
  // With mOwnPresetHandling: a new preset in mFactoryPresets, filled as MakePresetInto does.
  // Without: the first kit slot that is not initialised is filled, or nothing when there is none.
  template <class... Pairs> void AddFactoryPreset(const char* name, int nExplicit, Pairs... pairs)
  {
    AddFactoryPresetValues(name, PackPresetValues(nExplicit, pairs...));
  }
  // Kit slot slotIdx gets a copy of source's chunk (replacing its own), its name (at most 255
  // characters) and the initialised flag. A slot index outside the kit's list changes nothing.
  void CopyPresetToSlot(const iplug::IPreset& source, int slotIdx);
  // Fills preset like MakePresetInto from the values and the name a preset file gives
  // (IXMLPreset::ReadPresetFileValues), the defaults elsewhere. The read's result is not examined:
  // an unreadable file gives all defaults under an empty name. A null preset is passed over.
  void LoadPresetFileIntoPreset(iplug::IPreset* preset, const WDL_String& path);
  // The first preset of list that is not initialised, or null.
  iplug::IPreset* FindUninitializedPreset(WDL_PtrList<iplug::IPreset>& list);
  // Deletes every preset of both own lists, then frees the scratch preset's chunk and the lists'
  // storage.
  void FreePresetLists();

  // Stands in a value list for a value nobody gave (the double nearest 9.999e-08); such entries
  // become the parameter's default when the chunk is written.
  static constexpr double kPresetValueUnset = 9.999e-08;
  struct IPresetValue
  {
    int mParamIdx;
    double mValue;
  };

  // The data folders and settings file (IMPlugPaths.cpp), readable by the editor and tests.
  using IMPlugPaths::GetIniInt;
  using IMPlugPaths::mAUFolder;
  using IMPlugPaths::mDataFolder;
  using IMPlugPaths::mPlug;
  // The about box and the update check (AboutBox.cpp), run by OnIdle.
  using IMPlugPaths::CheckForUpdate;
  using IMPlugPaths::HostDisplayName;
  using IMPlugPaths::MakeAboutText;
  using IMPlugPaths::ShowAbout;

  // [any-thread] The latency the plug-in wants the host to see (IExtPDCHandler).
  int WantedLatency() const { return mLatency.load(std::memory_order_relaxed); }

  // TALVOParamChange.cpp: the parameter-change and command handler.
  //
  // [caller-thread] The parameter-change and command handler: keeps the parameter copies, the banks, the band
  // gains and the dim ramp in line with a parameter (paramIdx 0..33) or carries out a command
  // tag (35..44), and ends every accepted call with the latency tail. The sample offset is not
  // used. Runs on the thread of the change: the host's parameter thread (kSourceHost), the main
  // thread (kSourceUI and the commands), the initialising or restoring thread (kSourceReset,
  // kSourcePresetRecall). It takes the engine lock around a bank redesign and a dim-ramp restart
  // only. Its editor steps run on the main thread; from any other thread they are left to the
  // next OnIdle (RunDeferredEditorSteps).
  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int sampleOffset) override;
  using IPlugAU::OnParamChange;
  // [any-thread] The GUI scale of entry index of "Fixed GUI Scale" (0.5 to 3.0; the default 1.0
  // for an index outside 0..10).
  double GetFixedGUIScale(int index) const;

  // TALVOValuesFromPlugin.cpp: values the plug-in itself gives its parameters.
  //
  // [caller-thread] The thread of the handler: writes a value the plug-in worked out back to a parameter when
  // it differs from the current one (a real value compared exactly before stepping and clamping, a normalised
  // one with the current normalised form), informs the host and shows it in the editor, without calling
  // OnParamChange. An index outside the list does nothing.
  void SetParamValueFromPlugin(int paramIdx, bool normalized, double value);
  // [main-thread] (from another thread the call waits for the next OnIdle): with the controls
  // ready, switches every band mute and solo but keepParamIdx that is on to off (the host is told
  // of each) and refreshes all ten mute and solo copies. Band gains are the caller's.
  void ClearOtherBandSwitches(int keepParamIdx);

  // TALVOEditorSteps.cpp: the plug-in's steps on its editor.
  //
  // [main-thread] (from another thread the call waits for the next OnIdle): with the controls
  // ready, the tooltips follow mTooltips, the five channel-route controls are enabled only in the
  // multichannel mode and "Monitor side chain" only while the side chain is enabled.
  void UpdateControlStates();
  // [main-thread] Editor hooks: opening gives every control its parameter's current value, then
  // sets mUIOpen; closing clears it.
  void OnUIOpen() override;
  void OnUIClose() override;
  // [main-thread] The editor steps that changes on other threads left behind, in this order: the
  // shift-click tests and band-switch clears (each followed by the band gains), the tooltips, the
  // control states. With no editor open they are dropped (an opening editor starts from the
  // current values and states anyway).
  void RunDeferredEditorSteps();

  // TALVOOnIdle.cpp: the timer's work.
  //
  // [main-thread] Every timer tick (20 ms) for the whole life of the instance: outside Pro Tools
  // brings the host's latency in line with the wanted one; runs the editor steps deferred from
  // other threads; then, while the editor is open, the requests the handler only flagged: a
  // resize to mGUIScale (left for a later tick while a popup menu is shown, opening or closing),
  // the about box, the update check. Each flag is cleared before its work starts.
  void OnIdle() override;

  // TALVOEditorCreation.cpp: the editor functions and the members that run the editor's pieces.
  //
  // [host-thread: open] Installs the make-graphics function (MakeEditorGraphics) and the layout
  // function (LayoutPlugControls), each capturing this object, in place of whatever the kit held.
  void InitPlugControls();
  // [main-thread] The body of the make-graphics function: a new kEditorWidth x kEditorHeight
  // context at kEditorFPS and mGUIScale, with the bundle's identifier and the resources subpath
  // "TALVO" (MakeGraphics). The kit owns it.
  iplug::IGraphics* MakeEditorGraphics();
  // [main-thread] The body of the layout function: the editor's layout piece attaches the editor's
  // controls to a new context; a context that already holds controls is left as it is. Without
  // the piece nothing is attached.
  void LayoutPlugControls(iplug::IGraphics* ui);
  // [main-thread] From the editor's key handler (editor/KeyShortcuts.h), through the editor's
  // shortcut piece: while "Enable Keyboard Control" is on, a key-down whose text is exactly one of
  // the shortcut letters toggles its switch or chooses its monitor mode: the value is stored,
  // pushed to the controls and handled (OnParamChange (idx, kSourceUI, -1)); the host is not told.
  // True when a shortcut was carried out; always false without the piece.
  bool HandleKeyShortcut(const iplug::IKeyPress& key, bool isUp);

  // Members, in their order in the object. Everything below is public so that the editor and the
  // tests reach the copies directly; mind the thread rules above. The copies the engine reads, its
  // state and the caches of sample rate and block size are the IEngine base's.
  std::atomic<bool> mAboutRequested{false};
  std::atomic<bool> mUpdateCheckRequested{false};
  std::recursive_mutex mEngineMutex;
  std::atomic<bool> mGUIResizePending{false};
  std::atomic<double> mGUIScale{1.0};
  std::atomic<int> mTooltips{1};
  int mOnlineUpdateCheck = 1;

  // Copies of the parameter values the engine does not read (integers truncated toward zero; dB
  // as it is).
  std::atomic<int> mDimOn{0};
  std::atomic<double> mDimVal{-18.0};
  std::atomic<int> mBandMute[kNumBands] = {};
  std::atomic<int> mBandSolo[kNumBands] = {};
  int mKeyboardControl = 0;

  // Non-host parameters, owned; the first one answers command tag mExtraParamBaseTag.
  WDL_PtrList<iplug::IParam> mExtraParams;
  int mExtraParamBaseTag = -1;
  bool mControlsBuilt = false;
  WDL_PtrList<iplug::IPreset> mFactoryPresets; // owned
  WDL_PtrList<iplug::IPreset> mFolderPresets;  // owned
  iplug::IPreset mScratchPreset;
  bool mOwnPresetHandling = false;
  bool mUIOpen = false;

  // Editor steps left by a change on another thread for the main thread (RunDeferredEditorSteps):
  // one bit per band switch (LF mute first) for the shift-click tests and the band-switch clears.
  std::atomic<uint32_t> mDeferredShiftClickTests{0};
  std::atomic<uint32_t> mDeferredBandSwitchClears{0};
  std::atomic<bool> mDeferredTooltips{false};
  std::atomic<bool> mDeferredControlStates{false};

private:
  // TALVO.cpp.
  void FreeOwnedLists();

  // TALVOPresets.cpp: the non-template side of MakePresetInto and AddFactoryPreset.
  static std::vector<IPresetValue> PackPresetValues(int) { return {}; }
  template <class V, class... Rest>
  static std::vector<IPresetValue> PackPresetValues(int nExplicit, int paramIdx, V value, Rest... rest)
  {
    static_assert(std::is_arithmetic<V>::value, "a preset value is a number");
    static_assert(sizeof...(Rest) % 2 == 0, "preset values come in (index, value) pairs");
    if (nExplicit <= 0)
      return {};
    std::vector<IPresetValue> values = PackPresetValues(nExplicit - 1, rest...);
    values.insert(values.begin(), IPresetValue{paramIdx, static_cast<double>(value)});
    return values;
  }
  void FillPreset(iplug::IPreset* preset, const char* name, const std::vector<IPresetValue>& explicitValues);
  void AddFactoryPresetValues(const char* name, const std::vector<IPresetValue>& explicitValues);
  void BuildPresetChunk(iplug::IPreset* preset, std::vector<double>& values);

  // TALVOParamChange.cpp: the handler's steps.
  void ChangeCrossover(int paramIdx, iplug::EParamChangeSource source);
  void ChangeBandSwitch(int paramIdx);
  void RedesignBanks();
  void RestartDimRamp();
  void RunLatencyTail();

  // TALVOEditorCreation.cpp.
  // [main-thread] Through the editor's lookup piece: the band switch of paramIdx (kLFMute..kHFSolo,
  // found by BandSwitchTag) holds a click with the left button and shift. False with no editor or
  // without the piece.
  bool IsShiftClickOn(int paramIdx) const;

  // TALVOEditorSteps.cpp.
  // [main-thread] An editor exists, the layout has attached its controls, and there is at least one.
  bool ControlsReady() const;
  // [any-thread] Whether the caller may touch the editor now. Off the main thread it records the
  // step in flag (when an editor exists, so that it is not lost) and says no.
  bool OnMainThreadOrDefer(std::atomic<bool>& flag);
  bool OnMainThreadOrDefer(std::atomic<uint32_t>& mask, int paramIdx);

  // The editor's pieces this instance was created with (TALVOEditorCreation.cpp runs them).
  const TALVOEditorPieces mEditorPieces;
};
