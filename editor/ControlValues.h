#pragma once

#include "kit/IBitmap.h"
#include "kit/IGraphicsStructs.h"
#include "kit/IPlugParameter.h"
#include "kit/WDLString.h"

// Value rules that several of the editor's controls share. Pure arithmetic on a parameter's fixed
// range and current value: any thread.

// x clamped to 0..1; NaN (what a shape gives over a range of zero width) lands on 0.
double Clamp01(double x);

// The rectangle of one frame of bitmap with its top-left corner at (x, y).
iplug::IRECT BitmapFrameAt(float x, float y, const iplug::IBitmap& bitmap);

// One mouse-wheel step in parameter units, from the parameter's current value, in direction
// (+1 or -1): with Ctrl to the nearest multiple of 3 and 3 on, else with Shift to the nearest tenth
// and 0.1 on, else to the nearest whole number and 1 on; a stepped parameter then to the nearest
// multiple of its step; clamped to the range. Returns it normalised through the shape and clamped
// to 0..1. Nearest always rounds halves away from zero.
double StepInParamUnits(const iplug::IParam& param, const iplug::IMouseMod& mod, int direction);

// The value a drag sets for the normalised value it keeps (dragValue): for a stepped parameter
// (of a range wider than zero) the real value cut toward zero to a multiple of the step (by
// fmod), normalised again; otherwise, and without a parameter, dragValue itself.
double DragValueOnStep(const iplug::IParam* param, double dragValue);

// The parameter's display text of its current value, followed by " " and its unit label when
// withLabel and the label is not empty.
WDL_String DisplayTextWithLabel(const iplug::IParam& param, bool withLabel);
