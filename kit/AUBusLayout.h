#pragma once

#include "kit/AUInterface.h"

#include <vector>

namespace iplug
{
class IPlugProcessor;

// The channels of an instance's Audio Unit buses as the host formatted them: one count per input
// bus (main first, then the side chain), where each input bus starts in the kit's input list, and
// the count of the one output bus. A value: the wrapper holds one, the host's stream formats change
// it, and what it allows is read from the plug-in's channel configurations.
//
// [main-thread] Changed by the property calls only; render reads it while no change can run (the
// formats are fixed once the instance is initialised).
struct IAUBusLayout
{
  std::vector<int> mInputChannels;
  std::vector<int> mInputFirst;
  int mOutputChannels = 0;

  // The layout until the host sets its own: the widest configuration ("2.2-2" for a stereo
  // plug-in with a stereo side chain), each input bus it lacks with the first count any
  // configuration gives that bus. Bus b of the kit's input list starts after the widest form of
  // every bus before it.
  static IAUBusLayout Initial(const IPlugProcessor& plug);

  int NInputBuses() const { return static_cast<int>(mInputChannels.size()); }
  // The buses of a scope: 1 global, the input buses, 1 output; 0 for any other scope.
  int NBuses(TalvoScope scope) const;
  // The channels of a bus; 0 for a bus the scope does not have.
  int Channels(TalvoScope scope, TalvoElement bus) const;
  // A bus of the input or the output scope takes channels (the caller checked that it exists).
  void SetChannels(TalvoScope scope, TalvoElement bus, int channels);

  // Whether some configuration gives that bus of the input (or, for any other scope, the output)
  // that many channels.
  static bool Allows(const IPlugProcessor& plug, TalvoScope scope, TalvoElement bus, int channels);
  // Whether some configuration has exactly these buses. The side chain counts only in
  // configurations that have one: "2-2" serves a stereo instance whatever its side-chain bus is
  // formatted to.
  bool HasConfig(const IPlugProcessor& plug) const;
};
} // namespace iplug
