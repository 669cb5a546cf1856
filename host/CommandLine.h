#pragma once

#include <string>
#include <vector>

// A parameter change asked for on the command line: NAME=VALUE, at a time in seconds
// (0 for --set, which lands before the first block).
struct IParamRequest
{
  double seconds = 0.0;
  std::string name;
  std::string value;
};

// What process and editor both take: how the plug-in instance is set up.
struct IInstanceOptions
{
  std::vector<IParamRequest> changes; // --set (and for process then --automate), in the order given
  std::string host;
  std::string stateIn;
  std::string stateOut;
  std::string dataHome;
  std::string bundle;
};

struct IProcessOptions : IInstanceOptions
{
  std::string input;
  std::string output;
  std::string sidechain;
  int outputs = 0; // 0: as many as the input has channels
  int block = 512;
};

constexpr int kMaxBlock = 8192;

// Parses the arguments after "process". On failure returns false and says what is wrong.
bool ParseProcessOptions(const std::vector<std::string>& args, IProcessOptions& options, std::string& error);

// Splits "NAME=VALUE" at the last '=' (names hold no '=').
bool SplitAssignment(const std::string& text, std::string& name, std::string& value);

// The value of the option at args[i]: i moves on to it. False, with error set, when the option is
// the last argument.
bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error);

// One of the options both commands take (--set, --host, --state-in, --state-out, --data-home,
// --bundle): kTaken with its value stored in options, kBad with error set for a --set value that
// is not NAME=VALUE, kOther for any other option.
enum class EInstanceOption
{
  kTaken,
  kBad,
  kOther
};
EInstanceOption ParseInstanceOption(const std::string& arg, const std::string& value,
                                    IInstanceOptions& options, std::string& error);

// What the talvo command says and returns when it stops: "talvo: message" on standard error, and
// the exit status, 2 for bad use (arguments, or files that are not what they must be), 1 for a
// run that failed.
int BadUse(const std::string& message);
int Failed(const std::string& message);
