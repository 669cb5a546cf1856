// ICrossoverPair and ICrossoverBank.

#include "engine/CrossoverBank.h"

#include "FrequencyResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace talvo_test;

namespace
{

// The 18 filters of a bank in design order: S0..S3, A0..A4, each low-pass then high-pass.
std::vector<ILinkwitzRileyFilter*> Filters(ICrossoverBank& b)
{
  // The pointers point into the bank and are valid only while it lives. Index 2p is pair p's
  // low-pass and 2p + 1 its high-pass, which FilterIndex and ChangedFilters rely on.
  std::vector<ILinkwitzRileyFilter*> f;
  for (ICrossoverPair& p : b.mSplit)
  {
    f.push_back(&p.mLowPass);
    f.push_back(&p.mHighPass);
  }
  for (ICrossoverPair& p : b.mAllPass)
  {
    f.push_back(&p.mLowPass);
    f.push_back(&p.mHighPass);
  }
  return f;
}

// Index into Filters() of a pair's low-pass (high-pass is + 1): S0..S3 are 0..3, A0..A4 are 4..8.
int FilterIndex(int pair)
{
  return 2 * pair;
}

// Compares only the history values, bit for bit, and not the coefficients or type, so a redesign
// that keeps the state counts as unchanged.
bool SameState(const IBiquad& a, const IBiquad& b)
{
  return Bits(a.mX1) == Bits(b.mX1) && Bits(a.mX2) == Bits(b.mX2) && Bits(a.mY1) == Bits(b.mY1) &&
         Bits(a.mY2) == Bits(b.mY2);
}

bool SameFilterState(const ILinkwitzRileyFilter& a, const ILinkwitzRileyFilter& b)
{
  // Every section up to kLRMaxSections is compared, including sections that a given slope does not
  // run.
  for (int i = 0; i < kLRMaxSections; ++i)
    if (!SameState(a.mSections[i], b.mSections[i]))
      return false;
  return true;
}

// Which of the 18 filters changed state between two banks.
std::vector<bool> ChangedFilters(ICrossoverBank& before, ICrossoverBank& after)
{
  // Both banks give their filters in the same order, so equal indices name the same filter.
  const std::vector<ILinkwitzRileyFilter*> a = Filters(before), b = Filters(after);
  std::vector<bool> changed(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    changed[i] = !SameFilterState(*a[i], *b[i]);
  return changed;
}

void Noise(ICrossoverBank& bank, uint32_t slope, int numBands, int samples, uint64_t seed)
{
  // A fixed seed makes each call's noise, and so the resulting state, reproducible.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  // Each sample goes through ProcessSample, which also stores the slope in mSlope.
  for (int n = 0; n < samples; ++n)
    bank.ProcessSample(slope, numBands, dist(rng));
}

// A designed bank on the heap (a bank is about 25 kB).
std::unique_ptr<ICrossoverBank> MakeBank(uint32_t slope, double f1, double f2, double f3, double f4,
                                         double fs)
{
  auto bank = std::make_unique<ICrossoverBank>();
  bank->SetCrossoverFrequencies(slope, f1, f2, f3, f4, fs);
  return bank;
}

// --- The straightforward evaluation of the bank, written out plainly -------------------------------

struct IRefFilter
{
  ReferenceSection s[kLRMaxSections];
  double Process(int32_t slope, double x)
  {
    // Runs the first RunSections(slope) sections in series, each fed the previous one's output.
    for (int i = 0; i < RunSections(slope); ++i)
      x = s[i].Process(x);
    return x;
  }
};

struct IRefPair
{
  IRefFilter lp, hp;
  // Both filters take the same input and advance their own state; their sum is the pair used as an
  // all-pass.
  double AP(int32_t slope, double v)
  {
    const double l = lp.Process(slope, v);
    const double h = hp.Process(slope, v);
    return l + h;
  }
};

struct IRefBank
{
  // One output per band, cleared on every call, so bands that a band count does not produce stay
  // 0.0.
  IRefPair S[4], A[5];
  double out[5] = {};

  explicit IRefBank(const ICrossoverBank& b)
  {
    // The reference is built from the bank's sections as they stand, so it continues from where
    // the bank is.
    for (int p = 0; p < 4; ++p)
      Copy(S[p], b.mSplit[p]);
    for (int p = 0; p < 5; ++p)
      Copy(A[p], b.mAllPass[p]);
  }

  static void Copy(IRefPair& r, const ICrossoverPair& p)
  {
    for (int i = 0; i < kLRMaxSections; ++i)
    {
      r.lp.s[i] = ReferenceSection::Of(p.mLowPass.mSections[i]);
      r.hp.s[i] = ReferenceSection::Of(p.mHighPass.mSections[i]);
    }
  }

  void Process(uint32_t slopeIndex, int numBands, double x)
  {
    // The slope reaches RunSections as int32_t, so 0x80000000 and 0xFFFFFFFF arrive as negative
    // values under the modular conversion.
    const int32_t s = static_cast<int32_t>(slopeIndex);
    for (double& o : out)
      o = 0.0;
    // A band count outside 2..5 matches no branch and leaves every output at 0.0.
    if (numBands == 2)
    {
      out[0] = S[0].lp.Process(s, x);
      out[1] = S[0].hp.Process(s, x);
    }
    else if (numBands == 3)
    {
      // Three bands: S0's low branch passes A0, designed at f2, while the high branch is split at
      // f2 by S1, so every band has passed a filter at both f1 and f2.
      out[0] = A[0].AP(s, S[0].lp.Process(s, x));
      const double h = S[0].hp.Process(s, x);
      out[1] = S[1].lp.Process(s, h);
      out[2] = S[1].hp.Process(s, h);
    }
    else if (numBands == 4)
    {
      // Four bands: S1 splits at f2 first. Its low branch takes A1 at f3 before S0 splits it at
      // f1, and its high branch takes A2 at f1 before S2 splits it at f3.
      const double t = A[1].AP(s, S[1].lp.Process(s, x));
      out[0] = S[0].lp.Process(s, t);
      out[1] = S[0].hp.Process(s, t);
      const double u = A[2].AP(s, S[1].hp.Process(s, x));
      out[2] = S[2].lp.Process(s, u);
      out[3] = S[2].hp.Process(s, u);
    }
    else if (numBands == 5)
    {
      // Five bands: the low branch adds A3 at f4 after A1, S2's low output takes A4 at f4, and
      // S2's high output is split at f4 by S3. Every band thus passes each of f1..f4 once, and A0
      // is not used.
      const double t = A[3].AP(s, A[1].AP(s, S[1].lp.Process(s, x)));
      out[0] = S[0].lp.Process(s, t);
      out[1] = S[0].hp.Process(s, t);
      const double u = A[2].AP(s, S[1].hp.Process(s, x));
      out[2] = A[4].AP(s, S[2].lp.Process(s, u));
      const double w = S[2].hp.Process(s, u);
      out[3] = S[3].lp.Process(s, w);
      out[4] = S[3].hp.Process(s, w);
    }
  }
};

// Response of a pair used as an all-pass, from its coefficients.
Complex PairAllPass(const ICrossoverPair& p, int32_t slope, double w)
{
  // The frequency response that matches IRefPair::AP: the responses of the two filters at w,
  // added.
  return FilterResponse(p.mLowPass, slope, w) + FilterResponse(p.mHighPass, slope, w);
}

// DTFT of a finite signal at one angular frequency.
Complex Dtft(const std::vector<double>& x, double w)
{
  // Evaluated term by term, with n complex exponentials per frequency, which suits the handful of
  // frequencies one check asks for.
  Complex sum = 0.0;
  for (size_t n = 0; n < x.size(); ++n)
    sum += x[n] * std::polar(1.0, -w * static_cast<double>(n));
  return sum;
}

// Impulse responses of the five bands, n samples.
std::vector<std::vector<double>> BandImpulseResponses(ICrossoverBank& bank, uint32_t slope, int numBands,
                                                      size_t n)
{
  std::vector<std::vector<double>> bands(kNumBands, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
  {
    // A unit impulse at sample 0 and zeros after it. All five outputs are recorded, so bands that
    // the count does not produce give all-zero rows.
    bank.ProcessSample(slope, numBands, i == 0 ? 1.0 : 0.0);
    for (int b = 0; b < kNumBands; ++b)
      bands[b][i] = bank.mBandOut[b];
  }
  return bands;
}

// The largest 32-bit value, used as a slope far outside the ordinary ones.
const uint32_t kMinusOne = 0xFFFFFFFFu;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction, reset, cleared outputs

TEST(CrossoverPair, ConstructionAndResetClearAllSections)
{
  // The pair starts with zero coefficients, types and history in both filters, and Reset must
  // bring it back there after a design and ten samples.
  auto pair = std::make_unique<ICrossoverPair>();
  for (const ILinkwitzRileyFilter* f : {&pair->mLowPass, &pair->mHighPass})
    for (const IBiquad& s : f->mSections)
    {
      EXPECT_EQ(s.mType, 0u);
      for (double c : s.mCoeffs)
        EXPECT_EQ(Bits(c), Bits(0.0));
      EXPECT_EQ(Bits(s.mX1) | Bits(s.mX2) | Bits(s.mY1) | Bits(s.mY2), 0u);
    }
  pair->mLowPass.Design(kBiquadLowPass, 1, 1000.0, 48000.0);
  pair->mHighPass.Design(kBiquadHighPass, 1, 1000.0, 48000.0);
  for (int i = 0; i < 10; ++i)
    pair->AllPass(1, 0.5);
  pair->Reset();
  for (const ILinkwitzRileyFilter* f : {&pair->mLowPass, &pair->mHighPass})
    for (const IBiquad& s : f->mSections)
    {
      EXPECT_EQ(s.mType, 0u);
      for (double c : s.mCoeffs)
        EXPECT_EQ(Bits(c), Bits(0.0));
      EXPECT_EQ(Bits(s.mX1) | Bits(s.mX2) | Bits(s.mY1) | Bits(s.mY2), 0u);
    }
  // Cleared: each filter outputs its last section's offset, the all-pass their sum.
  EXPECT_EQ(Bits(pair->AllPass(0, 123.0)), Bits(2e-24));
}

TEST(CrossoverBank, ClearedBankOutputsOnlyTheOffsets)
{
  auto bank = std::make_unique<ICrossoverBank>();
  // A constructed bank's 18 filters start with every coefficient and type at zero.
  for (ILinkwitzRileyFilter* f : Filters(*bank))
    for (const IBiquad& s : f->mSections)
    {
      EXPECT_EQ(s.mType, 0u);
      for (double c : s.mCoeffs)
        EXPECT_EQ(Bits(c), Bits(0.0));
    }
  for (int bands = 2; bands <= 5; ++bands)
    for (uint32_t slope : {0u, 1u})
    {
      bank->ProcessSample(slope, bands, 1.0);
      double first[kNumBands];
      std::memcpy(first, bank->mBandOut, sizeof first);
      bank->ProcessSample(slope, bands, -1e6);
      for (int b = 0; b < kNumBands; ++b)
      {
        // Each output is a constant independent of the input and below 1e-20 in magnitude, and
        // each band in use is strictly positive.
        EXPECT_EQ(Bits(bank->mBandOut[b]), Bits(first[b])); // a constant, whatever the input
        EXPECT_LT(std::abs(bank->mBandOut[b]), 1e-20);
        if (b < bands)
        {
          EXPECT_GT(bank->mBandOut[b], 0.0);
        }
      }
    }
}

TEST(CrossoverBank, ResetClearsEveryFilterAndLeavesSlopeAndOutputs)
{
  auto bank = MakeBank(1, 100.0, 1000.0, 5000.0, 12000.0, 48000.0);
  Noise(*bank, 1, 5, 200, 1);
  // ProcessSample stores slope 7 in mSlope. Reset must leave that slope and the last band outputs
  // as they were while clearing every section.
  bank->ProcessSample(7, 5, 0.25);
  double out[kNumBands];
  std::memcpy(out, bank->mBandOut, sizeof out);
  bank->Reset();
  EXPECT_EQ(bank->mSlope, 7u);
  for (int b = 0; b < kNumBands; ++b)
    EXPECT_EQ(Bits(bank->mBandOut[b]), Bits(out[b]));
  for (ILinkwitzRileyFilter* f : Filters(*bank))
    for (const IBiquad& s : f->mSections)
    {
      EXPECT_EQ(s.mType, 0u);
      for (double c : s.mCoeffs)
        EXPECT_EQ(Bits(c), Bits(0.0));
      EXPECT_EQ(Bits(s.mX1) | Bits(s.mX2) | Bits(s.mY1) | Bits(s.mY2), 0u);
    }
}

// ---------------------------------------------------------------------------------------------------
// Design

TEST(CrossoverBank, DesignsTheEighteenFiltersAtTheirFrequencies)
{
  const double f[4] = {150.0, 900.0, 4000.0, 11000.0};
  const double fs = 44100.0;
  for (uint32_t slope : {0u, 1u})
  {
    auto bank = MakeBank(slope, f[0], f[1], f[2], f[3], fs);
    // Pair frequencies in Filters() order: S0..S3 at f1..f4, then A0 at f2, A1 at f3, A2 at f1,
    // and A3 and A4 at f4.
    const double pairFreq[9] = {f[0], f[1], f[2], f[3], f[1], f[2], f[0], f[3], f[3]};
    const std::vector<ILinkwitzRileyFilter*> filters = Filters(*bank);
    for (int p = 0; p < 9; ++p)
    {
      ILinkwitzRileyFilter lp, hp;
      lp.Design(kBiquadLowPass, slope, pairFreq[p], fs);
      hp.Design(kBiquadHighPass, slope, pairFreq[p], fs);
      for (int i = 0; i < kLRMaxSections; ++i)
        for (int c = 0; c < kNumBiquadCoeffs; ++c)
        {
          EXPECT_EQ(Bits(filters[FilterIndex(p)]->mSections[i].mCoeffs[c]), Bits(lp.mSections[i].mCoeffs[c]));
          EXPECT_EQ(Bits(filters[FilterIndex(p) + 1]->mSections[i].mCoeffs[c]),
                    Bits(hp.mSections[i].mCoeffs[c]));
        }
      // Only the first section's type is checked, while the coefficients of every section are
      // compared.
      EXPECT_EQ(filters[FilterIndex(p)]->mSections[0].mType, uint32_t(kBiquadLowPass));
      EXPECT_EQ(filters[FilterIndex(p) + 1]->mSections[0].mType, uint32_t(kBiquadHighPass));
    }
  }
}

// The design shortcut against ILinkwitzRileyFilter::Design for every filter: bit-identical
// coefficients and types, no state touched.
TEST(CrossoverBank, DesignIsBitIdenticalToDesigningEveryFilter)
{
  std::mt19937_64 rng(2024);
  // Frequencies are drawn log-uniformly from 5 Hz to 40 kHz and then sorted, so at the lower rates
  // many lie above Nyquist.
  std::uniform_real_distribution<double> logf(std::log(5.0), std::log(40000.0));
  const uint32_t slopes[] = {0u, 1u, 2u,  3u,    4u,          5u,          6u,       7u,
                             8u, 9u, 15u, 1000u, 0x7FFFFFFFu, 0x80000000u, kMinusOne};
  const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0};
  auto fast = std::make_unique<ICrossoverBank>();
  // naive receives a copy of fast after the noise, so SameState between them checks that both
  // design paths treat the history alike.
  auto naive = std::make_unique<ICrossoverBank>();
  fast->SetCrossoverFrequencies(1, 100.0, 1000.0, 4000.0, 10000.0, 48000.0);
  Noise(*fast, 1, 5, 64, 3); // some state, which must survive
  *naive = *fast;
  int compared = 0;
  for (double fs : rates)
    for (uint32_t slope : slopes)
      for (int set = 0; set < 24; ++set)
      {
        double f[4];
        for (double& v : f)
          v = std::exp(logf(rng));
        std::sort(f, f + 4);
        if (set == 0)
          f[1] = f[2] = f[0]; // repeated frequencies
        if (set == 1)
        {
          f[0] = 0.0; // edge values: 0 Hz, Nyquist, a quarter of the rate, above Nyquist
          f[1] = fs / 4.0;
          f[2] = fs / 2.0;
          f[3] = fs * 0.75;
        }
        if (set == 2)
        {
          // Set 2 overrides after sorting, so f3 stays random while f1 is −100, f2 is −0.0 and f4
          // is 2.5 × fs, an order the sort would not give.
          f[0] = -100.0;
          f[1] = -0.0;
          f[3] = 2.5 * fs;
        }
        fast->SetCrossoverFrequencies(slope, f[0], f[1], f[2], f[3], fs);
        naive->SetCrossoverFrequenciesNaive(slope, f[0], f[1], f[2], f[3], fs);
        const std::vector<ILinkwitzRileyFilter*> a = Filters(*fast), b = Filters(*naive);
        for (size_t k = 0; k < a.size(); ++k)
          for (int i = 0; i < kLRMaxSections; ++i)
          {
            const IBiquad& x = a[k]->mSections[i];
            const IBiquad& y = b[k]->mSections[i];
            ASSERT_EQ(x.mType, y.mType);
            for (int c = 0; c < kNumBiquadCoeffs; ++c)
              ASSERT_EQ(Bits(x.mCoeffs[c]), Bits(y.mCoeffs[c]))
                  << "fs " << fs << " slope " << slope << " set " << set << " filter " << k << " section "
                  << i << " coefficient " << c;
            ASSERT_TRUE(SameState(x, y));
          }
        ++compared;
      }
  // 9 rates × 15 slopes × 24 sets = 3240 comparisons, confirming every combination ran.
  EXPECT_EQ(compared, 9 * 15 * 24);
}

TEST(CrossoverBank, CopiedDesignEqualsItsOwnDesignAndKeepsTheState)
{
  auto source = std::make_unique<ICrossoverBank>();
  auto copy = std::make_unique<ICrossoverBank>();
  auto own = std::make_unique<ICrossoverBank>();
  // The copy runs at another design first, so both its state and its old coefficients differ.
  copy->SetCrossoverFrequencies(0, 150.0, 900.0, 3000.0, 12000.0, 44100.0);
  Noise(*copy, 0, 5, 200, 9);
  *own = *copy;
  const ICrossoverBank before = *copy;

  source->SetCrossoverFrequencies(1, 210.0, 730.0, 2400.0, 7900.0, 48000.0);
  // CopyDesign must give the copy the source's coefficients and types bit for bit, exactly as own
  // gets them by designing directly. The copy's history and mSlope must stay those of its earlier
  // run.
  copy->CopyDesign(*source);
  own->SetCrossoverFrequencies(1, 210.0, 730.0, 2400.0, 7900.0, 48000.0);

  // before is copied here because Filters takes a non-const bank.
  ICrossoverBank beforeCopy = before;
  const std::vector<ILinkwitzRileyFilter*> c = Filters(*copy), o = Filters(*own), b = Filters(beforeCopy);
  for (size_t k = 0; k < c.size(); ++k)
    for (int i = 0; i < kLRMaxSections; ++i)
    {
      SCOPED_TRACE(testing::Message() << "filter " << k << " section " << i);
      const IBiquad& x = c[k]->mSections[i];
      const IBiquad& y = o[k]->mSections[i];
      ASSERT_EQ(x.mType, y.mType);
      for (int n = 0; n < kNumBiquadCoeffs; ++n)
        ASSERT_EQ(Bits(x.mCoeffs[n]), Bits(y.mCoeffs[n]));
      ASSERT_TRUE(SameState(x, b[k]->mSections[i]));
    }
  EXPECT_EQ(copy->mSlope, before.mSlope);
}

TEST(CrossoverBank, DegenerateDesignsMatchToo)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct ICase
  {
    double f[4];
    double fs;
  };
  // Sample rates of zero, negative, NaN and infinity, plus frequencies that are NaN, infinite,
  // zero, 1e308 or the smallest subnormal 5e-324.
  const ICase cases[] = {
      {{100.0, 200.0, 300.0, 400.0}, 0.0},       {{100.0, 200.0, 300.0, 400.0}, -48000.0},
      {{nan, 200.0, inf, -inf}, 48000.0},        {{100.0, 200.0, 300.0, 400.0}, nan},
      {{100.0, 200.0, 300.0, 400.0}, inf},       {{0.0, 0.0, 0.0, 0.0}, 0.0},
      {{1e300, 1e-300, 5e-324, 1e308}, 44100.0},
  };
  auto fast = std::make_unique<ICrossoverBank>();
  auto naive = std::make_unique<ICrossoverBank>();
  for (const ICase& c : cases)
    for (uint32_t slope : {0u, 1u, 9u})
    {
      fast->SetCrossoverFrequencies(slope, c.f[0], c.f[1], c.f[2], c.f[3], c.fs);
      naive->SetCrossoverFrequenciesNaive(slope, c.f[0], c.f[1], c.f[2], c.f[3], c.fs);
      const std::vector<ILinkwitzRileyFilter*> a = Filters(*fast), b = Filters(*naive);
      for (size_t k = 0; k < a.size(); ++k)
        for (int i = 0; i < kLRMaxSections; ++i)
        {
          ASSERT_EQ(a[k]->mSections[i].mType, b[k]->mSections[i].mType);
          for (int j = 0; j < kNumBiquadCoeffs; ++j)
          {
            const double x = a[k]->mSections[i].mCoeffs[j], y = b[k]->mSections[i].mCoeffs[j];
            // NaN payloads are not part of the behaviour; everything else is compared bit for bit.
            if (std::isnan(x) && std::isnan(y))
              continue;
            ASSERT_EQ(Bits(x), Bits(y))
                << "fs " << c.fs << " filter " << k << " section " << i << " coeff " << j;
          }
        }
    }
}

TEST(CrossoverBank, RedesignWhileRunningChangesNoState)
{
  auto bank = MakeBank(1, 80.0, 700.0, 3500.0, 9000.0, 48000.0);
  Noise(*bank, 1, 5, 300, 5);
  // Some state in A0 as well, which five bands never run.
  Noise(*bank, 0, 3, 50, 6);
  // Three redesigns with other slopes and rates, the last through the naive path, must leave
  // mSlope and every filter's history untouched.
  const auto before = std::make_unique<ICrossoverBank>(*bank);
  bank->SetCrossoverFrequencies(0, 120.0, 1000.0, 5000.0, 15000.0, 96000.0);
  bank->SetCrossoverFrequencies(kMinusOne, 50.0, 400.0, 2000.0, 8000.0, 44100.0);
  bank->SetCrossoverFrequenciesNaive(1, 90.0, 800.0, 3000.0, 10000.0, 48000.0);
  EXPECT_EQ(bank->mSlope, before->mSlope);
  for (bool changed : ChangedFilters(*before, *bank))
    EXPECT_FALSE(changed);
}

// ---------------------------------------------------------------------------------------------------
// Processing

TEST(CrossoverBank, BandCountsOutsideTwoToFiveGiveZerosAndLeaveTheState)
{
  auto bank = MakeBank(1, 100.0, 1000.0, 4000.0, 12000.0, 48000.0);
  Noise(*bank, 1, 5, 100, 8);
  Noise(*bank, 1, 3, 10, 9);
  const auto before = std::make_unique<ICrossoverBank>(*bank);
  // −2147483647 − 1 spells the most negative int32, because the literal 2147483648 does not fit in
  // int and negating it would give a wider type.
  for (int32_t bands : {1, 6, 0, -1, 7, 100, -2147483647 - 1, 2147483647})
    for (uint32_t slope : {0u, 1u, 42u, kMinusOne})
    {
      // Even when no band is produced, the slope is stored and every output is set to 0.0.
      bank->ProcessSample(slope, bands, 0.7);
      EXPECT_EQ(bank->mSlope, slope);
      for (double b : bank->mBandOut)
        EXPECT_EQ(Bits(b), Bits(0.0)) << bands;
    }
  for (bool changed : ChangedFilters(*before, *bank))
    EXPECT_FALSE(changed);
}

TEST(CrossoverBank, UnusedFiltersKeepTheirState)
{
  // Filters run per band count (pairs S0..S3 = 0..3, A0..A4 = 4..8).
  const std::vector<std::vector<int>> used = {{0}, {0, 1, 4}, {0, 1, 2, 5, 6}, {0, 1, 2, 3, 5, 6, 7, 8}};
  for (int bands = 2; bands <= 5; ++bands)
  {
    auto bank = MakeBank(1, 100.0, 1000.0, 4000.0, 12000.0, 48000.0);
    // Running every band count first gives state to all nine pairs, including A0, which only three
    // bands run.
    for (int b = 2; b <= 5; ++b)
      Noise(*bank, 1, b, 50, 20 + b); // state everywhere
    const auto before = std::make_unique<ICrossoverBank>(*bank);
    Noise(*bank, 1, bands, 20, 40);
    const std::vector<bool> changed = ChangedFilters(*before, *bank);
    const std::vector<int>& u = used[bands - 2];
    for (int p = 0; p < 9; ++p)
    {
      // A pair's two filters change exactly when the current band count runs that pair.
      const bool runs = std::find(u.begin(), u.end(), p) != u.end();
      EXPECT_EQ(changed[FilterIndex(p)], runs) << bands << " bands, pair " << p;
      EXPECT_EQ(changed[FilterIndex(p) + 1], runs) << bands << " bands, pair " << p;
    }
  }
}

TEST(CrossoverBank, TwoBandsAreTheSplitOfS0)
{
  auto bank = MakeBank(0, 1000.0, 2000.0, 4000.0, 8000.0, 48000.0);
  // The copy runs S0 directly on the same samples. The bank's first two bands must match it bit
  // for bit, and the other three must stay 0.0.
  auto copy = std::make_unique<ICrossoverBank>(*bank);
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n = 0; n < 200; ++n)
  {
    const double x = dist(rng);
    bank->ProcessSample(0, 2, x);
    const double lp = copy->mSplit[0].mLowPass.Process(0, x);
    const double hp = copy->mSplit[0].mHighPass.Process(0, x);
    ASSERT_EQ(Bits(bank->mBandOut[kBandLF]), Bits(lp));
    ASSERT_EQ(Bits(bank->mBandOut[kBandLMF]), Bits(hp));
    for (int b : {kBandMF, kBandHMF, kBandHF})
      ASSERT_EQ(Bits(bank->mBandOut[b]), Bits(0.0));
  }
}

