/*
 * Holds one parameter's range, step, shape and display rules, and converts among real,
 * stepped-and-clamped and normalised values. Init runs the default through Constrain, so the
 * stored value starts inside the range. Set and ToNormalizedForm also pass through Constrain, and
 * the shape objects map between min..max and 0..1. GetDisplay picks an exact display text first,
 * then the display function, then a number with the decimals PrecisionForStep derived from the
 * step.
 */
#include "kit/IPlugParameter.h"

#include <cmath>
#include <cstdio>

namespace iplug
{
namespace
{
// Fewest decimals (up to 6) that show every multiple of the step: 1 -> 0, 0.5 -> 1, 0.1 -> 1,
// 0.01 -> 2. The tolerance absorbs the binary error of steps such as 0.1.
int PrecisionForStep(double step)
{
  // A zero, negative, NaN or infinite step has no decimals to find, so the number shows as an
  // integer.
  if (!(step > 0.0) || !std::isfinite(step))
    return 0;
  double scaled = step;
  // Each pass multiplies the step by ten until it is whole within the tolerance: for 0.25 the
  // tests see 0.25, 2.5 and 25, giving 2. A step still fractional after all six tests gets 6.
  for (int decimals = 0; decimals < 6; ++decimals, scaled *= 10.0)
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::fmax(1.0, scaled))
      return decimals;
  return 6;
}

double RoundToStep(double value, double step)
{
  // std::round halves away from zero: with step 0.5, the value 1.25 gives round(2.5) = 3, so 1.5.
  // A step of zero or less leaves the value unchanged.
  return step > 0.0 ? std::round(value / step) * step : value;
}
} // namespace

double IParam::ShapeLinear::NormalizedToValue(double x, const IParam& param) const
{
  return param.GetMin() + x * (param.GetMax() - param.GetMin());
}

double IParam::ShapeLinear::ValueToNormalized(double v, const IParam& param) const
{
  // Divides by the range width, so min -60, max 0 and v -30 give 0.5; a zero-width range gives no
  // finite result.
  return (v - param.GetMin()) / (param.GetMax() - param.GetMin());
}

double IParam::ShapePowCurve::NormalizedToValue(double x, const IParam& param) const
{
  return param.GetMin() + std::pow(x, mShape) * (param.GetMax() - param.GetMin());
}

double IParam::ShapePowCurve::ValueToNormalized(double v, const IParam& param) const
{
  return std::pow((v - param.GetMin()) / (param.GetMax() - param.GetMin()), 1.0 / mShape);
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::Init(EParamType type, const char* name, double defaultValue, double minVal, double maxVal,
                  double step, const char* label, int flags, const char* group, const Shape& shape,
                  EParamUnit unit, DisplayFunc displayFunc)
{
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mFlags = flags;
  mMin = minVal;
  mMax = maxVal;
  mStep = step;
  mUnit = unit;
  mShape = shape.Clone();
  mDisplayFunc = std::move(displayFunc);
  mDisplayTexts.clear();
  mDisplayPrecision = type == kTypeDouble ? PrecisionForStep(step) : 0;
  // Runs after min, max, step and flags are set, because Constrain reads them; a default outside
  // the range is clamped.
  mDefault = Constrain(defaultValue);
  mValue.store(mDefault, std::memory_order_relaxed);
  mPrevious.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags,
                      const char* group)
{
  // nEnums 4 gives the range 0..3; the stepped flag is added whatever flags the caller passes.
  Init(kTypeEnum, name, defaultValue, 0.0, nEnums - 1, 1.0, label, flags | kFlagStepped, group, ShapeLinear(),
       kUnitCustom, nullptr);
}

void IParam::InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                        DisplayFunc displayFunc)
{
  Init(kTypeDouble, name, defaultValue, minVal, maxVal, step, label, flags, group, shape, unit,
       std::move(displayFunc));
}

void IParam::SetDisplayText(double value, const char* text)
{
  for (DisplayText& entry : mDisplayTexts)
    if (entry.mValue == value)
    {
      entry.mText = text ? text : "";
      return;
    }
  mDisplayTexts.push_back({value, text ? text : ""});
}

double IParam::Constrain(double value) const
{
  // Stepping comes before clamping, so a rounded value that overshoots is still pulled back into
  // min..max.
  double v = GetStepped() ? RoundToStep(value, mStep) : value;
  // Written so that NaN fails the first test and lands on the minimum.
  if (!(v >= mMin))
    v = mMin;
  if (v > mMax)
    v = mMax;
  return v;
}

void IParam::Set(double value)
{
  // Two separate relaxed stores: a reader between them can see the new previous value beside the
  // old current one.
  mPrevious.store(mValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
  mValue.store(Constrain(value), std::memory_order_relaxed);
}

double IParam::ToNormalized(double value) const
{
  return mShape->ValueToNormalized(value, *this);
}

double IParam::FromNormalized(double normalized) const
{
  return mShape->NormalizedToValue(normalized, *this);
}

double IParam::ToNormalizedForm(double value) const
{
  // Linear 0..10 stepped by 1: 12.7 rounds to 13, clamps to 10 and maps to 1.0.
  const double normalized = ToNormalized(Constrain(value));
  // Written so that a shape that gives NaN (a range of zero width) lands on 0.
  if (!(normalized >= 0.0))
    return 0.0;
  return normalized > 1.0 ? 1.0 : normalized;
}

void IParam::GetDisplay(WDL_String& display, bool withDisplayText) const
{
  GetDisplay(Value(), false, display, withDisplayText);
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText) const
{
  double v = normalized ? FromNormalized(value) : value;
  if (GetStepped())
    v = RoundToStep(v, mStep);

  if (withDisplayText)
    for (const DisplayText& entry : mDisplayTexts)
      if (entry.mValue == v)
      {
        display.Set(entry.mText.c_str());
        return;
      }

  if (mDisplayFunc)
  {
    mDisplayFunc(v, display);
    return;
  }

  // Precision 2 shows 3.14159 as 3.14.
  display.SetFormatted(64, "%.*f", mDisplayPrecision, v);
}

const char* IParam::GetDisplayText(double value) const
{
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.mValue == value)
      return entry.mText.c_str();
  return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  if (idx < 0 || idx >= NDisplayTexts())
    return "";
  const DisplayText& entry = mDisplayTexts[static_cast<size_t>(idx)];
  if (value)
    *value = entry.mValue;
  return entry.mText.c_str();
}
} // namespace iplug
