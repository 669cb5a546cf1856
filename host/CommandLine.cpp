#include "host/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

static bool ParseInt(const std::string& text, int& out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -2147483647L || v > 2147483647L)
    return false;
  out = static_cast<int>(v);
  return true;
}

static bool ParseSeconds(const std::string& text, double& out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < 0.0)
    return false;
  out = v;
  return true;
}

bool SplitAssignment(const std::string& text, std::string& name, std::string& value)
{
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0)
    return false;
  name = text.substr(0, eq);
  value = text.substr(eq + 1);
  return !value.empty();
}

bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error)
{
  if (i + 1 >= args.size())
  {
    error = "option " + args[i] + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

EInstanceOption ParseInstanceOption(const std::string& arg, const std::string& value,
                                    IInstanceOptions& options, std::string& error)
{
  if (arg == "--set")
  {
    IParamRequest request;
    if (!SplitAssignment(value, request.name, request.value))
    {
      error = "--set expects NAME=VALUE, got '" + value + "'";
      return EInstanceOption::kBad;
    }
    options.changes.push_back(request);
  }
  else if (arg == "--host")
    options.host = value;
  else if (arg == "--state-in")
    options.stateIn = value;
  else if (arg == "--state-out")
    options.stateOut = value;
  else if (arg == "--data-home")
    options.dataHome = value;
  else if (arg == "--bundle")
    options.bundle = value;
  else
    return EInstanceOption::kOther;
  return EInstanceOption::kTaken;
}

int BadUse(const std::string& message)
{
  std::fprintf(stderr, "talvo: %s\n", message.c_str());
  return 2;
}

int Failed(const std::string& message)
{
  std::fprintf(stderr, "talvo: %s\n", message.c_str());
  return 1;
}

bool ParseProcessOptions(const std::vector<std::string>& args, IProcessOptions& options, std::string& error)
{
  std::vector<std::string> positional;
  std::vector<IParamRequest> automation;

  for (size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0)
    {
      positional.push_back(arg);
      continue;
    }
    std::string value;
    if (!TakeOptionValue(args, i, value, error))
      return false;

    const EInstanceOption shared = ParseInstanceOption(arg, value, options, error);
    if (shared == EInstanceOption::kBad)
      return false;
    if (shared == EInstanceOption::kTaken)
      continue;
    if (arg == "--automate")
    {
      IParamRequest request;
      const size_t colon = value.find(':');
      if (colon == std::string::npos || !ParseSeconds(value.substr(0, colon), request.seconds) ||
          !SplitAssignment(value.substr(colon + 1), request.name, request.value))
      {
        error = "--automate expects SECONDS:NAME=VALUE with SECONDS >= 0, got '" + value + "'";
        return false;
      }
      automation.push_back(request);
    }
    else if (arg == "--sidechain")
      options.sidechain = value;
    else if (arg == "--outputs")
    {
      if (!ParseInt(value, options.outputs) || (options.outputs != 1 && options.outputs != 2))
      {
        error = "--outputs accepts 1 or 2, got '" + value + "'";
        return false;
      }
    }
    else if (arg == "--block")
    {
      if (!ParseInt(value, options.block) || options.block < 1 || options.block > kMaxBlock)
      {
        error = "--block accepts 1 to " + std::to_string(kMaxBlock) + ", got '" + value + "'";
        return false;
      }
    }
    else
    {
      error =
          "unknown option " + arg +
          " (accepted: --set, --automate, --sidechain, --outputs, --block, --host, --state-in, --state-out, "
          "--data-home, --bundle)";
      return false;
    }
  }

  if (positional.size() != 2)
  {
    error = "process expects IN and OUT, got " + std::to_string(positional.size()) + " file name(s)";
    return false;
  }
  options.input = positional[0];
  options.output = positional[1];
  options.changes.insert(options.changes.end(), automation.begin(), automation.end());
  return true;
}