TEST(CrossoverBank, ProcessingIsBitExactWithTheStraightforwardTree)
{
  // Slopes past the ordinary range, 0x80000000 and kMinusOne among them, must follow the reference
  // just as 0 and 1 do.
  for (uint32_t slope : {0u, 1u, 2u, 9u, kMinusOne, 0x80000000u})
    for (int bands = 2; bands <= 5; ++bands)
    {
      auto bank = MakeBank(slope, 90.0, 650.0, 3300.0, 10500.0, 44100.0);
      // Thirty noise samples give the bank nonzero state before the reference is built from it.
      Noise(*bank, slope, 5, 30, 77);
      IRefBank ref(*bank);
      std::mt19937_64 rng(100 + bands);
      std::uniform_real_distribution<double> dist(-1.0, 1.0);
      for (int n = 0; n < 300; ++n)
      {
        const double x = dist(rng);
        bank->ProcessSample(slope, bands, x);
        ref.Process(slope, bands, x);
        for (int b = 0; b < kNumBands; ++b)
          ASSERT_EQ(Bits(bank->mBandOut[b]), Bits(ref.out[b]))
              << "slope " << slope << " bands " << bands << " sample " << n << " band " << b;
      }
      // The states agree too, section by section.
      const std::vector<ILinkwitzRileyFilter*> filters = Filters(*bank);
      for (int p = 0; p < 9; ++p)
      {
        // Pairs 0 to 3 map to the reference's S array, and pairs 4 to 8 to its A array.
        const IRefPair& r = p < 4 ? ref.S[p] : ref.A[p - 4];
        for (int i = 0; i < kLRMaxSections; ++i)
        {
          const IBiquad& l = filters[FilterIndex(p)]->mSections[i];
          const IBiquad& h = filters[FilterIndex(p) + 1]->mSections[i];
          EXPECT_EQ(Bits(l.mY1), Bits(r.lp.s[i].y1));
          EXPECT_EQ(Bits(l.mX2), Bits(r.lp.s[i].x2));
          EXPECT_EQ(Bits(h.mY1), Bits(r.hp.s[i].y1));
          EXPECT_EQ(Bits(h.mX2), Bits(r.hp.s[i].x2));
        }
      }
    }
}

