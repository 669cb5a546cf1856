#include "engine/CrossoverBank.h"

#include "engine/BiquadPassDesign.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace
{
// The bank's nine pairs in its order, S0..S3 then A0..A4, and the crossover (f1..f4, as 0..3) each
// one is designed at.
constexpr int kNumPairs = 9;
constexpr int kPairFreq[kNumPairs] = {0, 1, 2, 3, 1, 2, 0, 3, 3};

template <typename Bank> auto Pairs(Bank& bank)
{
  return std::array<decltype(&bank.mSplit[0]), kNumPairs>{
      &bank.mSplit[0],   &bank.mSplit[1],   &bank.mSplit[2],   &bank.mSplit[3],  &bank.mAllPass[0],
      &bank.mAllPass[1], &bank.mAllPass[2], &bank.mAllPass[3], &bank.mAllPass[4]};
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// ICrossoverPair

ICrossoverPair::ICrossoverPair()
{
  Reset();
}

void ICrossoverPair::Reset()
{
  for (IBiquad& s : mHighPass.mSections)
    s.Reset();
  for (IBiquad& s : mLowPass.mSections)
    s.Reset();
}

// ---------------------------------------------------------------------------------------------------
// ICrossoverBank

ICrossoverBank::ICrossoverBank()
{
  Reset();
}

void ICrossoverBank::Reset()
{
  for (ICrossoverPair* pair : Pairs(*this))
    pair->Reset();
}

// NaN stays NaN, as it did before the limit.
void ICrossoverBank::SetCrossoverFrequenciesNaive(uint32_t slopeIndex, double f1, double f2, double f3,
                                                  double f4, double sampleRate)
{
  f1 = LimitToDesignRange(f1, sampleRate);
  f2 = LimitToDesignRange(f2, sampleRate);
  f3 = LimitToDesignRange(f3, sampleRate);
  f4 = LimitToDesignRange(f4, sampleRate);
  const double freq[4] = {f1, f2, f3, f4};
  const auto pairs = Pairs(*this);
  for (int p = 0; p < kNumPairs; ++p)
  {
    pairs[p]->mLowPass.Design(kBiquadLowPass, slopeIndex, freq[kPairFreq[p]], sampleRate);
    pairs[p]->mHighPass.Design(kBiquadHighPass, slopeIndex, freq[kPairFreq[p]], sampleRate);
  }
}

// ---------------------------------------------------------------------------------------------------
// The design shortcut
//
// The 18 filters of a bank are low-passes and high-passes at four frequencies, and within one slope
// index their 16 sections use at most eight distinct Qs (s + 1 Butterworth Qs and 1/√2 for the idle
// pairs; a single Q above slope index 7). So instead of 288 section designs, each with a sine, a
// cosine and six divisions, the bank computes w0, sin and cos once per distinct frequency, the
// low-pass and high-pass coefficients once per distinct (frequency, Q) with the shared α and
// denominator, and copies them into the sections. Every value is computed by the same inline
// routines IBiquad::Design uses (engine/BiquadPassDesign.h), in the same order, so the result is
// bit-identical to ILinkwitzRileyFilter::Design on each filter (a test checks this).

namespace
{

constexpr int kMaxQs = 8; // eight section pairs, so never more distinct Qs

struct ISlopeQs
{
  int numQs;
  double q[kMaxQs]; // the distinct Qs (bitwise distinct)
  int pairQ[8];     // section pair -> index into q
};

uint64_t DoubleBits(double v)
{
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

void BuildSlopeQs(ISlopeQs* table)
{
  for (uint32_t slope = 0; slope <= static_cast<uint32_t>(kLRMaxSlopeIndex) + 1; ++slope)
  {
    ISlopeQs& t = table[slope];
    t.numQs = 0;
    for (uint32_t p = 0; p < 8; ++p)
    {
      // The choice of ILinkwitzRileyFilter::Design.
      const double q = slope > static_cast<uint32_t>(kLRMaxSlopeIndex) ? kLRIdleQ : kButterworthQ[p][slope];
      int j = 0;
      while (j < t.numQs && DoubleBits(t.q[j]) != DoubleBits(q))
        ++j;
      if (j == t.numQs)
        t.q[t.numQs++] = q;
      t.pairQ[p] = j;
    }
  }
}

// The Qs of a slope index; every index above 7 shares the last entry.
const ISlopeQs& SlopeQs(uint32_t slopeIndex)
{
  static ISlopeQs table[kLRMaxSlopeIndex + 2];
  static const bool built = (BuildSlopeQs(table), true);
  (void)built;
  return table[slopeIndex > static_cast<uint32_t>(kLRMaxSlopeIndex) ? kLRMaxSlopeIndex + 1 : slopeIndex];
}

struct ICoeffs
{
  double c[kNumBiquadCoeffs];
};

// Sections 2p and 2p + 1 take the coefficients of pair p's Q. The type is written only where it
// differs (after the first design it never does): the copy is bound by stores, and a load and a
// compare are cheaper.
void CopyInto(ILinkwitzRileyFilter& filter, uint32_t type, const ICoeffs* byQ, const int* pairQ)
{
  for (int p = 0; p < kLRMaxSections / 2; ++p)
  {
    const ICoeffs& c = byQ[pairQ[p]];
    for (int k = 0; k < 2; ++k)
    {
      IBiquad& s = filter.mSections[2 * p + k];
      if (s.mType != type)
        s.mType = type;
      std::memcpy(s.mCoeffs, c.c, sizeof s.mCoeffs);
    }
  }
}

} // namespace

void ICrossoverBank::SetCrossoverFrequencies(uint32_t slopeIndex, double f1, double f2, double f3, double f4,
                                             double sampleRate)
{
  using namespace talvo_biquad;
  const ISlopeQs& qs = SlopeQs(slopeIndex);

  // Distinct frequencies (bitwise: 0 and −0 differ in their sine).
  const double freq[4] = {LimitToDesignRange(f1, sampleRate), LimitToDesignRange(f2, sampleRate),
                          LimitToDesignRange(f3, sampleRate), LimitToDesignRange(f4, sampleRate)};
  double distinct[4];
  int which[4];
  int numFreqs = 0;
  for (int i = 0; i < 4; ++i)
  {
    int j = 0;
    while (j < numFreqs && DoubleBits(distinct[j]) != DoubleBits(freq[i]))
      ++j;
    if (j == numFreqs)
      distinct[numFreqs++] = freq[i];
    which[i] = j;
  }

  ICoeffs lp[4][kMaxQs], hp[4][kMaxQs];
  for (int j = 0; j < numFreqs; ++j)
  {
    const ISinCos sc = BiquadSinCos(BiquadW0(distinct[j], sampleRate));
    for (int m = 0; m < qs.numQs; ++m)
    {
      const double alpha = BiquadAlpha(sc.s, qs.q[m]);
      BiquadPassPair(sc.c, alpha, lp[j][m].c, hp[j][m].c);
    }
  }

  const auto pairs = Pairs(*this);
  for (int p = 0; p < kNumPairs; ++p)
  {
    const int j = which[kPairFreq[p]];
    CopyInto(pairs[p]->mLowPass, kBiquadLowPass, lp[j], qs.pairQ);
    CopyInto(pairs[p]->mHighPass, kBiquadHighPass, hp[j], qs.pairQ);
  }
}

namespace
{
// Every section of the bank, const or not.
template <typename Bank, typename F> void ForEachSection(Bank& bank, F f)
{
  for (auto* pair : Pairs(bank))
  {
    for (auto& s : pair->mLowPass.mSections)
      f(s);
    for (auto& s : pair->mHighPass.mSections)
      f(s);
  }
}
} // namespace

bool ICrossoverBank::HasFiniteState() const
{
  // x · 0 is ±0 for every finite x and NaN for ±Inf and NaN, so the sum is 0 exactly when all
  // state values are finite; no branch per value.
  double probe = 0.0;
  ForEachSection(*this, [&probe](const IBiquad& s)
                 { probe += s.mX1 * 0.0 + s.mX2 * 0.0 + s.mY1 * 0.0 + s.mY2 * 0.0; });
  return probe == 0.0;
}

void ICrossoverBank::ClearState()
{
  ForEachSection(*this,
                 [](IBiquad& s)
                 {
                   s.mX1 = 0.0;
                   s.mX2 = 0.0;
                   s.mY1 = 0.0;
                   s.mY2 = 0.0;
                 });
}

void ICrossoverBank::ProcessSample(uint32_t slopeIndex, int32_t numBands, double input)
{
  mSlope = slopeIndex;
  for (double& b : mBandOut)
    b = 0.0;
  if (numBands < 2 || numBands > 5)
    return;

  const int32_t s = static_cast<int32_t>(slopeIndex);
  const double x = input;
  switch (numBands)
  {
  case 2:
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, x);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, x);
    break;
  case 3:
  {
    mBandOut[kBandLF] = mAllPass[0].AllPass(s, mSplit[0].mLowPass.Process(s, x));
    const double h = mSplit[0].mHighPass.Process(s, x);
    mBandOut[kBandLMF] = mSplit[1].mLowPass.Process(s, h);
    mBandOut[kBandMF] = mSplit[1].mHighPass.Process(s, h);
    break;
  }
  case 4:
  {
    const double t = mAllPass[1].AllPass(s, mSplit[1].mLowPass.Process(s, x));
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, t);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, t);
    const double u = mAllPass[2].AllPass(s, mSplit[1].mHighPass.Process(s, x));
    mBandOut[kBandMF] = mSplit[2].mLowPass.Process(s, u);
    mBandOut[kBandHMF] = mSplit[2].mHighPass.Process(s, u);
    break;
  }
  default: // 5
  {
    const double t = mAllPass[3].AllPass(s, mAllPass[1].AllPass(s, mSplit[1].mLowPass.Process(s, x)));
    mBandOut[kBandLF] = mSplit[0].mLowPass.Process(s, t);
    mBandOut[kBandLMF] = mSplit[0].mHighPass.Process(s, t);
    const double u = mAllPass[2].AllPass(s, mSplit[1].mHighPass.Process(s, x));
    mBandOut[kBandMF] = mAllPass[4].AllPass(s, mSplit[2].mLowPass.Process(s, u));
    const double w = mSplit[2].mHighPass.Process(s, u);
    mBandOut[kBandHMF] = mSplit[3].mLowPass.Process(s, w);
    mBandOut[kBandHF] = mSplit[3].mHighPass.Process(s, w);
    break;
  }
  }
}

namespace
{
void CopyFilterDesign(ILinkwitzRileyFilter& to, const ILinkwitzRileyFilter& from)
{
  for (int k = 0; k < kLRMaxSections; ++k)
  {
    IBiquad& s = to.mSections[k];
    const IBiquad& f = from.mSections[k];
    s.mType = f.mType;
    std::memcpy(s.mCoeffs, f.mCoeffs, sizeof s.mCoeffs);
  }
}

void CopyPairDesign(ICrossoverPair& to, const ICrossoverPair& from)
{
  CopyFilterDesign(to.mHighPass, from.mHighPass);
  CopyFilterDesign(to.mLowPass, from.mLowPass);
}
} // namespace

void ICrossoverBank::CopyDesign(const ICrossoverBank& source)
{
  const auto to = Pairs(*this);
  const auto from = Pairs(source);
  for (int p = 0; p < kNumPairs; ++p)
    CopyPairDesign(*to[p], *from[p]);
}
