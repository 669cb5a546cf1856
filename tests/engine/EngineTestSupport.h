#pragma once

// Support for the engine's tests: the instruction sets to run, bit-for-bit comparison of whole
// engine states, and an engine with its channel buffers.

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace talvo_test
{

inline uint64_t BitsOf(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// The block path's instruction sets this machine runs; the ones it lacks are printed once, so a
// run on a machine without them says what it did not test.
inline std::vector<EEngineIsa> VectorIsas()
{
  std::vector<EEngineIsa> isas;
  for (EEngineIsa isa : {kEngineAvx2, kEngineAvx512})
  {
    if (EngineIsaAvailable(isa))
      isas.push_back(isa);
    else
      std::printf("[ note     ] this machine does not run %s: its block path is not tested here\n",
                  EngineIsaName(isa));
  }
  return isas;
}

// The first difference between two values, in words; empty when they are the same bits.
struct IStateDiff
{
  std::ostringstream where;
  bool differs = false;

  void Double(const std::string& name, double a, double b)
  {
    if (!differs && BitsOf(a) != BitsOf(b))
    {
      differs = true;
      where << name << ": " << a << " vs " << b;
    }
  }
  template <typename T> void Value(const std::string& name, T a, T b)
  {
    if (!differs && a != b)
    {
      differs = true;
      where << name << ": " << a << " vs " << b;
    }
  }
};

inline void CompareBanks(IStateDiff& d, const std::string& name, const ICrossoverBank& a,
                         const ICrossoverBank& b)
{
  auto filter = [&](const std::string& f, const ILinkwitzRileyFilter& x, const ILinkwitzRileyFilter& y)
  {
    for (int k = 0; k < kLRMaxSections; ++k)
    {
      const IBiquad& p = x.mSections[k];
      const IBiquad& q = y.mSections[k];
      const std::string s = name + " " + f + " section " + std::to_string(k);
      d.Double(s + " x1", p.mX1, q.mX1);
      d.Double(s + " x2", p.mX2, q.mX2);
      d.Double(s + " y1", p.mY1, q.mY1);
      d.Double(s + " y2", p.mY2, q.mY2);
      for (int c = 0; c < kNumBiquadCoeffs; ++c)
        d.Double(s + " coefficient " + std::to_string(c), p.mCoeffs[c], q.mCoeffs[c]);
      d.Value(s + " type", p.mType, q.mType);
    }
  };
  for (int i = 0; i < 4; ++i)
  {
    filter("S" + std::to_string(i) + " LP", a.mSplit[i].mLowPass, b.mSplit[i].mLowPass);
    filter("S" + std::to_string(i) + " HP", a.mSplit[i].mHighPass, b.mSplit[i].mHighPass);
  }
  for (int i = 0; i < 5; ++i)
  {
    filter("A" + std::to_string(i) + " LP", a.mAllPass[i].mLowPass, b.mAllPass[i].mLowPass);
    filter("A" + std::to_string(i) + " HP", a.mAllPass[i].mHighPass, b.mAllPass[i].mHighPass);
  }
  d.Value(name + " slope", a.mSlope, b.mSlope);
  for (int band = 0; band < kNumBands; ++band)
    d.Double(name + " band output " + std::to_string(band), a.mBandOut[band], b.mBandOut[band]);
}

// Every state value of two engines, bit for bit: banks (as the engines computed them, brought up
// to date with the block path's lanes), smoothers, glides, ramp.
inline std::string EngineStateDifference(IEngine& a, IEngine& b)
{
  IStateDiff d;
  CompareBanks(d, "bank L", a.BankL(), b.BankL());
  CompareBanks(d, "bank R", a.BankR(), b.BankR());
  auto onePole = [&d](const std::string& n, const IOnePoleSmoother& x, const IOnePoleSmoother& y)
  {
    d.Double(n + " state", x.mState, y.mState);
    d.Double(n + " coefficient", x.mCoef, y.mCoef);
  };
  for (int band = 0; band < kNumBands; ++band)
    onePole("band gain " + std::to_string(band), a.mBandGainSmoother[band], b.mBandGainSmoother[band]);
  onePole("all bands open", a.mAllBandsOpenSmoother, b.mAllBandsOpenSmoother);
  onePole("bypass", a.mBypassSmoother, b.mBypassSmoother);
  onePole("side-chain monitor", a.mSideChainMonitorSmoother, b.mSideChainMonitorSmoother);
  for (int k = 0; k < kNumXOvers; ++k)
  {
    const ISnapSmoother& x = a.mXOverSmoother[k];
    const ISnapSmoother& y = b.mXOverSmoother[k];
    const std::string n = "crossover " + std::to_string(k);
    d.Double(n + " value", x.mValue, y.mValue);
    d.Double(n + " threshold", x.mThreshold, y.mThreshold);
    d.Double(n + " coefficient", x.mCoef, y.mCoef);
    d.Value(n + " changed", x.mChanged, y.mChanged);
    d.Value(n + " state", x.mState, y.mState);
  }
  const ILinearRamp& r = a.mDimRamp;
  const ILinearRamp& s = b.mDimRamp;
  d.Double("dim time", r.mTimeMs, s.mTimeMs);
  d.Double("dim step", r.mStep, s.mStep);
  d.Value("dim length", r.mLength, s.mLength);
  d.Value("dim counter", r.mCounter, s.mCounter);
  d.Double("dim value", r.mValue, s.mValue);
  d.Double("dim start", r.mStart, s.mStart);
  d.Double("dim end", r.mEnd, s.mEnd);
  return d.where.str();
}

// An engine set up at a rate, with channel lists of kMaxEngineOutputs + 2 outputs and 4 inputs
// (every layout reads at most inputs 0..3 and writes at most outputs 0..9).
struct IEngineRig
{
  std::unique_ptr<IEngine> engine = std::make_unique<IEngine>();
  std::vector<std::vector<double>> in, out;
  std::vector<double*> inPtr, outPtr;

  explicit IEngineRig(EEngineIsa isa, double sampleRate = 48000.0)
  {
    engine->mSampleRateCache = sampleRate;
    engine->SetUpEngine();
    EXPECT_TRUE(engine->SelectEngineIsa(isa));
  }

  void Frames(int n)
  {
    in.assign(4, std::vector<double>(static_cast<size_t>(n)));
    out.assign(kMaxEngineOutputs + 2, std::vector<double>(static_cast<size_t>(n)));
    inPtr.clear();
    outPtr.clear();
    for (auto& c : in)
      inPtr.push_back(c.data());
    for (auto& c : out)
      outPtr.push_back(c.data());
  }

  void Run(int nFrames, const IEngineBlockInfo& info)
  {
    engine->ProcessEngineBlock(inPtr.data(), outPtr.data(), nFrames, info);
  }
};

} // namespace talvo_test