// ---------------------------------------------------------------------------------------------------
// Responses through the processing path (impulse responses)

// The bands add up to the cascade of the all-passes of the frequencies in use: magnitude 1 at every
// frequency. An impulse through the bank, the summed bands transformed over 2^17 samples.
TEST(CrossoverBank, BandsSumToAnAllPass)
{
  struct ISetup
  {
    double f[4];
    double fs;
  };
  const ISetup setups[] = {{{120.0, 800.0, 3000.0, 9000.0}, 48000.0},
                           {{60.0, 250.0, 2000.0, 12000.0}, 44100.0}};
  // 2^17 = 131072 samples. The last 1024 of the summed response must be below 1e-12, so the
  // transform of the truncated response stands for the whole one.
  const size_t n = size_t(1) << 17;
  for (const ISetup& su : setups)
    for (uint32_t slope : {0u, 1u})
      for (int bands = 2; bands <= 5; ++bands)
      {
        auto bank = MakeBank(slope, su.f[0], su.f[1], su.f[2], su.f[3], su.fs);
        const std::vector<std::vector<double>> ir = BandImpulseResponses(*bank, slope, bands, n);
        std::vector<double> sum(n, 0.0);
        for (size_t i = 0; i < n; ++i)
          for (int b = 0; b < kNumBands; ++b)
            sum[i] += ir[b][i];
        double tail = 0.0;
        for (size_t i = n - 1024; i < n; ++i)
          tail = std::max(tail, std::abs(sum[i]));
        ASSERT_LT(tail, 1e-12) << "impulse response not decayed";

        // The cascade expected from the designed coefficients: the all-passes of S0..S(bands-2).
        auto fresh = MakeBank(slope, su.f[0], su.f[1], su.f[2], su.f[3], su.fs);
        const std::vector<Complex> X = Spectrum(sum);
        double worstMag = 0.0, worstCascade = 0.0;
        for (size_t k = 0; k <= n / 2; ++k)
        {
          // Bin k of Spectrum is compared with the response at w = 2πk/n, so k = n/2 is Nyquist.
          const double w = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
          worstMag = std::max(worstMag, std::abs(std::abs(X[k]) - 1.0));
          // The cascade is evaluated only on every 16th bin, while the magnitude check covers
          // every bin up to n/2.
          if (k % 16 == 0)
          {
            Complex cascade = 1.0;
            // For b bands the expected product is the all-passes of S0 to S(b − 2); four bands,
            // for example, use S0, S1 and S2.
            for (int p = 0; p < bands - 1; ++p)
              cascade *= PairAllPass(fresh->mSplit[p], static_cast<int32_t>(slope), w);
            worstCascade = std::max(worstCascade, std::abs(X[k] - cascade));
          }
        }
        EXPECT_LT(worstMag, 1e-6) << "slope " << slope << " bands " << bands << " fs " << su.fs;
        EXPECT_LT(worstCascade, 1e-6) << "slope " << slope << " bands " << bands << " fs " << su.fs;
      }
}

