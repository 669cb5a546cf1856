#pragma once

// The engine's constants and unit conversions, each written once: π for angles, and levels in dB
// turned into gains.

#include <cmath>

constexpr double kPi = 3.14159265358979323846;

// ln(10)/20 as the nearest double: exp(dB * k) is 10^(dB/20).
constexpr double kDecibelToLog = 0.11512925464970228;

// The level at and below which a gain is silence.
constexpr double kSilenceDecibels = -144.0;

// [any-thread] The gain of a level in dB: 10^(dB/20), evaluated as exp(dB * kDecibelToLog);
// kSilenceDecibels and below give 0, and so does a value that is not a number (it fails the
// comparison), so a stray value silences rather than poisons what it multiplies.
inline double DecibelsToGain(double decibels) noexcept
{
  return decibels > kSilenceDecibels ? std::exp(decibels * kDecibelToLog) : 0.0;
}
