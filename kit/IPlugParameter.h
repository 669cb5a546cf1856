#pragma once

#include "kit/WDLString.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{
// One parameter: name, type, range, step, default, label, group, flags, shape and display texts,
// with its current value. Initialise on the main thread before anything else sees the parameter
// (Init* and SetDisplayText allocate); afterwards every reader below may run on any thread, and the
// value is a single atomic double.
class IParam
{
public:
  enum EParamType
  {
    kTypeNone = 0,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble,
  };

  enum EParamUnit
  {
    kUnitPercentage = 0,
    kUnitSeconds,
    kUnitMilliseconds,
    kUnitSamples,
    kUnitDB,
    kUnitLinearGain,
    kUnitPan,
    kUnitPhase,
    kUnitDegrees,
    kUnitMeters,
    kUnitRate,
    kUnitRatio,
    kUnitFrequency,
    kUnitOctaves,
    kUnitCents,
    kUnitAbsCents,
    kUnitSemitones,
    kUnitMIDINote,
    kUnitMIDICC,
    kUnitCustom,
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1, // the host is asked not to automate it (it may still send changes)
    kFlagStepped = 0x2,        // values are rounded to multiples of the step
  };

  using DisplayFunc = std::function<void(double value, WDL_String& display)>;

  // [any-thread] Maps a normalised position 0..1 to a real value and back. Shapes are immutable
  // after creation.
  struct Shape
  {
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual double NormalizedToValue(double x, const IParam& param) const = 0;
    virtual double ValueToNormalized(double v, const IParam& param) const = 0;
  };

  // [any-thread] min + (max - min) * x, and back.
  struct ShapeLinear : Shape
  {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    double NormalizedToValue(double x, const IParam& param) const override;
    double ValueToNormalized(double v, const IParam& param) const override;
  };

  // [any-thread] min + (max - min) * x^shape, and back ((v - min) / (max - min))^(1/shape). With a large
  // shape the lower part of a control's travel covers a small part of the range.
  struct ShapePowCurve : Shape
  {
    explicit ShapePowCurve(double shape) : mShape(shape) {}
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
    double NormalizedToValue(double x, const IParam& param) const override;
    double ValueToNormalized(double v, const IParam& param) const override;

    double mShape;
  };

  // [host-thread: open] With the instance.
  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // [main-thread] Before use. Range 0..nEnums-1, step 1, always stepped, linear, value = default.
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", int flags = 0,
                const char* group = "");
  // [main-thread] Before use. Not stepped unless flags say so; the display shows as many decimals
  // as the step needs.
  void InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);

  // [main-thread] Before use. Shows text instead of the number for exactly this value; a second
  // text for the same value replaces the first.
  void SetDisplayText(double value, const char* text);

  // [any-thread] Keeps the current value as the previous one, rounds stepped parameters to the step
  // (halves away from zero), clamps to min..max (a value that is not a number ends at min) and
  // stores atomically. Notifies nobody.
  void Set(double value);
  // [any-thread] The shape mapping only (no stepping or clamping), then Set.
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  // [any-thread] Set(default).
  void SetToDefault() { Set(mDefault); }

  // [any-thread] What Set would store for value, without storing it.
  double Constrain(double value) const;

  // [any-thread] Shape mapping only: callers step and clamp themselves.
  double ToNormalized(double value) const;
  double FromNormalized(double normalized) const;
  // [any-thread] The normalised form of a real value, as the kit passes values to the host and the
  // controls: Constrain (stepped, halves away from zero; clamped), ToNormalized, clamped to 0..1.
  double ToNormalizedForm(double value) const;

  // [any-thread]
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  double GetPrevious() const { return mPrevious.load(std::memory_order_relaxed); }
  int Int() const { return static_cast<int>(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  double GetNormalized() const { return ToNormalized(Value()); }

  // [any-thread] The text of the current value: its display text when it has one and
  // withDisplayText is set, else the display function's text, else the number at the display
  // precision. The second form shows a given value, real or normalised.
  void GetDisplay(WDL_String& display, bool withDisplayText = true) const;
  void GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText = true) const;

  // [any-thread] The display text of exactly this value, or "" when it has none.
  const char* GetDisplayText(double value) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // [any-thread] Text of entry idx (in the order the texts were added) and its value; "" and the
  // value untouched for an index outside the list.
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;

  // [any-thread]
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  void GetRange(double& lo, double& hi) const
  {
    lo = mMin;
    hi = mMax;
  }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  // Decimals the number display shows, from the step.
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  const Shape& GetShape() const { return *mShape; }

private:
  struct DisplayText
  {
    double mValue;
    std::string mText;
  };

  void Init(EParamType type, const char* name, double defaultValue, double minVal, double maxVal, double step,
            const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
            DisplayFunc displayFunc);

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  int mFlags = kFlagsNone;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunc;
  std::vector<DisplayText> mDisplayTexts;
  std::atomic<double> mValue{0.0};
  std::atomic<double> mPrevious{0.0};
};
} // namespace iplug
