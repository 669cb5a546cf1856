#include "host/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "process")
    return RunProcess(args);
  if (command == "params")
    return RunParams(args);
  if (command == "demo")
    return RunDemo(args);
  if (command == "editor")
    return RunEditor(args);
  if (command == "--help" || command == "-h" || command == "help")
  {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "talvo: unknown command '%s'\n%s", command.c_str(), Usage().c_str());
  return 2;
}
