#pragma once

#include <string>
#include <utility>
#include <vector>

// A host parameter as the plug-in describes it through its parameter-info and value-string
// properties.
struct IHostParam
{
  unsigned id = 0;
  std::string name;
  std::string unitName;
  bool isEnum = false;
  bool automatable = true;
  double minValue = 0.0;
  double maxValue = 1.0;
  double defaultValue = 0.0;
  double step = 1.0;
  int displayPrecision = 0;
  std::vector<std::pair<double, std::string>> texts; // display texts, in the plug-in's order
};

// Finds and parses parameter values the way a user types them on the command line.

// The index of the parameter whose name is exactly name (byte for byte), or -1.
int FindParamByName(const std::vector<IHostParam>& params, const std::string& name);

// The index of the parameter whose name text misses only by case or a trailing period ("lf solo",
// "XOver1 Freq"), for a "did you mean"; -1 when there is none.
int FindParamNearName(const std::vector<IHostParam>& params, const std::string& name);

// A decimal number in the parameter's units (for an enumerated parameter a whole number, the index
// of a text), or one of its display texts (exactly). Returns false, with the accepted values in
// error, when the text is neither or the number is outside the range; a text that misses a display
// text only by case, a trailing period or blanks around it is named in the error.
bool ParseParamValue(const IHostParam& param, const std::string& text, double& value, std::string& error);

// One line describing a parameter: index, name, type, range and step, default, unit, display
// texts and whether the host may automate it.
std::string DescribeParam(int idx, const IHostParam& param);
