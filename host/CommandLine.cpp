/*
 * Reads the words after a subcommand into option structures, checking each value as it is taken.
 * TakeArgument splits one word, or a word and the next, into an IArgument and refuses unknown
 * options and empty values. TakeArguments loops it and hands each argument to a caller's taker.
 * TakeInstanceArguments puts the shared instance options first and passes the rest on.
 * ParseProcessOptions adds process's own options and its two file names. Errors return false with
 * a message, which commands print through BadUse (status 2) or Failed (status 1).
 */
#include "host/CommandLine.h"

#include "kit/QuotedName.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// A count: decimal digits alone, no sign and no blanks (strtol would take " +12").
bool ParseInt(const std::string& text, int& out)
{
  // At most nine digits, so atoi cannot overflow an int: 999999999 is the largest count accepted,
  // and "007" gives 7.
  if (text.empty() || text.size() > 9)
    return false;
  for (char c : text)
    if (!IsDigit(c))
      return false;
  out = std::atoi(text.c_str());
  return true;
}

bool ParseSeconds(const std::string& text, double& out)
{
  double v = 0.0;
  // Any ParseDecimal form is a valid time, "1e3" included, so "1e3" reads as 1000 seconds; only a
  // negative value is refused.
  if (!ParseDecimal(text, v) || v < 0.0)
    return false;
  out = v;
  return true;
}

// One of the options every command that sets up an instance takes: kTaken with its value stored
// in options, kBad with error set for a --set value that is not NAME=VALUE, kOther for any other.
enum class EInstanceOption
{
  kTaken,
  kBad,
  kOther
};

