#pragma once

#include "host/CommandLine.h"
#include "host/ParamText.h"

#include <string>
#include <vector>

// A parameter change of the command line, its name and value text resolved against the
// plug-in's parameters.
struct IResolvedChange
{
  double seconds;
  int paramIdx;
  double value;
  std::string source; // the option's value as given
};

// Resolves every request in order; false, with what is wrong in error, at the first unknown name,
// value the parameter does not take, or --automate of a parameter the host may not automate.
bool ResolveChanges(const std::vector<IHostParam>& params, const std::vector<IParamRequest>& requests,
                    std::vector<IResolvedChange>& out, std::string& error);

// The warning for the timed changes that land on the first frame at or after their time when the
// input holds no such frame (frames long), naming them; empty when every change was reached.
std::string LateChangesWarning(const std::vector<IResolvedChange>& changes, double sampleRate,
                               long long frames);
