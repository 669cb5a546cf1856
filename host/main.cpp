/*
 * Dispatches the talvo command line: help and version options win from any position, then the
 * first argument picks a subcommand, which gets the remaining arguments. Usage errors exit with 2.
 */
#include "host/CommandLine.h"
#include "host/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  // With no command at all, the usage goes to stderr as an error, unlike help that was asked for,
  // which goes to stdout.
  if (argc < 2)
  {
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  // "-h" or "--help" anywhere answers with the usage, "--version" with the version, whatever else
  // the line holds.
  const std::vector<std::string> all(argv + 1, argv + argc);
  for (const std::string& arg : all)
    if (IsHelpOption(arg))
    {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
  for (const std::string& arg : all)
    if (IsVersionOption(arg))
    {
      std::printf("talvo %s\n", VersionText().c_str());
      return 0;
    }
  const std::string command = argv[1];
  // A lone '-' is not taken as an option, and for '--foo=bar' only '--foo' is echoed.
  if (command.size() > 1 && command[0] == '-')
  {
    std::fprintf(stderr, "talvo: unknown option %s (talvo --help shows the usage)\n",
                 command.substr(0, command.find('=')).c_str());
    return 2;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "process")
    return RunProcess(args);
  if (command == "params")
    return RunParams(args);
  if (command == "demo")
    return RunDemo(args);
  if (command == "editor")
    return RunEditor(args);
  if (command == "help")
  {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "talvo: unknown command '%s'\n%s", command.c_str(), Usage().c_str());
  return 2;
}
