// ILinkwitzRileyFilter and kButterworthQ.

#include "engine/LinkwitzRileyFilter.h"

#include "FrequencyResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace talvo_test;

namespace
{

// Resets every section's state before designing, because Design leaves state alone (see
// RedesignKeepsEverySectionsState); each test therefore starts from the cleared state that Reset
// gives, with coefficients from Design alone.
ILinkwitzRileyFilter Designed(uint32_t type, uint32_t slope, double f, double fs)
{
  ILinkwitzRileyFilter filter;
  for (IBiquad& s : filter.mSections)
    s.Reset();
  filter.Design(type, slope, f, fs);
  return filter;
}

// A filter with some state in every section: each section run on its own noise for a while.
void FillState(ILinkwitzRileyFilter& filter, uint64_t seed)
{
  // The seed is fixed, so the state is repeatable from run to run. One generator feeds the
  // sections in turn, 20 samples each, so each section ends with different state and a mix-up
  // between sections shows in the comparisons.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (IBiquad& s : filter.mSections)
    for (int i = 0; i < 20; ++i)
      s.Process(dist(rng));
}

// The four state values in the order x1, x2, y1, y2. Index 0 is x1, which a section that runs must
// shift into x2.
struct IState
{
  double v[4];
};

IState StateOf(const IBiquad& b)
{
  return {{b.mX1, b.mX2, b.mY1, b.mY2}};
}

// Compares bit patterns rather than values, so a change from 0 to -0, or a change in a NaN, counts
// as a difference. A failure names the section and which of the four values differed.
void ExpectSameState(const IBiquad& b, const IState& s, int section)
{
  const IState now = StateOf(b);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Bits(now.v[i]), Bits(s.v[i])) << "section " << section << " value " << i;
}

// As an unsigned slope this is the largest value, so Design takes the branch for slope indices
// above 7. Cast to int32_t it is -1, which Process clamps to slope 0.
const uint32_t kMinusOne = 0xFFFFFFFFu;

} // namespace

// ---------------------------------------------------------------------------------------------------
// kButterworthQ

TEST(ButterworthQ, ValuesOfThePartForTheTwoSlopes)
{
  // The row is the part index and the column the slope index. [0][0] is the one Q of slope 0 from
  // the formula, [1][0] is a part that slope 0 does not use, and slope 1 has the two Qs 0.5412 and
  // 1.3066.
  EXPECT_EQ(Bits(kButterworthQ[0][0]), Bits(0.7071067811865475));
  EXPECT_EQ(Bits(kButterworthQ[1][0]), Bits(0.7071067811865476));
  EXPECT_EQ(Bits(kButterworthQ[0][1]), Bits(0.541196100146197));
  EXPECT_EQ(Bits(kButterworthQ[1][1]), Bits(1.3065629648763764));
  EXPECT_NE(Bits(kButterworthQ[0][0]), Bits(kButterworthQ[1][0])); // one ulp apart
  EXPECT_EQ(Bits(kLRIdleQ), Bits(std::sqrt(0.5)));
}

