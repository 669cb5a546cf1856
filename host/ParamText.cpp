/*
 * Turns what a user types into parameter indices and values, and describes parameters back as
 * text. Name lookup is exact first, and FindParamNearName compares names through Loose to offer a
 * suggestion. ParseParamValue tries the display texts before a decimal, then checks the enum
 * whole-number rule and the range. Each failure builds its message from AcceptedValues, which
 * formats numbers through Number at the parameter's display precision, as DescribeParam does.
 */
#include "host/ParamText.h"

#include "host/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Linear scan in index order, so with duplicate names the lowest index wins.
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
  // Only one trailing period is dropped: "Freq.." loosens to "freq.". Bytes outside A to Z,
  // including non-ASCII ones, are left as they are.
  if (!loose.empty() && loose.back() == '.')
    loose.pop_back();
  return loose;
}
} // namespace

// Each parameter name is loosened again on every comparison, and the first match in index order is
// returned. For example, "xover1 freq." and "XOver1 Freq" both loosen to "xover1 freq".
int FindParamNearName(const std::vector<IHostParam>& params, const std::string& name)
{
  const std::string loose = Loose(name);
  for (size_t i = 0; i < params.size(); ++i)
    if (loose == Loose(params[i].name))
      return static_cast<int>(i);
  return -1;
}

// Fixed-point output with precision decimals, so 2.0 at precision 2 prints as "2.00". The 64-byte
// buffer bounds the text.
static std::string Number(double v, int precision)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", precision, v);
  return text;
}

// With a range of 0 to 1 at precision 0 and the texts Off and On, this gives: 0 to 1 or one of
// "Off", "On".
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
  // Display texts are matched first and exactly, so a text that also reads as a number takes the
  // text's value. A matched text's value is not range-checked.
  for (const auto& [textValue, display] : param.texts)
  {
    if (text == display)
    {
      value = textValue;
      return true;
    }
  }

  double v = 0.0;
  if (!ParseDecimal(text, v))
  {
    // A text or number with blanks around it is named without them.
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    double number = 0.0;
    bool isText = false;
    // isText is true when the trimmed input equals some display text exactly.
    for (const auto& entry : param.texts)
      isText = isText || trimmed == entry.second;
    std::string nearMiss;
    // The trimmed form is suggested only when trimming changed the input and what is left is a
    // display text or a number. Only when that gives no suggestion is a case or period near miss
    // against each text tried, first match only.
    if (trimmed != text && !trimmed.empty() && (isText || ParseDecimal(trimmed, number)))
      nearMiss = "; did you mean \"" + trimmed + "\"?";
    for (const auto& entry : param.texts)
      if (nearMiss.empty() && Loose(text) == Loose(entry.second))
        nearMiss = "; did you mean \"" + entry.second + "\"?";
    error = "\"" + text + "\" is not a value of \"" + param.name + "\"" + nearMiss +
            " (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  // An enumerated parameter's number is the index of one of its texts: 0.5 names none of them.
  if (param.isEnum && v != std::floor(v))
  {
    error = text + " is not a value of \"" + param.name +
            "\": its numbers are the whole-number indices of its texts" +
            " (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  // Both ends of the range are inclusive, and enum indices are checked against the same range.
  if (v < param.minValue || v > param.maxValue)
  {
    error =
        text + " is outside the range of \"" + param.name + "\" (accepted: " + AcceptedValues(param) + ")";
    return false;
  }
  value = v;
  return true;
}

// The fields are joined by tabs: index, quoted name, enum or double, range with step, default,
// quoted unit, the texts if any, and automatable or not.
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
