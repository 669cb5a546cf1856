#include "host/ParamText.h"

#include "kit/IPlugEditorDelegate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace iplug;

int FindParamByName(const IEditorDelegate& plug, const std::string& name)
{
  for (int i = 0; i < plug.NParams(); ++i)
    if (name == plug.GetParam(i)->GetName())
      return i;
  return -1;
}

static std::string Number(double v, int precision)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", precision, v);
  return text;
}

static std::string AcceptedValues(const IParam& param)
{
  const int precision = param.GetDisplayPrecision();
  std::string accepted = Number(param.GetMin(), precision) + " to " + Number(param.GetMax(), precision);
  if (param.NDisplayTexts() > 0)
  {
    accepted += " or one of";
    for (int i = 0; i < param.NDisplayTexts(); ++i)
      accepted += std::string(i ? ", \"" : " \"") + param.GetDisplayTextAtIdx(i) + "\"";
  }
  return accepted;
}

bool ParseParamValue(const IParam& param, const std::string& text, double& value, std::string& error)
{
  for (int i = 0; i < param.NDisplayTexts(); ++i)
  {
    double textValue = 0.0;
    const char* display = param.GetDisplayTextAtIdx(i, &textValue);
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
    error = "\"" + text + "\" is not a value of \"" + param.GetName() + "\" (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  if (v < param.GetMin() || v > param.GetMax())
  {
    error = text + " is outside the range of \"" + param.GetName() + "\" (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  value = v;
  return true;
}

std::string DescribeParam(int idx, const IParam& param)
{
  const int precision = param.GetDisplayPrecision();
  const bool isEnum = param.Type() == IParam::kTypeEnum;
  std::string line = std::to_string(idx) + "\t\"" + param.GetName() + "\"\t" + (isEnum ? "enum" : "double");
  line += "\t" + Number(param.GetMin(), precision) + " to " + Number(param.GetMax(), precision) + " step " +
          Number(param.GetStep(), precision);
  line += "\tdefault " + Number(param.GetDefault(), precision);
  line += std::string("\tunit \"") + param.GetLabel() + "\"";
  if (param.NDisplayTexts() > 0)
  {
    line += "\ttexts";
    for (int i = 0; i < param.NDisplayTexts(); ++i)
      line += std::string(i ? ", \"" : " \"") + param.GetDisplayTextAtIdx(i) + "\"";
  }
  line += param.GetCanAutomate() ? "\tautomatable" : "\tnot automatable";
  return line;
}
