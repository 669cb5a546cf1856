#include "editor/CrossoverRange.h"

#include "core/CrossoverOrder.h"
#include "editor/ControlValues.h"

#include <algorithm>
#include <cmath>

using namespace iplug;

namespace
{
double ToStep(const IParam& param, double value)
{
  // Halves away from zero, as std::round does.
  if (param.GetStepped() && param.GetStep() > 0.0)
    return std::round(value / param.GetStep()) * param.GetStep();
  return value;
}

// Enough for the round trip of any shape that is exact to a few units in the last place.
constexpr int kMaxNudges = 64;
} // namespace

double LimitToNeighbours(const IEditorDelegate& delegate, double normalized, int ownIdx, int lowerIdx,
                         int upperIdx, double minGap)
{
  const IParam* own = delegate.GetParam(ownIdx);
  if (!own)
    return normalized;
  const double min = own->GetMin();
  const double max = own->GetMax();
  double v = std::clamp(ToStep(*own, own->FromNormalized(normalized)), min, max);

  const IParam* lower = lowerIdx == -1 ? nullptr : delegate.GetParam(lowerIdx);
  const IParam* upper = upperIdx == -1 ? nullptr : delegate.GetParam(upperIdx);
  const double lo = lower ? lower->Value() + minGap : min;
  const double hi = upper ? upper->Value() - minGap : max;
  v = HoldBetweenNeighbours(v, lo, hi);
  v = std::clamp(ToStep(*own, v), min, max);

  double result = Clamp01(own->ToNormalized(v));
  // Crossed limits give lo's normalised form as it stands: the plug-in's handler puts the value on
  // lo too and writes back that same normalised form, so the parameter already holds it.
  if (lo > hi)
    return result;
  // What the plug-in stores for result is FromNormalized(result): keep that inside lo..hi.
  for (int i = 0; i < kMaxNudges && result < 1.0 && own->FromNormalized(result) < lo; ++i)
    result = std::nextafter(result, 1.0);
  for (int i = 0; i < kMaxNudges && result > 0.0 && own->FromNormalized(result) > hi; ++i)
    result = std::nextafter(result, 0.0);
  return result;
}

void ClampControlToNeighbours(IControl& control, int ownIdx, int lowerIdx, int upperIdx, double minGap)
{
  if (const IEditorDelegate* delegate = control.GetDelegate())
    control.SetValue(LimitToNeighbours(*delegate, control.GetValue(), ownIdx, lowerIdx, upperIdx, minGap));
}
