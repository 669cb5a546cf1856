#pragma once

#include <functional>
#include <string>
#include <vector>

// A parameter change asked for on the command line: NAME=VALUE, at a time in seconds
// (0 for --set, which lands before the first block).
struct IParamRequest
{
  double seconds = 0.0;
  std::string name;
  std::string value;
  bool automated = false; // given by --automate (at any time, 0 included)
  std::string source;     // the option's value as given, for messages ("2:HF Mute=On")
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

// A number as the talvo command reads one: decimal, with an optional sign, an optional fraction
// and an optional exponent ("-12", "+6", "0.5", ".5", "1e3"). No blanks, no hexadecimal ("0x100",
// "0x1p9"), no "inf" or "nan": false for those, and for a value too large to hold.
bool ParseDecimal(const std::string& text, double& value);

// The words that ask for the usage or the version, wherever they stand among the arguments.
bool IsHelpOption(const std::string& arg);
bool IsVersionOption(const std::string& arg);

// The command's version, the project's ("2.7.7").
std::string VersionText();

// One argument of a command: a file name, or an option with its value. Any word that begins with
// '-' and is not "-" alone (the standard input or output) is an option: "--name VALUE" or
// "--name=VALUE".
struct IArgument
{
  bool isOption = false;
  std::string name;  // the option ("--set"); empty for a file name
  std::string value; // the option's value, or the file name
};

// The argument at args[i]; i moves on past what it took. valued lists the options the command takes
// (each takes a value). False, with error set, for an option not in the list or one whose value is
// missing or empty.
bool TakeArgument(const std::vector<std::string>& args, size_t& i, const std::vector<std::string>& valued,
                  IArgument& argument, std::string& error);

// Reads a command's arguments in order (TakeArgument): valued lists the options the command takes,
// and take gets each argument, returning false, with error set, for one it refuses. False at the
// first argument that is not taken.
using ArgumentTaker = std::function<bool(const IArgument& argument, std::string& error)>;
bool TakeArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                   const ArgumentTaker& take, std::string& error);

// The same for a command that sets up a plug-in instance (process, editor): the options every such
// command takes (--set NAME=VALUE, --host, --state-in, --state-out, --data-home, --bundle) are
// stored in options; own lists the command's other options, which go to take with the file names.
bool TakeInstanceArguments(const std::vector<std::string>& args, const std::vector<std::string>& own,
                           IInstanceOptions& options, const ArgumentTaker& take, std::string& error);

// What the talvo command says and returns when it stops: "talvo: message" on standard error, and
// the exit status, 2 for bad use (arguments, or files that are not what they must be), 1 for a
// run that failed.
int BadUse(const std::string& message);
int Failed(const std::string& message);
// "talvo: wrote NAME" followed by note, on standard error, as every command says where it wrote.
void SayWrote(const std::string& path, const std::string& note = std::string());
