#pragma once

#include <string>
#include <vector>

// The talvo command's subcommands. Each returns the process exit status: 0 on success, 2 on bad
// use (with a message on stderr and no output file), 1 when an operation failed.
int RunProcess(const std::vector<std::string>& args);
int RunParams(const std::vector<std::string>& args);
int RunDemo(const std::vector<std::string>& args);
int RunEditor(const std::vector<std::string>& args);

// The usage text.
std::string Usage();
