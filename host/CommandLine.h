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

struct IProcessOptions
{
  std::string input;
  std::string output;
  std::vector<IParamRequest> changes; // --set first, then --automate, in the order given
  std::string sidechain;
  int outputs = 0; // 0: as many as the input has channels
  int block = 512;
  std::string host;
  std::string stateIn;
  std::string stateOut;
  std::string dataHome;
  std::string bundle;
};

constexpr int kMaxBlock = 8192;

// Parses the arguments after "process". On failure returns false and says what is wrong.
bool ParseProcessOptions(const std::vector<std::string>& args, IProcessOptions& options, std::string& error);

// Splits "NAME=VALUE" at the last '=' (names hold no '=').
bool SplitAssignment(const std::string& text, std::string& name, std::string& value);