// Each band alone passes its own range and falls off 24 or 48 dB per octave outside it.
TEST(CrossoverBank, EachBandPassesItsRangeAndFallsOffOutside)
{
  const double fs = 192000.0;
  const double f[4] = {60.0, 480.0, 3840.0, 30720.0}; // three octaves apart
  const double lower[kNumBands] = {0.0, f[0], f[1], f[2], f[3]};
  const double upper[kNumBands] = {0.0, f[1], f[2], f[3], 0.0}; // 0: none
  // Band centres are geometric means of neighbouring crossovers, such as √(60 × 480) ≈ 169.7 Hz.
  // The outer bands use f1/8 = 7.5 Hz and f4 × 2.8 ≈ 86 kHz, below the 96 kHz Nyquist.
  const double centre[kNumBands] = {f[0] / 8.0, std::sqrt(f[0] * f[1]), std::sqrt(f[1] * f[2]),
                                    std::sqrt(f[2] * f[3]), f[3] * 2.8};
  const size_t n = size_t(1) << 16;
  for (uint32_t slope : {0u, 1u})
  {
    // 24 dB per octave for slope 0 and 48 for slope 1.
    const double perOctave = 24.0 * (slope + 1);
    auto bank = MakeBank(slope, f[0], f[1], f[2], f[3], fs);
    // The lowest crossover rings longest; 2^16 samples at 192 kHz (0.34 s) are plenty.
    const std::vector<std::vector<double>> ir = BandImpulseResponses(*bank, slope, 5, n);
    for (int b = 0; b < kNumBands; ++b)
    {
      auto mag = [&](double hz) { return std::abs(Dtft(ir[b], Omega(hz, fs))); };
      EXPECT_GT(mag(centre[b]), slope == 0 ? 0.95 : 0.99) << "band " << b;
      EXPECT_LT(mag(centre[b]), 1.0 + 1e-9) << "band " << b;
      // The skirt above a band is checked only where 8 × upper stays below 0.45 × fs = 86.4 kHz,
      // so band 3, whose upper edge is 30720 Hz, is skipped.
      if (upper[b] > 0.0 && upper[b] * 8.0 < 0.45 * fs)
      {
        const double d2 = Db(mag(upper[b] * 4.0)), d3 = Db(mag(upper[b] * 8.0));
        // Two octaves away, a band must lie below −2 × perOctave + 3 dB, which is −45 dB for slope
        // 0. From two to three octaves away, it must fall by more than perOctave − 1 dB.
        EXPECT_LT(d2, -2.0 * perOctave + 3.0) << "band " << b << " two octaves above";
        EXPECT_GT(d2 - d3, perOctave - 1.0) << "band " << b << " per octave above";
      }
      if (lower[b] > 0.0)
      {
        const double d2 = Db(mag(lower[b] / 4.0)), d3 = Db(mag(lower[b] / 8.0));
        EXPECT_LT(d2, -2.0 * perOctave + 3.0) << "band " << b << " two octaves below";
        EXPECT_GT(d2 - d3, perOctave - 1.0) << "band " << b << " per octave below";
      }
      // At its own crossover frequencies a band is −6 dB (the split filter there is at 0.5).
      if (upper[b] > 0.0)
      {
        // −6.02 dB is a magnitude factor of 0.5.
        EXPECT_NEAR(Db(mag(upper[b])), -6.02, 0.3) << "band " << b;
      }
      if (lower[b] > 0.0)
      {
        EXPECT_NEAR(Db(mag(lower[b])), -6.02, 0.3) << "band " << b;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Limits that keep a bank stable

// A frequency at or above half the sample rate designs an unstable section; the bank designs such
// a frequency at kMaxCrossoverRatio × fs instead, and leaves every frequency below that alone.
TEST(CrossoverBank, DesignLimitsEachFrequencyBelowHalfTheRate)
{
  const double inf = std::numeric_limits<double>::infinity();
  for (double fs : {8000.0, 11025.0, 22050.0, 44100.0, 192000.0})
  {
    // The limit scales with the rate; the next test writes it out as 3992 Hz at 8 kHz.
    const double limit = kMaxCrossoverRatio * fs;
    struct ICase
    {
      double asked;
      double designed;
    };
    // Every frequency from the limit upward, including 220 kHz, which lies above half of every
    // rate listed, is designed at the limit; 0.999 × limit and 100 Hz are kept.
    const ICase cases[] = {
        {limit, limit},
        {fs / 2.0, limit},
        {fs, limit},
        {1.5 * fs, limit},
        {inf, limit},
        {22000.0 * 10.0, limit},
        {limit * 0.999, limit * 0.999},
        {100.0, 100.0},
    };
    for (const ICase& c : cases)
      for (uint32_t slope : {0u, 1u})
      {
        SCOPED_TRACE(testing::Message() << "fs " << fs << " asked " << c.asked << " slope " << slope);
        // The asked frequency in the last place, ascending below it so only f4 is at stake.
        auto bank = MakeBank(slope, 20.0, 40.0, 60.0, c.asked, fs);
        ILinkwitzRileyFilter lp, hp;
        lp.Design(kBiquadLowPass, slope, c.designed, fs);
        hp.Design(kBiquadHighPass, slope, c.designed, fs);
        auto naive = std::make_unique<ICrossoverBank>();
        naive->SetCrossoverFrequenciesNaive(slope, 20.0, 40.0, 60.0, c.asked, fs);
        // S3 (pair 3), A3 and A4 (pairs 7 and 8) run at f4.
        for (int pair : {3, 7, 8})
          for (int i = 0; i < kLRMaxSections; ++i)
            for (int k = 0; k < kNumBiquadCoeffs; ++k)
            {
              ASSERT_EQ(Bits(Filters(*bank)[FilterIndex(pair)]->mSections[i].mCoeffs[k]),
                        Bits(lp.mSections[i].mCoeffs[k]));
              ASSERT_EQ(Bits(Filters(*bank)[FilterIndex(pair) + 1]->mSections[i].mCoeffs[k]),
                        Bits(hp.mSections[i].mCoeffs[k]));
              // The naive bank is checked on its low-passes only.
              ASSERT_EQ(Bits(Filters(*naive)[FilterIndex(pair)]->mSections[i].mCoeffs[k]),
                        Bits(lp.mSections[i].mCoeffs[k]));
            }
      }
  }
}

// The design limit as a user meets it, with its values written out: from 44.1 kHz up, every
// crossover the parameters allow (up to 22000 Hz) is designed at exactly its frequency; below
// 44.1 kHz one at or above 0.499 × the rate is designed there (the limits below are that product).
TEST(CrossoverBank, CrossoversUpTo22000HzAreDesignedAtTheirFrequencyFrom44100HzOn)
{
  auto expectF4DesignedAt = [](uint32_t slope, double asked, double designed, double fs)
  {
    auto bank = MakeBank(slope, 10.0, 11.0, 12.0, asked, fs);
    ILinkwitzRileyFilter lp, hp;
    lp.Design(kBiquadLowPass, slope, designed, fs);
    hp.Design(kBiquadHighPass, slope, designed, fs);
    // S3 (pair 3), A3 and A4 (pairs 7 and 8) run at f4.
    for (int pair : {3, 7, 8})
      for (int i = 0; i < kLRMaxSections; ++i)
        for (int k = 0; k < kNumBiquadCoeffs; ++k)
        {
          ASSERT_EQ(Bits(Filters(*bank)[FilterIndex(pair)]->mSections[i].mCoeffs[k]),
                    Bits(lp.mSections[i].mCoeffs[k]))
              << "pair " << pair << " section " << i << " coefficient " << k;
          ASSERT_EQ(Bits(Filters(*bank)[FilterIndex(pair) + 1]->mSections[i].mCoeffs[k]),
                    Bits(hp.mSections[i].mCoeffs[k]))
              << "pair " << pair << " section " << i << " coefficient " << k;
        }
  };
  for (double fs : {44100.0, 48000.0, 88200.0, 96000.0})
    for (double f : {22000.0, 21999.0, 21500.25, 20000.0, 8000.0, 10.0})
      for (uint32_t slope : {0u, 1u})
      {
        SCOPED_TRACE(testing::Message() << "fs " << fs << " f " << f << " slope " << slope);
        // 0.499 × 44100 = 22005.9 exceeds 22000, so every frequency here is below the limit at
        // 44.1 kHz and above, and it comes back unchanged.
        EXPECT_EQ(LimitToDesignRange(f, fs), f);
        expectF4DesignedAt(slope, f, f, fs);
      }
  struct ILimit
  {
    double fs;
    double limit;
  };
  // Each limit is 0.499 × fs written out, such as 0.499 × 11025 = 5501.475. At 44000 Hz the limit
  // of 21956 is below 22000, so even 22000 Hz is moved.
  const ILimit limits[] = {{8000.0, 3992.0},    {11025.0, 5501.475}, {16000.0, 7984.0},
                           {22050.0, 11002.95}, {32000.0, 15968.0},  {44000.0, 21956.0}};
  // The limit itself, 22000 Hz and half the rate all design at the limit.
  for (const ILimit& l : limits)
    for (double asked : {l.limit, 22000.0, l.fs / 2.0})
      for (uint32_t slope : {0u, 1u})
      {
        SCOPED_TRACE(testing::Message() << "fs " << l.fs << " asked " << asked << " slope " << slope);
        EXPECT_EQ(LimitToDesignRange(asked, l.fs), l.limit);
        expectF4DesignedAt(slope, asked, l.limit, l.fs);
      }
}

TEST(CrossoverBank, NonFiniteStateIsFoundAndClearedKeepingTheDesign)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto bank = MakeBank(1, 200.0, 700.0, 2500.0, 8000.0, 48000.0);
  Noise(*bank, 1, 5, 500, 4);
  // After the noise, every history value in all 18 filters is finite.
  EXPECT_TRUE(bank->HasFiniteState());

  struct ICase
  {
    int filter; // index into Filters()
    int section;
    // Selects which of x1, x2, y1 and y2 is overwritten, through the values array below.
    int value; // 0 x1, 1 x2, 2 y1, 3 y2
    double v;
    bool finite;
  };
  // NaN and either infinity make the state non-finite, while 1e308, −1.7e308 and the subnormal
  // 5e-324 are finite and must not trip the check.
  const ICase cases[] = {
      {0, 0, 0, nan, false},  {5, 3, 1, inf, false},     {17, 15, 3, -inf, false}, {12, 15, 2, nan, false},
      {9, 7, 2, 1e308, true}, {3, 0, 3, -1.7e308, true}, {16, 9, 0, 5e-324, true},
  };
  for (const ICase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << " section " << c.section << " value "
                                    << c.value << " = " << c.v);
    // Each case damages its own copy, so earlier cases leave the original bank untouched.
    auto damaged = std::make_unique<ICrossoverBank>(*bank);
    IBiquad& s = Filters(*damaged)[c.filter]->mSections[c.section];
    double* const values[4] = {&s.mX1, &s.mX2, &s.mY1, &s.mY2};
    *values[c.value] = c.v;
    EXPECT_EQ(damaged->HasFiniteState(), c.finite);

    // ClearState zeroes every history value in every filter, while the types, coefficients and
    // mSlope stay those of the undamaged bank.
    damaged->ClearState();
    EXPECT_TRUE(damaged->HasFiniteState());
    const std::vector<ILinkwitzRileyFilter*> a = Filters(*damaged), b = Filters(*bank);
    for (size_t k = 0; k < a.size(); ++k)
      for (int i = 0; i < kLRMaxSections; ++i)
      {
        const IBiquad& x = a[k]->mSections[i];
        ASSERT_EQ(x.mX1, 0.0);
        ASSERT_EQ(x.mX2, 0.0);
        ASSERT_EQ(x.mY1, 0.0);
        ASSERT_EQ(x.mY2, 0.0);
        ASSERT_EQ(x.mType, b[k]->mSections[i].mType);
        for (int n = 0; n < kNumBiquadCoeffs; ++n)
          ASSERT_EQ(Bits(x.mCoeffs[n]), Bits(b[k]->mSections[i].mCoeffs[n]));
      }
    EXPECT_EQ(damaged->mSlope, bank->mSlope);
  }
}
