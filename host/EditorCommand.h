#pragma once

#include "host/CommandLine.h"

#include <string>
#include <vector>

// The options of `talvo editor`.
struct IEditorOptions : IInstanceOptions
{
  double scale = 0.0; // --scale; 0 when not given
  std::string png;    // --png OUT: headless, a picture instead of a window
  bool hasScript = false;
  std::string script;     // --do SCRIPT
  std::string scriptFile; // --do-file F
};

// The editor's scale limits, as --scale takes them.
constexpr double kMinEditorScale = 0.5;
constexpr double kMaxEditorScale = 3.0;

// Parses the arguments after "editor". On failure returns false and says what is wrong.
bool ParseEditorOptions(const std::vector<std::string>& args, IEditorOptions& options, std::string& error);
