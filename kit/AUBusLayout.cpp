/*
 * Derives channel counts for each bus from the plug-in's I/O configurations and checks proposed
 * counts against them. Initial starts from the configuration with the most channels in total and
 * fills input buses it lacks from other configurations. mInputFirst gives each input bus a fixed
 * first channel, wide enough for any configuration. Allows checks one bus alone, and HasConfig
 * checks the whole layout.
 */
#include "kit/AUBusLayout.h"

#include "kit/IPlugProcessor.h"

#include <algorithm>

namespace iplug
{
IAUBusLayout IAUBusLayout::Initial(const IPlugProcessor& plug)
{
  int nInputBuses = 0;
  int widest = -1;
  int widestChannels = -1;
  for (int i = 0; i < plug.NIOConfigs(); ++i)
  {
    const IOConfig* config = plug.GetIOConfig(i);
    nInputBuses = std::max(nInputBuses, config->NBuses(kInput));
    const int channels = config->NChannels(kInput) + config->NChannels(kOutput);
    // Strict >, so among equally wide configurations the earliest wins; 2-in/2-out (4) beats a
    // later 1-in/2-out (3).
    if (channels > widestChannels)
    {
      widest = i;
      widestChannels = channels;
    }
  }
  IAUBusLayout layout;
  layout.mInputChannels.assign(static_cast<size_t>(nInputBuses), 0);
  layout.mInputFirst.assign(static_cast<size_t>(nInputBuses), 0);

  // Offsets add up the widest count per bus: buses widest at 2 and 1 channels start at 0 and 2.
  int first = 0;
  for (int b = 0; b < nInputBuses; ++b)
  {
    layout.mInputFirst[static_cast<size_t>(b)] = first;
    int widestBus = 0;
    for (int i = 0; i < plug.NIOConfigs(); ++i)
    {
      const IOConfig* config = plug.GetIOConfig(i);
      if (b < config->NBuses(kInput))
        widestBus = std::max(widestBus, config->mBuses[kInput][static_cast<size_t>(b)]);
    }
    first += widestBus;
  }

  if (widest >= 0)
  {
    const IOConfig* config = plug.GetIOConfig(widest);
    for (int b = 0; b < config->NBuses(kInput); ++b)
      layout.mInputChannels[static_cast<size_t>(b)] = config->mBuses[kInput][static_cast<size_t>(b)];
    layout.mOutputChannels = config->NBuses(kOutput) > 0 ? config->mBuses[kOutput][0] : 0;
  }
  // A bus the widest configuration lacks takes the first nonzero count another configuration gives
  // it, and stays 0 when none does.
  for (int b = 0; b < nInputBuses; ++b)
    for (int i = 0; i < plug.NIOConfigs() && layout.mInputChannels[static_cast<size_t>(b)] == 0; ++i)
      if (b < plug.GetIOConfig(i)->NBuses(kInput))
        layout.mInputChannels[static_cast<size_t>(b)] =
            plug.GetIOConfig(i)->mBuses[kInput][static_cast<size_t>(b)];
  return layout;
}

int IAUBusLayout::NBuses(TalvoScope scope) const
{
  switch (scope)
  {
  case kTalvoScope_Global:
    return 1;
  case kTalvoScope_Input:
    return NInputBuses();
  case kTalvoScope_Output:
    return 1;
  default:
    return 0;
  }
}

int IAUBusLayout::Channels(TalvoScope scope, TalvoElement bus) const
{
  if (scope == kTalvoScope_Input && bus < mInputChannels.size())
    return mInputChannels[bus];
  if (scope == kTalvoScope_Output && bus == 0)
    return mOutputChannels;
  return 0;
}

void IAUBusLayout::SetChannels(TalvoScope scope, TalvoElement bus, int channels)
{
  if (scope == kTalvoScope_Input)
    mInputChannels[bus] = channels;
  else
    mOutputChannels = channels;
}

bool IAUBusLayout::Allows(const IPlugProcessor& plug, TalvoScope scope, TalvoElement bus, int channels)
{
  // Any scope but input is checked against the output buses.
  const EBusDirection dir = scope == kTalvoScope_Input ? kInput : kOutput;
  for (int i = 0; i < plug.NIOConfigs(); ++i)
  {
    const IOConfig* config = plug.GetIOConfig(i);
    if (bus < static_cast<TalvoElement>(config->NBuses(dir)) && config->mBuses[dir][bus] == channels)
      return true;
  }
  return false;
}

bool IAUBusLayout::HasConfig(const IPlugProcessor& plug) const
{
  for (int i = 0; i < plug.NIOConfigs(); ++i)
  {
    const IOConfig* config = plug.GetIOConfig(i);
    // Only configurations with a single output bus can match, since the layout keeps one output
    // count.
    if (config->NBuses(kOutput) != 1 || config->mBuses[kOutput][0] != mOutputChannels)
      continue;
    // A configuration needs at least one input bus, and its buses are compared by index, only up
    // to its own bus count.
    bool match = config->NBuses(kInput) >= 1;
    for (int b = 0; match && b < config->NBuses(kInput); ++b)
      match = config->mBuses[kInput][static_cast<size_t>(b)] == mInputChannels[static_cast<size_t>(b)];
    if (match)
      return true;
  }
  return false;
}
} // namespace iplug