EInstanceOption TakeInstanceOption(const IArgument& argument, IInstanceOptions& options, std::string& error)
{
  const std::string& arg = argument.name;
  const std::string& value = argument.value;
  // A repeated --set adds one more request, while the other shared options keep the last value
  // given.
  if (arg == "--set")
  {
    IParamRequest request;
    if (!SplitAssignment(value, request.name, request.value))
    {
      error = "--set expects NAME=VALUE, got '" + value + "'";
      return EInstanceOption::kBad;
    }
    // source keeps the text as typed so later messages can quote it.
    request.source = value;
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

// --automate SECONDS:NAME=VALUE.
bool ParseAutomation(const std::string& value, IParamRequest& request, std::string& error)
{
  // The split is at the first ':', and the rest goes to SplitAssignment: "2:HF Mute=On" gives 2
  // seconds, name "HF Mute", value "On".
  const size_t colon = value.find(':');
  if (colon == std::string::npos || !ParseSeconds(value.substr(0, colon), request.seconds) ||
      !SplitAssignment(value.substr(colon + 1), request.name, request.value))
  {
    error = "--automate expects SECONDS:NAME=VALUE with SECONDS >= 0, got '" + value + "'";
    return false;
  }
  request.automated = true;
  request.source = value;
  return true;
}

// One of process's own options, stored in options (--automate in automation, which follows the
// --set changes).
bool TakeProcessOption(const IArgument& argument, IProcessOptions& options,
                       std::vector<IParamRequest>& automation, std::string& error)
{
  const std::string& arg = argument.name;
  const std::string& value = argument.value;
  if (arg == "--automate")
  {
    IParamRequest request;
    if (!ParseAutomation(value, request, error))
      return false;
    automation.push_back(request);
  }
  else if (arg == "--sidechain")
    options.sidechain = value;
  else if (arg == "--outputs")
  {
    // Only 1 or 2 passes, so the default 0 (as many outputs as input channels) cannot be asked for
    // explicitly.
    if (!ParseInt(value, options.outputs) || (options.outputs != 1 && options.outputs != 2))
    {
      error = "--outputs accepts 1 or 2, got '" + value + "'";
      return false;
    }
  }
  else if (arg == "--block")
  {
    // "8192" passes and "8193" fails; "0" is refused by the lower bound, not by ParseInt.
    if (!ParseInt(value, options.block) || options.block < 1 || options.block > kMaxBlock)
    {
      error = "--block accepts 1 to " + std::to_string(kMaxBlock) + ", got '" + value + "'";
      return false;
    }
  }
  return true;
}
} // namespace

bool ParseDecimal(const std::string& text, double& value)
{
  size_t at = 0;
  // The whole text is checked by hand before strtod sees it, so leading blanks, hexadecimal and
  // words such as "inf" never reach strtod. For example, "-.5e3" passes with one mantissa digit
  // and three exponent digits, and strtod gives -500.
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    ++at;
  size_t digits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at)
    ++digits;
  if (at < text.size() && text[at] == '.')
    for (++at; at < text.size() && IsDigit(text[at]); ++at)
      ++digits;
  // A lone sign or "." has no mantissa digits and is refused.
  if (digits == 0)
    return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
  {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      ++at;
    size_t exponentDigits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
      ++exponentDigits;
    // "1e" and "1e+" end without exponent digits and are refused.
    if (exponentDigits == 0)
      return false;
  }
  if (at != text.size())
    return false;
  // What is left is what strtod reads in the C locale, which the command never leaves.
  const double v = std::strtod(text.c_str(), nullptr);
  // An exponent past the double range, such as "1e400", makes strtod return infinity, which is
  // refused here.
  if (!std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool IsHelpOption(const std::string& arg)
{
  return arg == "-h" || arg == "--help";
}

bool IsVersionOption(const std::string& arg)
{
  return arg == "--version";
}

std::string VersionText()
{
  return TALVO_VERSION;
}

bool SplitAssignment(const std::string& text, std::string& name, std::string& value)
{
  // The split is at the last '=': "a=b=c" gives name "a=b" and value "c". A leading '=' would
  // leave an empty name, and a trailing one an empty value; both return false, the latter after
  // name and value are already overwritten.
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0)
    return false;
  name = text.substr(0, eq);
  value = text.substr(eq + 1);
  return !value.empty();
}

bool TakeArgument(const std::vector<std::string>& args, size_t& i, const std::vector<std::string>& valued,
                  IArgument& argument, std::string& error)
{
  const std::string& arg = args[i++];
  argument = IArgument();
  // "-" and an empty word have fewer than two characters and count as file names, so - can stand
  // for the standard input or output.
  if (arg.size() < 2 || arg[0] != '-')
  {
    argument.value = arg;
    return true;
  }
  argument.isOption = true;
  // Only a "--" option may carry "=VALUE"; a single-dash word such as "-h=1" keeps the '=' in its
  // name and then fails as unknown.
  const size_t eq = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
  argument.name = arg.substr(0, eq);
  // The usage and the version are asked for before a command reads its arguments; here only
  // "--help=..." is left.
  if (eq != std::string::npos && (IsHelpOption(argument.name) || IsVersionOption(argument.name)))
  {
    error = "option " + argument.name + " takes no value";
    return false;
  }
  bool known = false;
  for (const std::string& name : valued)
    known = known || argument.name == name;
  if (!known)
  {
    error = "unknown option " + argument.name;
    return false;
  }
  if (eq != std::string::npos)
    argument.value = arg.substr(eq + 1);
  else if (i < args.size())
    argument.value = args[i++];
  else
  {
    error = "option " + argument.name + " needs a value";
    return false;
  }
  // An empty value is most often a shell variable that was never set: taken as "not given", it
  // would write no state, open a window instead of writing a picture, or use the real data folder.
  if (argument.value.empty())
  {
    error = "option " + argument.name + " needs a value, got an empty one";
    return false;
  }
  return true;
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

void SayWrote(const std::string& path, const std::string& note)
{
  std::fprintf(stderr, "talvo: wrote %s%s\n", iplug::ShownName(path).c_str(), note.c_str());
}

bool TakeArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                   const ArgumentTaker& take, std::string& error)
{
  for (size_t i = 0; i < args.size();)
  {
    IArgument argument;
    // TakeArgument advances i by one or two words, which is why the loop has no increment of its
    // own.
    if (!TakeArgument(args, i, valued, argument, error) || !take(argument, error))
      return false;
  }
  return true;
}

bool TakeInstanceArguments(const std::vector<std::string>& args, const std::vector<std::string>& own,
                           IInstanceOptions& options, const ArgumentTaker& take, std::string& error)
{
  std::vector<std::string> valued = {"--set",       "--host",      "--state-in",
                                     "--state-out", "--data-home", "--bundle"};
  // The command's own options are appended, so one list decides which names TakeArgument accepts
  // as known.
  valued.insert(valued.end(), own.begin(), own.end());
  return TakeArguments(
      args, valued,
      [&](const IArgument& argument, std::string& error)
      {
        const EInstanceOption shared =
            argument.isOption ? TakeInstanceOption(argument, options, error) : EInstanceOption::kOther;
        // A kBad --set stops the parse with its error set. File names and the command's own
        // options are passed on to take.
        return shared == EInstanceOption::kTaken ||
               (shared == EInstanceOption::kOther && take(argument, error));
      },
      error);
}

bool ParseProcessOptions(const std::vector<std::string>& args, IProcessOptions& options, std::string& error)
{
  std::vector<std::string> positional;
  std::vector<IParamRequest> automation;
  const bool taken = TakeInstanceArguments(
      args, {"--automate", "--sidechain", "--outputs", "--block"}, options,
      [&](const IArgument& argument, std::string& error)
      {
        if (argument.isOption)
          return TakeProcessOption(argument, options, automation, error);
        // Empty words are collected too, so the checks below can name which file name is missing.
        positional.push_back(argument.value);
        return true;
      },
      error);
  if (!taken)
    return false;
  if (positional.size() != 2)
  {
    error = "process expects IN and OUT, got " + std::to_string(positional.size()) + " file name(s)";
    return false;
  }
  if (positional[0].empty())
  {
    error = "IN is empty: name a file to read, or - for the standard input";
    return false;
  }
  if (positional[1].empty())
  {
    error = "OUT is empty: name the file to write";
    return false;
  }
  options.input = positional[0];
  options.output = positional[1];
  // Automation is appended only after parsing ends, so every --set change comes before every
  // --automate change, whatever their order on the line.
  options.changes.insert(options.changes.end(), automation.begin(), automation.end());
  return true;
}
