#pragma once

#include "host/AudioFile.h"
#include "host/ParamText.h"
#include "host/PluginBundle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// How the offline host connects the plug-in: main and side-chain channels in, outputs out.
struct IHostSetup
{
  double sampleRate = 44100.0;
  int blockSize = 512;
  int nMainInputs = 2; // 1 or 2
  int nSideChain = 0;  // 0, 1 or 2
  int nOutputs = 2;    // 1 or 2
  std::string hostName = "TALVO offline host";
  std::string bundle; // the bundle to load; empty: TALVO.so next to the running executable
};

// A host parameter change that lands on a given frame.
struct IScheduledChange
{
  long frame = 0;
  int paramIdx = 0;
  double value = 0.0;
};

// Drives one plug-in instance the way an Audio Unit host does, through the bundle's entry points
// only: loads the bundle, opens an instance from its factory, names itself, sets the stream
// formats, the block size and offline rendering, connects its inputs and initialises the
// instance. It then sends parameter changes, renders 32-bit blocks and saves and restores the
// state. Everything runs on the calling thread.
class IOfflineHost
{
public:
  explicit IOfflineHost(const IHostSetup& setup);
  ~IOfflineHost();

  IOfflineHost(const IOfflineHost&) = delete;
  IOfflineHost& operator=(const IOfflineHost&) = delete;

  // False when the bundle did not load or the instance refused the set-up; Error says why, and
  // nothing else may be called then. FormatRefused tells a channel layout the plug-in lacks or a
  // sample rate it does not run at.
  bool IsReady() const { return mReady; }
  bool FormatRefused() const { return mFormatRefused; }
  const std::string& Error() const { return mError; }

  // The host parameters, as the plug-in's parameter-info properties describe them.
  const std::vector<IHostParam>& Params() const { return mParams; }

  // A host parameter change (real value, as the host sends it). False when the plug-in refused it.
  bool SetParameter(int paramIdx, double value);

  // Runs main (and the side chain, when connected) through the plug-in in blocks of the set-up's
  // size. Between blocks it makes the main-thread tick once for every 20 ms of audio processed
  // so far, as a host's main loop would have meanwhile. A change lands on its frame: it is
  // scheduled at its offset in the block it falls in.
  // changes must be sorted by frame; a change at or beyond the end is never applied. Returns the
  // outputs, as long as main; empty when a render failed.
  IAudioData Process(const IAudioData& main, const IAudioData* sideChain,
                     const std::vector<IScheduledChange>& changes);

  // The same run in pieces, for audio of any length in the same memory: BeginRun, then
  // ProcessNext for each piece in order. Blocks are cut at multiples of the block size from the
  // start of the run, as Process cuts them, so every piece but the last must hold a multiple of
  // the block size; the outputs are then those Process gives for the whole.
  void BeginRun(const std::vector<IScheduledChange>& changes);
  // The next piece: main (and sideChain, when connected, at least as long) in, out gets as many
  // frames of every output. False, with Error, when a render or a tick failed, or when a piece
  // follows one that was not a multiple of the block size.
  bool ProcessNext(const IAudioData& main, const IAudioData* sideChain, IAudioData& out);
  // Called after each block that scheduled changes landed in (its ticks made), so that a caller
  // may read what the plug-in made of them. None by default.
  void SetChangeObserver(std::function<void()> observer) { mChangeObserver = std::move(observer); }

  // The instance's saved state, as the host stores it with a project.
  bool SaveState(std::vector<uint8_t>& state);
  // Restores a saved state. False when the plug-in refused it.
  bool RestoreState(const std::vector<uint8_t>& state);

  // A parameter's current value as the plug-in has it.
  bool GetParameter(int paramIdx, double& value);
  // Uninitialises and initialises the instance again, as a host does after changing what the
  // instance starts from: the plug-in takes every parameter's value afresh. False when the
  // plug-in refused.
  bool Reinitialize();
  // The main-thread ticks made so far (Process makes them; a caller may make its own through
  // Instance()).
  long NTicks() const { return mNTicks; }
  // The instance itself, for the requests this class does not wrap (the editor view, the tick).
  IPluginInstance& Instance() { return mInstance; }

private:
  bool Start();
  bool ReadParams();
  static TalvoStatus PullInput(void* refCon, TalvoRenderActionFlags* flags, const TalvoTimeStamp* stamp,
                               uint32_t bus, uint32_t nFrames, TalvoBufferList* ioData);

  IHostSetup mSetup;
  IPluginBundle mBundle;
  IPluginInstance mInstance; // after mBundle: closed before the bundle is unloaded
  bool mReady = false;
  bool mFormatRefused = false;
  std::string mError;
  std::vector<IHostParam> mParams;
  long mNTicks = 0;

  // Renders the run's frames [begin, end) from the sources into out, whose first frame is
  // outStart.
  bool RenderRange(long begin, long end, IAudioData& out, long outStart);

  // The run under way: its changes, the next of them, its frames and ticks so far.
  std::vector<IScheduledChange> mRunChanges;
  size_t mNextChange = 0;
  long mRunFrame = 0;
  long mRunTicks = 0;
  bool mRunEnded = false;
  std::vector<std::vector<float>> mBuffers;
  std::vector<TalvoParameterEvent> mEvents;
  std::function<void()> mChangeObserver;

  // What the input callback reads from: the main and side-chain audio, whose first frame is
  // frame mSourceStart of the run.
  const IAudioData* mSources[2] = {nullptr, nullptr};
  long mSourceStart = 0;
};
