#pragma once

// The kernels' design of a gliding frame: the sine and cosine of each crossover's w0 and the Q of
// each section pair, as the bank's own design computes them. A frequency that stays between frames
// (three of four, in most glides) keeps its sine and cosine, and a slope its Qs: the C library's
// sincos is the costliest step of a gliding frame. [audio-thread] Engine lock held.

#include "engine/BankKernel.h"
#include "engine/BiquadPassDesign.h"
#include "engine/Engine.h"

#include <cstdint>

class IGlideDesigns
{
public:
  explicit IGlideDesigns(double sampleRate) noexcept : mRate(sampleRate) {}

  // The design for crossover frequencies freq (limited to the design range as the bank limits them)
  // at a slope whose filters run nSections each.
  void Design(IKernelDesign& d, const double* freq, uint32_t slope, int nSections) noexcept;

private:
  talvo_biquad::ISinCos SinCos(int k, double f) noexcept;

  double mRate;
  uint32_t mQSlope = 0;
  bool mHaveQ = false;
  double mPairQ[kKernelMaxPairs] = {};
  uint64_t mW0Bits[kNumXOvers] = {};
  talvo_biquad::ISinCos mSinCos[kNumXOvers] = {};
  bool mHaveW0[kNumXOvers] = {};
};
