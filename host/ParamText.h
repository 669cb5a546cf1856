#pragma once

#include "kit/IPlugEditorDelegate.h"
#include "kit/IPlugParameter.h"

#include <string>

// Finds and parses parameter values the way a user types them on the command line.

// The parameter whose name is exactly name (byte for byte), or -1.
int FindParamByName(const iplug::IEditorDelegate& plug, const std::string& name);

// A number in the parameter's units, or one of its display texts (exactly). Returns false, with
// the accepted values in error, when the text is neither or the number is outside the range.
bool ParseParamValue(const iplug::IParam& param, const std::string& text, double& value, std::string& error);

// One line describing a parameter: index, name, type, range and step, default, unit, display
// texts and whether the host may automate it.
std::string DescribeParam(int idx, const iplug::IParam& param);
