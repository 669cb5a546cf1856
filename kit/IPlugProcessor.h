#pragma once

#include "kit/IPlugConfig.h"
#include "kit/IPlugConstants.h"
#include "kit/WDLString.h"

#include <atomic>
#include <vector>

namespace iplug
{
// One supported channel configuration: channels per bus, inputs and outputs ("2.1-2" is a stereo
// main input, a mono side chain and a stereo output).
// [any-thread] A value; one object is used by one thread at a time.
struct IOConfig
{
  std::vector<int> mBuses[2]; // [kInput], [kOutput]

  int NChannels(EBusDirection dir) const;
  int NBuses(EBusDirection dir) const { return static_cast<int>(mBuses[dir].size()); }
};

// Parses a channel configuration string such as "1-1 1.1-1 2.2-2": configurations separated by
// spaces, each inputs-outputs, each side bus channel counts joined by '.'. Returns false, with
// configs empty, when any part is malformed.
// [any-thread]
bool ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs);

// The processing side of a plug-in: sample rate, block size, channel lists and their connections,
// bypass, latency, and the virtual calls the host's audio and reset threads make.
//
// The kit holds one channel list per direction, as long as the widest configuration needs (the
// configuration "2.2-2" gives four inputs: main L/R, side chain L/R). ProcessBlock always gets one
// pointer per channel of each list, connected or not.
//
// The setters are the host's side (the wrapper, or a test harness standing in for it).
class IPlugProcessor
{
public:
  // [host-thread: open] and [host-thread: close], with the instance.
  IPlugProcessor(const IPlugConfig& config, EAPI api);
  virtual ~IPlugProcessor() = default;

  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // [audio-thread] One render block. The default passes input k to output k and silences outputs
  // without an input.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // [audio-thread] The kit's render call, the way the wrapper reaches ProcessBlock. inputs and
  // outputs hold one pointer per channel of the two lists; a null entry of an unconnected channel
  // is replaced by a buffer the kit keeps (silent for inputs, discarded for outputs). A block
  // longer than BlockSize reaches ProcessBlock in pieces of at most BlockSize frames. Render
  // itself does not look at the host's bypass; the Audio Unit wrapper does not call it while the
  // bypass is on, and copies the main input to the outputs instead (silence on the outputs beyond
  // the main input's channels), so ProcessBlock is not called then (IPlugAURender.cpp). Returns
  // false, processing nothing, when a connected channel has no buffer or nFrames is negative.
  bool Render(double** inputs, double** outputs, int nFrames);

  // [host-thread: reset] The host reset the plug-in or changed sample rate, block size, bypass or
  // offline state. The default does nothing.
  virtual void OnReset() {}
  // [any-thread] The name the host shows for a bus ("Main Input", "Aux Input 1", "Main Output",
  // ...; "" for a bus index outside 0..nBuses-1).
  virtual void BusName(EBusDirection direction, int busIdx, int nBuses, WDL_String& out) const;

  // [any-thread] Until the host sets them: 44100 Hz and kDefaultBlockSize.
  double SampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int BlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  // [any-thread] The flag itself, for a reader that loads it for every frame without a call.
  const std::atomic<bool>& BypassedFlag() const { return mBypassed; }
  bool IsRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }

  // [any-thread] Channels in the list, connected or not, and the connected ones among them.
  int MaxNChannels(EBusDirection dir) const { return static_cast<int>(mChannels[dir].size()); }
  int NChannelsConnected(EBusDirection dir) const { return mNConnected[dir].load(std::memory_order_relaxed); }
  bool IsChannelConnected(EBusDirection dir, int idx) const;

  // [any-thread] The channel configurations the plug-in declared.
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig* GetIOConfig(int idx) const;

  // [any-thread] The latency the host currently has, the value of the last SetLatency.
  int ReportedLatency() const { return mReportedLatency.load(std::memory_order_relaxed); }
  // [any-thread] Main, audio, reset, parameter: stores the latency the host is told about.
  virtual void SetLatency(int samples) { mReportedLatency.store(samples, std::memory_order_relaxed); }

  // [any-thread] Host side: one atomic store each.
  void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
  void SetRenderingOffline(bool offline) { mRenderingOffline.store(offline, std::memory_order_relaxed); }
  // [any-thread] Never while ProcessBlock runs; host side: the largest block the host will
  // render. Sizes the kit's buffers for unconnected channels (at least one frame).
  void SetBlockSize(int blockSize);
  // [any-thread] Never while ProcessBlock runs; host side: marks n channels from idx on as
  // connected or not; indices outside the list are passed over.
  void SetChannelConnections(EBusDirection dir, int idx, int n, bool connected);
  // [any-thread] Never while ProcessBlock runs; host side: lengthens a channel list (a harness
  // driving wider layouts than the declared configurations). A list never gets shorter than the
  // configurations need: returns false and changes nothing then. New channels start unconnected.
  bool SetChannelListSize(EBusDirection dir, int n);

private:
  std::vector<IOConfig> mIOConfigs;
  std::vector<bool> mChannels[2]; // connected flag per channel of each list
  int mMinChannels[2] = {0, 0};
  std::atomic<int> mNConnected[2] = {{0}, {0}};
  std::atomic<double> mSampleRate{kDefaultSampleRate};
  std::atomic<int> mBlockSize{kDefaultBlockSize};
  std::atomic<bool> mBypassed{false};
  std::atomic<bool> mRenderingOffline{false};
  std::atomic<int> mReportedLatency{0};
  // Render's buffers behind unconnected channels, and its per-piece pointer lists.
  std::vector<double> mSilentInput;
  std::vector<double> mDiscardedOutput;
  std::vector<double*> mRenderPtrs[2];
};
} // namespace iplug
