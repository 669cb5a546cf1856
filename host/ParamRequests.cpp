/*
 * Turns parameter requests into changes the host can schedule, and warns about changes that land
 * too late. ResolveChanges looks each request up by name and refuses automation of a parameter
 * that takes none. It then parses the value against that parameter and appends the change to out,
 * stopping at the first error. LateChangesWarning names the --automate sources of changes that
 * fall at or after the input's last frame.
 */
#include "host/ParamRequests.h"

#include <cmath>
#include <cstdio>

bool ResolveChanges(const std::vector<IHostParam>& params, const std::vector<IParamRequest>& requests,
                    std::vector<IResolvedChange>& out, std::string& error)
{
  // out is appended to and never cleared; after an error it still holds the changes resolved
  // before it.
  for (const IParamRequest& request : requests)
  {
    const int idx = FindParamByName(params, request.name);
    if (idx < 0)
    {
      // A close name, when one is found, is offered as a suggestion in the error.
      const int near = FindParamNearName(params, request.name);
      error =
          "unknown parameter \"" + request.name + "\"" +
          (near < 0 ? std::string() : "; did you mean \"" + params[static_cast<size_t>(near)].name + "\"?") +
          " (talvo params lists them)";
      return false;
    }
    const IHostParam& param = params[static_cast<size_t>(idx)];
    // The plug-in takes no host automation of these (the editor's own settings): a change sent
    // during the run would be dropped without a word.
    if (request.automated && !param.automatable)
    {
      error = "--automate '" + request.source + "': \"" + param.name +
              "\" is not automatable; --set gives it a value before the run (talvo params lists which "
              "parameters are automatable)";
      return false;
    }
    double value = 0.0;
    if (!ParseParamValue(param, request.value, value, error))
      return false;
    out.push_back({request.seconds, idx, value, request.source});
  }
  return true;
}

std::string LateChangesWarning(const std::vector<IResolvedChange>& changes, double sampleRate,
                               long long frames)
{
  std::vector<std::string> late;
  for (const IResolvedChange& change : changes)
    if (change.seconds > 0.0 && !(std::ceil(change.seconds * sampleRate) < static_cast<double>(frames)))
      late.push_back("'" + change.source + "'");
  if (late.empty())
    return std::string();
  std::string named = "--automate " + late[0];
  for (size_t i = 1; i < late.size(); ++i)
    named += ", " + late[i];
  char end[64];
  // For example, 44100 frames at 44100 Hz print as "44100 frames, 1 s".
  std::snprintf(end, sizeof end, "%lld frames, %.6g s", frames, static_cast<double>(frames) / sampleRate);
  return named + (late.size() == 1 ? " lands" : " land") + " at or after the input's end (" + end +
         "): " + (late.size() == 1 ? "it was" : "they were") + " not applied";
}
