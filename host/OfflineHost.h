#pragma once

#include "core/TALVO.h"
#include "host/AudioFile.h"

#include <cstdint>
#include <memory>
#include <string>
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
};

// A host parameter change that lands on a given frame.
struct IScheduledChange
{
  long frame = 0;
  int paramIdx = 0;
  double value = 0.0;
};

// Drives one plug-in instance the way a host does: construction, host identification, stream
// format and connections, reset and initialisation, parameter changes from the host, blocks of
// audio, and the saved state. Everything runs on the calling thread.
class IOfflineHost
{
public:
  explicit IOfflineHost(const IHostSetup& setup);
  ~IOfflineHost();

  TALVO& Plug() { return *mPlug; }

  // A host parameter change (real value, as the host sends it).
  void SetParameter(int paramIdx, double value);

  // Runs main (and the side chain, when connected) through the plug-in in blocks of the set-up's
  // size, splitting a block wherever a change is due so that it lands on its frame. changes must
  // be sorted by frame. Returns the connected outputs, as long as main.
  IAudioData Process(const IAudioData& main, const IAudioData* sideChain, const std::vector<IScheduledChange>& changes);

  // The instance's saved state, as the host stores it with a project.
  bool SaveState(std::vector<uint8_t>& state);
  // Restores a saved state. False when the plug-in refused it.
  bool RestoreState(const std::vector<uint8_t>& state);

private:
  void RunBlock(const IAudioData& main, const IAudioData* sideChain, long start, int nFrames, IAudioData& out);

  IHostSetup mSetup;
  std::unique_ptr<TALVO> mPlug;
  std::vector<std::vector<double>> mIn;
  std::vector<std::vector<double>> mOut;
  std::vector<double*> mInPtrs;
  std::vector<double*> mOutPtrs;
};
