#include "host/ParamRequests.h"

bool ResolveChanges(const std::vector<IHostParam>& params, const std::vector<IParamRequest>& requests,
                    std::vector<IResolvedChange>& out, std::string& error)
{
  for (const IParamRequest& request : requests)
  {
    const int idx = FindParamByName(params, request.name);
    if (idx < 0)
    {
      const int near = FindParamNearName(params, request.name);
      error =
          "unknown parameter \"" + request.name + "\"" +
          (near < 0 ? std::string() : "; did you mean \"" + params[static_cast<size_t>(near)].name + "\"?") +
          " (talvo params lists them)";
      return false;
    }
    double value = 0.0;
    if (!ParseParamValue(params[static_cast<size_t>(idx)], request.value, value, error))
      return false;
    out.push_back({request.seconds, idx, value});
  }
  return true;
}
