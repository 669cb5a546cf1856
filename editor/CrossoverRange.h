#pragma once

#include "kit/IControl.h"
#include "kit/IPlugEditorDelegate.h"

#include <utility>

// The limit the crossover knobs and value boxes apply to every value they take, so that the four
// crossover frequencies stay ascending and at least a gap apart before a value reaches the plug-in:
// the real value of normalized (through the own parameter's shape; a stepped parameter brought to
// its step; clamped to its range) is held between lo = the lower neighbour's current value + gap
// (the own minimum for lowerIdx -1) and hi = the upper neighbour's current value - gap (the own
// maximum for upperIdx -1); when lo > hi, lo wins, as in the plug-in's own ordering rule
// (HoldBetweenNeighbours). The limits come from the neighbours' parameter values, not from their
// controls. Returns the limited value normalised and clamped to 0..1, or normalized itself when
// ownIdx names no parameter.
//
// With lo <= hi the normalised result is chosen so that the parameter's shape maps it back inside
// lo..hi: a value at a limit that the shape's round trip would put a hair outside (10 + 21990 x^4
// and its inverse are not exact) would otherwise be corrected and written back by the plug-in's
// own ordering rule, which uses the same limits. With lo > hi it is lo's normalised form, the one
// that rule writes back for lo, so the parameter already holds what the rule would write.
//
// Any thread: the neighbours are read with the parameters' atomic reads.
double LimitToNeighbours(const iplug::IEditorDelegate& delegate, double normalized, int ownIdx, int lowerIdx,
                         int upperIdx, double minGap);

// Limits value slot 0 of control by LimitToNeighbours, with the control's delegate; does not mark
// the control dirty. Nothing while the control has no delegate.
// Main thread only (touches a control).
void ClampControlToNeighbours(iplug::IControl& control, int ownIdx, int lowerIdx, int upperIdx,
                              double minGap);

// A crossover frequency's control: Control (the bitmap knob or the value box) whose every value,
// whatever its source (drag, wheel, Ctrl-click, prompt, values the plug-in pushes, enabling, mouse
// over and out), is limited to its neighbours when it is marked dirty, before the kit sends it on.
// IBKnobMultiControlRangeQM and IVParameterControlRangeQM are this over the knob and the box.
template <class Control> class CrossoverRangeControl : public Control
{
public:
  // The range members, then Control's own constructor arguments.
  template <class... ControlArgs>
  CrossoverRangeControl(int rangeParamIdx, int lowerParamIdx, int upperParamIdx, double minGap,
                        ControlArgs&&... controlArgs)
      : Control(std::forward<ControlArgs>(controlArgs)...), mRangeParamIdx(rangeParamIdx),
        mLowerParamIdx(lowerParamIdx), mUpperParamIdx(upperParamIdx), mMinGap(minGap)
  {
  }

  void SetDirty(bool triggerAction = true, int valIdx = iplug::kNoValIdx) override
  {
    ClampToNeighbours();
    Control::SetDirty(triggerAction, valIdx);
  }
  // Limits slot 0; does not mark the control dirty.
  void ClampToNeighbours()
  {
    ClampControlToNeighbours(*this, mRangeParamIdx, mLowerParamIdx, mUpperParamIdx, mMinGap);
  }

  int mRangeParamIdx;
  int mLowerParamIdx;
  int mUpperParamIdx;
  double mMinGap;
};