// For slope index s, n = 2(s+1) and part p uses k = p+1 in Q = 1/(2cos((2k−1)π/(2n))). For
// example, s = 1 gives n = 4: k = 1 gives 1/(2cos(π/8)) ≈ 0.5412 and k = 2 gives 1/(2cos(3π/8)) ≈
// 1.3066.
TEST(ButterworthQ, TheFormulaInDoublePrecision)
{
  for (int s = 0; s < 8; ++s)
  {
    const int n = 2 * (s + 1);
    for (int p = 0; p < 8; ++p)
    {
      if (p <= s)
      {
        const int k = p + 1;
        const double q = 1.0 / (2.0 * std::cos((2 * k - 1) * kPi / (2 * n)));
        EXPECT_EQ(Bits(kButterworthQ[p][s]), Bits(q)) << p << " " << s;
        if (p > 0)
        {
          // cos falls over (0, π/2) as k grows, so each later part has a larger Q.
          EXPECT_GT(kButterworthQ[p][s], kButterworthQ[p - 1][s]); // ascending
        }
      }
      else
      {
        // Parts above the slope index hold a fixed fill value, one ulp above the formula's value
        // for slope 0.
        EXPECT_EQ(Bits(kButterworthQ[p][s]), Bits(0.7071067811865476)) << p << " " << s;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Design

TEST(LinkwitzRiley, DesignsAllSixteenSectionsWithThePairQ)
{
  // Design must fill all kLRMaxSections sections, including those that Process will not run for
  // this slope. The slopes are unsigned here, so 8, 9, 100, 0x80000000 and kMinusOne all take the
  // branch with Q = 0.7071067811865476.
  const double fs = 48000.0, f = 1234.5;
  for (uint32_t type : {uint32_t(kBiquadLowPass), uint32_t(kBiquadHighPass)})
    for (uint32_t slope : {0u, 1u, 2u, 5u, 7u, 8u, 9u, 100u, 0x80000000u, kMinusOne})
    {
      const ILinkwitzRileyFilter filter = Designed(type, slope, f, fs);
      for (int i = 0; i < kLRMaxSections; ++i)
      {
        // Sections 2p and 2p+1 share part p's Q; for example, sections 2 and 3 both use
        // kButterworthQ[1][slope].
        const int p = i / 2;
        const double q = slope > 7 ? 0.7071067811865476 : kButterworthQ[p][slope];
        IBiquad ref;
        ref.Design(type, f, 0.0, q, fs);
        EXPECT_EQ(filter.mSections[i].mType, type);
        for (int c = 0; c < kNumBiquadCoeffs; ++c)
          EXPECT_EQ(Bits(filter.mSections[i].mCoeffs[c]), Bits(ref.mCoeffs[c]))
              << "slope " << slope << " section " << i << " coefficient " << c;
      }
    }
}

TEST(LinkwitzRiley, SlopeOneUsesTheFourQsOfThePart)
{
  const ILinkwitzRileyFilter filter = Designed(kBiquadLowPass, 1, 1000.0, 48000.0);
  // The layout follows i/2: the first pair of sections uses part 0 and the second pair uses part
  // 1.
  const double qs[4] = {0.541196100146197, 0.541196100146197, 1.3065629648763764, 1.3065629648763764};
  for (int i = 0; i < 4; ++i)
  {
    IBiquad ref;
    ref.Design(kBiquadLowPass, 1000.0, 0.0, qs[i], 48000.0);
    for (int c = 0; c < kNumBiquadCoeffs; ++c)
      EXPECT_EQ(Bits(filter.mSections[i].mCoeffs[c]), Bits(ref.mCoeffs[c]));
  }
}

// The five redesigns include 12 and kMinusOne, outside 0..7, and a change of type, frequency and
// rate. None of them may touch x1, x2, y1 or y2 in any section.
TEST(LinkwitzRiley, RedesignKeepsEverySectionsState)
{
  ILinkwitzRileyFilter filter = Designed(kBiquadHighPass, 1, 500.0, 44100.0);
  FillState(filter, 3);
  IState before[kLRMaxSections];
  for (int i = 0; i < kLRMaxSections; ++i)
    before[i] = StateOf(filter.mSections[i]);
  for (uint32_t slope : {0u, 1u, 7u, 12u, kMinusOne})
    filter.Design(kBiquadLowPass, slope, 3000.0, 96000.0);
  for (int i = 0; i < kLRMaxSections; ++i)
    ExpectSameState(filter.mSections[i], before[i], i);
}

// ---------------------------------------------------------------------------------------------------
// Responses

TEST(LinkwitzRiley, MinusSixDbAtTheDesignFrequency)
{
  // For every slope from 0 to 7, and for both types, the cascade that runs must have magnitude 0.5
  // at the design frequency. That is 20·log10(0.5) ≈ -6.0206 dB.
  for (double fs : {44100.0, 48000.0, 96000.0})
    for (double f : {60.0, 500.0, 2500.0, 12000.0})
      for (int32_t slope = 0; slope <= 7; ++slope)
      {
        const ILinkwitzRileyFilter lp = Designed(kBiquadLowPass, slope, f, fs);
        const ILinkwitzRileyFilter hp = Designed(kBiquadHighPass, slope, f, fs);
        const double w0 = Omega(f, fs);
        const double l = std::abs(FilterResponse(lp, slope, w0));
        const double h = std::abs(FilterResponse(hp, slope, w0));
        EXPECT_NEAR(l, 0.5, 1e-9) << f << " " << slope;
        EXPECT_NEAR(h, 0.5, 1e-9) << f << " " << slope;
        EXPECT_NEAR(Db(l), -6.0206, 1e-4);
        EXPECT_NEAR(Db(h), -6.0206, 1e-4);
      }
}

TEST(LinkwitzRiley, TwentyFourAndFortyEightDbPerOctave)
{
  const double fs = 48000.0;
  for (int32_t slope : {0, 1})
  {
    // 24 dB per octave for slope 0 and 48 dB per octave for slope 1.
    const double perOctave = 24.0 * (slope + 1);
    // Low-pass at 100 Hz, measured two and three octaves above (well below the Nyquist frequency).
    const ILinkwitzRileyFilter lp = Designed(kBiquadLowPass, slope, 100.0, fs);
    const double l4 = Db(std::abs(FilterResponse(lp, slope, Omega(400.0, fs))));
    const double l8 = Db(std::abs(FilterResponse(lp, slope, Omega(800.0, fs))));
    EXPECT_NEAR(l4 - l8, perOctave, 0.5) << slope;
    // 400 Hz is two octaves above the corner, so for slope 0 the level must be below -47.5 dB.
    EXPECT_LT(l4, -2.0 * perOctave + 0.5);
    // High-pass at 4 kHz, measured three and four octaves below.
    const ILinkwitzRileyFilter hp = Designed(kBiquadHighPass, slope, 4000.0, fs);
    const double h8 = Db(std::abs(FilterResponse(hp, slope, Omega(500.0, fs))));
    const double h16 = Db(std::abs(FilterResponse(hp, slope, Omega(250.0, fs))));
    EXPECT_NEAR(h8 - h16, perOctave, 0.5) << slope;
    // 500 Hz is three octaves below 4 kHz, so for slope 0 the level must be below -71.5 dB.
    EXPECT_LT(h8, -3.0 * perOctave + 0.5);
    // Passbands.
    EXPECT_NEAR(std::abs(FilterResponse(lp, slope, 0.0)), 1.0, 1e-9);
    // w = kPi is the Nyquist frequency, the top of the high-pass passband.
    EXPECT_NEAR(std::abs(FilterResponse(hp, slope, kPi)), 1.0, 1e-12);
  }
}

// Within 1e-9 for the plug-in's two slope indices; the longer cascades of slope indices 2 to 7 lose a
// little more to rounding in the coefficients at low frequencies, so they get 1e-8. (Slope index 8
// or more is not a Linkwitz-Riley filter: every section has Q = 1/√2.)
TEST(LinkwitzRiley, LowPassPlusHighPassIsAnAllPass)
{
  // For each rate, frequency and slope, |LP + HP| must stay 1 over the whole band, which checks
  // that the two cascades' phases match.
  for (double fs : {44100.0, 48000.0, 192000.0})
    for (double f : {40.0, 300.0, 1000.0, 7000.0, 16000.0})
      for (int32_t slope = 0; slope <= 7; ++slope)
      {
        const ILinkwitzRileyFilter lp = Designed(kBiquadLowPass, slope, f, fs);
        const ILinkwitzRileyFilter hp = Designed(kBiquadHighPass, slope, f, fs);
        double worst = 0.0;
        for (int i = 0; i <= 2000; ++i)
        {
          // Linear and logarithmic grids over the whole band, and the design frequency itself.
          const double w = i <= 1000 ? kPi * i / 1000.0 : kPi * std::pow(1e-5, (i - 1000) / 1000.0);
          const Complex sum = FilterResponse(lp, slope, w) + FilterResponse(hp, slope, w);
          worst = std::max(worst, std::abs(std::abs(sum) - 1.0));
        }
        const double w0 = Omega(f, fs);
        worst = std::max(
            worst, std::abs(std::abs(FilterResponse(lp, slope, w0) + FilterResponse(hp, slope, w0)) - 1.0));
        EXPECT_LT(worst, slope <= 1 ? 1e-9 : 1e-8) << "fs " << fs << " f " << f << " slope " << slope;
      }
}

// FFT bin k lies at w = 2πk/n. The comparison holds to 1e-9 only if the impulse response has
// decayed within n = 4096 samples, since the cut-off tail would show as error. Every seventh bin
// up to n/2 is checked.
TEST(LinkwitzRiley, ImpulseResponseMatchesTheCoefficients)
{
  // The processed impulse's spectrum equals the cascade computed from the coefficients.
  const double fs = 48000.0, f = 2000.0;
  for (int32_t slope : {0, 1})
  {
    ILinkwitzRileyFilter lp = Designed(kBiquadLowPass, slope, f, fs);
    const size_t n = 4096;
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
      x[i] = lp.Process(slope, i == 0 ? 1.0 : 0.0);
    const std::vector<Complex> X = Spectrum(x);
    for (size_t k = 0; k <= n / 2; k += 7)
    {
      const Complex want = FilterResponse(lp, slope, 2.0 * kPi * k / n);
      EXPECT_NEAR(std::abs(X[k] - want), 0.0, 1e-9) << k;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Processing: sections run, signed slope index, bit-exactness

TEST(LinkwitzRiley, RunsTwoSectionsPerSlopeStepAndLeavesTheOthers)
{
  // -2147483647 - 1 spells INT32_MIN because 2147483648 does not fit in an int. RunSections clamps
  // the index to 0..7: for example, -5 runs 2 sections and 20 runs 16.
  for (int32_t slope : {-2147483647 - 1, -5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 20, 2147483647})
  {
    // The design slope stays 1 throughout; only the slope passed to Process, and so which sections
    // run, varies.
    ILinkwitzRileyFilter filter = Designed(kBiquadLowPass, 1, 800.0, 48000.0);
    FillState(filter, 11);
    IState before[kLRMaxSections];
    for (int i = 0; i < kLRMaxSections; ++i)
      before[i] = StateOf(filter.mSections[i]);
    filter.Process(slope, 0.3);
    const int run = RunSections(slope);
    for (int i = 0; i < kLRMaxSections; ++i)
    {
      if (i < run)
        EXPECT_EQ(Bits(filter.mSections[i].mX2), Bits(before[i].v[0])) << slope << " " << i; // shifted
      else
        ExpectSameState(filter.mSections[i], before[i], i);
    }
  }
}

TEST(LinkwitzRiley, BitExactWithAChainOfStraightforwardSections)
{
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (uint32_t type : {uint32_t(kBiquadLowPass), uint32_t(kBiquadHighPass)})
    for (int32_t slope : {-3, 0, 1, 2, 7, 9})
    {
      // Cast to uint32_t, -3 wraps above 7, so Design gives every section Q = 1/√2, while Process
      // gets the signed -3 and runs two sections. For 9, all sixteen sections run.
      ILinkwitzRileyFilter filter = Designed(type, static_cast<uint32_t>(slope), 700.0, 44100.0);
      ReferenceSection ref[kLRMaxSections];
      for (int i = 0; i < kLRMaxSections; ++i)
        ref[i] = ReferenceSection::Of(filter.mSections[i]);
      const int run = RunSections(slope);
      for (int n = 0; n < 300; ++n)
      {
        const double x = dist(rng);
        double v = x;
        for (int i = 0; i < run; ++i)
          v = ref[i].Process(v);
        // ASSERT stops at the first differing sample, since any later sample would differ too once
        // the states part.
        ASSERT_EQ(Bits(filter.Process(slope, x)), Bits(v)) << "slope " << slope << " sample " << n;
      }
    }
}

TEST(LinkwitzRiley, NegativeSlopeIndexBehavesLikeSlopeZero)
{
  const double fs = 48000.0, f = 1500.0;
  // Designing with kMinusOne gives every section Q = 0.7071067811865476.
  const ILinkwitzRileyFilter neg = Designed(kBiquadLowPass, kMinusOne, f, fs);
  const ILinkwitzRileyFilter zero = Designed(kBiquadLowPass, 0, f, fs);
  for (const IBiquad& s : neg.mSections)
  {
    IBiquad ref;
    ref.Design(kBiquadLowPass, f, 0.0, 0.7071067811865476, fs);
    for (int c = 0; c < kNumBiquadCoeffs; ++c)
      EXPECT_EQ(Bits(s.mCoeffs[c]), Bits(ref.mCoeffs[c]));
  }
  for (int i = 0; i <= 100; ++i)
  {
    const double w = kPi * i / 100.0;
    // Slope 0's Q, 0.7071067811865475, is one ulp below that fill value, so the responses are only
    // close, hence the 1e-12 tolerance rather than bit equality.
    EXPECT_NEAR(std::abs(FilterResponse(neg, -1, w) - FilterResponse(zero, 0, w)), 0.0, 1e-12);
  }
  // Slope 8 or more: all sixteen sections, every one with Q = 1/√2.
  const ILinkwitzRileyFilter big = Designed(kBiquadLowPass, 8, f, fs);
  // Slope 8 runs all sixteen sections, since RunSections clamps to 7. At the design frequency each
  // Q = 1/√2 section gives 1/√2, so the total is (1/√2)^16 = 0.5^8 ≈ 0.0039.
  EXPECT_NEAR(std::abs(FilterResponse(big, 8, Omega(f, fs))), std::pow(0.5, 8), 1e-12);
}

// Under slope 0, sections 2 and 3 do not run and keep their state for 100 samples. Back at slope
// 1, the output must continue from that held state as a reference chain would.
TEST(LinkwitzRiley, SectionsThatRejoinResumeFromTheirState)
{
  const double fs = 48000.0;
  ILinkwitzRileyFilter filter = Designed(kBiquadLowPass, 1, 1000.0, fs);
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n = 0; n < 100; ++n)
    filter.Process(1, dist(rng));
  const IState s2 = StateOf(filter.mSections[2]), s3 = StateOf(filter.mSections[3]);
  filter.Design(kBiquadLowPass, 0, 1000.0, fs);
  for (int n = 0; n < 100; ++n)
    filter.Process(0, dist(rng));
  ExpectSameState(filter.mSections[2], s2, 2);
  ExpectSameState(filter.mSections[3], s3, 3);
  // Back to kSlope48dBOct: sections 2 and 3 continue from the state they held.
  filter.Design(kBiquadLowPass, 1, 1000.0, fs);
  ReferenceSection ref[4];
  for (int i = 0; i < 4; ++i)
    ref[i] = ReferenceSection::Of(filter.mSections[i]);
  // Checks that the redesign left section 2's held x1 in place before the outputs are compared.
  EXPECT_EQ(Bits(ref[2].x1), Bits(s2.v[0]));
  for (int n = 0; n < 50; ++n)
  {
    const double x = dist(rng);
    double v = x;
    for (ReferenceSection& r : ref)
      v = r.Process(v);
    ASSERT_EQ(Bits(filter.Process(1, x)), Bits(v));
  }
}
