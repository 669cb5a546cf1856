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
};

// Resolves every request in order; false, with what is wrong in error, at the first unknown name
// or value the parameter does not take.
bool ResolveChanges(const std::vector<IHostParam>& params, const std::vector<IParamRequest>& requests,
                    std::vector<IResolvedChange>& out, std::string& error);
