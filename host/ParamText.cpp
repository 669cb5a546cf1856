#include "host/ParamText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int FindParamByName(const std::vector<IHostParam>& params, const std::string& name)
{
  for (size_t i = 0; i < params.size(); ++i)
    if (name == params[i].name)
      return static_cast<int>(i);
  return -1;
}

namespace
{
// A name or text as a near miss is compared: ASCII letters in lower case, without a trailing period.
std::string Loose(const std::string& text)
{
  std::string loose = text;
  for (char& c : loose)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (!loose.empty() && loose.back() == '.')
    loose.pop_back();
  return loose;
}
} // namespace

int FindParamNearName(const std::vector<IHostParam>& params, const std::string& name)
{
  const std::string loose = Loose(name);
  for (size_t i = 0; i < params.size(); ++i)
    if (loose == Loose(params[i].name))
      return static_cast<int>(i);
  return -1;
}

static std::string Number(double v, int precision)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", precision, v);
  return text;
}

static std::string AcceptedValues(const IHostParam& param)
{
  const int precision = param.displayPrecision;
  std::string accepted = Number(param.minValue, precision) + " to " + Number(param.maxValue, precision);
  if (!param.texts.empty())
  {
    accepted += " or one of";
    for (size_t i = 0; i < param.texts.size(); ++i)
      accepted += std::string(i ? ", \"" : " \"") + param.texts[i].second + "\"";
  }
  return accepted;
}

bool ParseParamValue(const IHostParam& param, const std::string& text, double& value, std::string& error)
{
  for (const auto& [textValue, display] : param.texts)
  {
    if (text == display)
    {
      value = textValue;
      return true;
    }
  }

  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
  {
    std::string nearMiss;
    for (const auto& entry : param.texts)
      if (nearMiss.empty() && Loose(text) == Loose(entry.second))
        nearMiss = "; did you mean \"" + entry.second + "\"?";
    error = "\"" + text + "\" is not a value of \"" + param.name + "\"" + nearMiss +
            " (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  if (v < param.minValue || v > param.maxValue)
  {
    error =
        text + " is outside the range of \"" + param.name + "\" (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  value = v;
  return true;
}

std::string DescribeParam(int idx, const IHostParam& param)
{
  const int precision = param.displayPrecision;
  std::string line = std::to_string(idx) + "\t\"" + param.name + "\"\t" + (param.isEnum ? "enum" : "double");
  line += "\t" + Number(param.minValue, precision) + " to " + Number(param.maxValue, precision) + " step " +
          Number(param.step, precision);
  line += "\tdefault " + Number(param.defaultValue, precision);
  line += "\tunit \"" + param.unitName + "\"";
  if (!param.texts.empty())
  {
    line += "\ttexts";
    for (size_t i = 0; i < param.texts.size(); ++i)
      line += std::string(i ? ", \"" : " \"") + param.texts[i].second + "\"";
  }
  line += param.automatable ? "\tautomatable" : "\tnot automatable";
  return line;
}
