#pragma once

#include "host/ParamText.h"

#include <string>
#include <vector>

class IOfflineHost;

// At a low sample rate the engine designs a crossover whose frequency lies above its design limit
// (a fraction of the rate) at the limit instead. This follows the four crossover frequencies as
// the plug-in holds them through a run and says, once per crossover so limited, which of its
// values worked as the limit.
class ICrossoverLimitNote
{
public:
  ICrossoverLimitNote(const std::vector<IHostParam>& params, double sampleRate);

  // Reads the crossovers as the plug-in holds them now: after the changes before the run, and
  // after each block that changes landed in.
  void Observe(IOfflineHost& host);

  // One line per crossover that held a value above the limit, in the crossovers' order:
  // "at 16000 Hz, XOver4 Freq. 8000 Hz works as 7984 Hz" (every such value it held, in the order
  // it held them).
  std::vector<std::string> Lines() const;

private:
  struct ICrossover
  {
    int paramIdx;
    std::string name;
    std::vector<double> limitedValues;
  };
  double mSampleRate;
  std::vector<ICrossover> mCrossovers;
};
