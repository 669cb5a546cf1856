// IBiquad and kNyquistQCorrection.

#include "engine/Biquad.h"
#include "engine/Units.h"

#include "FrequencyResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace talvo_test;

namespace
{

// Compares two sections coefficient by coefficient through Bits, so a difference in the last bit
// fails. The index is attached to each failure; the types must match as well.
void ExpectSameCoeffs(const IBiquad& a, const IBiquad& b)
{
  for (int i = 0; i < kNumBiquadCoeffs; ++i)
    EXPECT_EQ(Bits(a.mCoeffs[i]), Bits(b.mCoeffs[i])) << "coefficient " << i;
  EXPECT_EQ(a.mType, b.mType);
}

// Checks the coefficients that a rejected or unknown design leaves: a0 exactly 1 and every other
// slot equal in bits to 0.0.
void ExpectDefaultCoeffs(const IBiquad& b)
{
  EXPECT_EQ(b.mCoeffs[kA0], 1.0);
  for (int i = 1; i < kNumBiquadCoeffs; ++i)
    EXPECT_EQ(Bits(b.mCoeffs[i]), Bits(0.0)) << "coefficient " << i;
}

// Inputs for the checks whose output must not depend on the input: zero, both signs, and
// magnitudes from 1e-300 up to 1e6.
const double kInputs[] = {0.0, 1.0, -1.0, 0.5, -3.25, 1e6, -1e6, 1e-300, 123.456};

// Designs a freshly constructed section, so its history is all zero and only the coefficients and
// type come from Design.
IBiquad Designed(uint32_t type, double f, double gain, double q, double fs)
{
  IBiquad b;
  b.Design(type, f, gain, q, fs);
  return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Cleared sections, reset, unknown types, degenerate designs

TEST(Biquad, ConstructedSectionIsCleared)
{
  // A default-constructed section has zero history, type 0 and every coefficient zero, a0
  // included, unlike the a0 = 1 that a rejected design leaves.
  IBiquad b;
  EXPECT_EQ(b.mX1, 0.0);
  EXPECT_EQ(b.mX2, 0.0);
  EXPECT_EQ(b.mY1, 0.0);
  EXPECT_EQ(b.mY2, 0.0);
  for (double c : b.mCoeffs)
    EXPECT_EQ(c, 0.0);
  EXPECT_EQ(b.mType, 0u);
}

TEST(Biquad, ClearedSectionOutputsTheOffset)
{
  IBiquad b;
  // With every coefficient zero, the output is exactly the offset 1e-24 for each input from 0 to
  // 1e6, so nothing in the result scales with x.
  for (double x : kInputs)
    EXPECT_EQ(Bits(b.Process(x)), Bits(1e-24)) << x;
}

TEST(Biquad, ResetClearsEverything)
{
  IBiquad b;
  // Designing and running the section first gives Reset nonzero coefficients, a type and a history
  // to clear.
  b.Design(kBiquadLowPass2x, 1000.0, 0.0, 0.7, 48000.0);
  for (double x : kInputs)
    b.Process(x);
  b.Reset();
  EXPECT_EQ(b.mX1, 0.0);
  EXPECT_EQ(b.mX2, 0.0);
  EXPECT_EQ(b.mY1, 0.0);
  EXPECT_EQ(b.mY2, 0.0);
  for (double c : b.mCoeffs)
    EXPECT_EQ(Bits(c), Bits(0.0));
  EXPECT_EQ(b.mType, 0u);
  for (double x : kInputs)
    EXPECT_EQ(Bits(b.Process(x)), Bits(1e-24)) << x;
}

// Design treats types above 21 as unknown. It stores the type, installs the default coefficients
// and leaves the history from the earlier low-pass run in place, so the output falls to the
// offset.
TEST(Biquad, TypeAbove21KeepsItsTypeAndOutputsTheOffset)
{
  // The list reaches the largest signed and unsigned 32-bit values.
  for (uint32_t type : {22u, 23u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu})
  {
    IBiquad b;
    b.Design(kBiquadLowPass, 1000.0, 0.0, 0.7, 48000.0);
    for (double x : kInputs)
      b.Process(x); // some state
    const double x1 = b.mX1, y1 = b.mY1;
    b.Design(type, 1000.0, 0.0, 0.7, 48000.0);
    EXPECT_EQ(b.mType, type);
    ExpectDefaultCoeffs(b);
    EXPECT_EQ(b.mX1, x1); // the design leaves the state alone
    EXPECT_EQ(b.mY1, y1);
    for (double x : kInputs)
      EXPECT_EQ(Bits(b.Process(x)), Bits(1e-24)) << type << " " << x;
  }
}

TEST(Biquad, RawA0ZeroOrNaNKeepsTheDefaultCoefficients)
{
  // Here w0 = 2π·3000/48000 = π/8, so s ≈ 0.383 and the q passed below is about −0.191.
  const double fs = 48000.0, f = 3000.0;
  const double s = std::sin(2.0 * kPi * f / fs);
  // α = s / (2q) = −1 exactly, so the raw a0 = 1 + α is 0.
  IBiquad zero = Designed(kBiquadHighPass, f, 0.0, -s / 2.0, fs);
  EXPECT_EQ(zero.mType, uint32_t(kBiquadHighPass));
  ExpectDefaultCoeffs(zero);
  EXPECT_EQ(Bits(zero.Process(0.75)), Bits(1e-24));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN frequency makes w0 NaN, so the raw a0 is NaN and the defaults stay.
  IBiquad n1 = Designed(kBiquadLowPass, nan, 0.0, 0.7, fs);
  ExpectDefaultCoeffs(n1);
  IBiquad n2 = Designed(kBiquadLowPass, 1000.0, 0.0, 0.7, 0.0); // w0 infinite: sin and cos NaN
  ExpectDefaultCoeffs(n2);
  // A NaN gain given to the peak type also leaves the defaults, and the section still outputs only
  // the offset.
  IBiquad n3 = Designed(kBiquadPeak, 1000.0, nan, 0.7, fs);
  ExpectDefaultCoeffs(n3);
  EXPECT_EQ(Bits(n3.Process(2.0)), Bits(1e-24));
}

TEST(Biquad, SuccessfulDesignHasA0One)
{
  // Each type below kNumBiquadTypes designs successfully with ordinary parameters: a0 normalised
  // to exactly 1, the type stored, and all coefficients finite. The same gain and q go to every
  // type.
  for (uint32_t type = 0; type < kNumBiquadTypes; ++type)
  {
    IBiquad b = Designed(type, 1234.0, 3.0, 0.8, 44100.0);
    EXPECT_EQ(b.mCoeffs[kA0], 1.0) << type;
    EXPECT_EQ(b.mType, type);
    for (double c : b.mCoeffs)
      EXPECT_TRUE(std::isfinite(c)) << type;
  }
}

// ---------------------------------------------------------------------------------------------------
// Frequency responses

TEST(Biquad, LowPassIsOneAtDcAndHighPassIsOneAtNyquist)
{
  for (double fs : {44100.0, 48000.0, 96000.0})
    for (double f : {20.0, 100.0, 1000.0, 5000.0, 15000.0})
      for (double q : {0.5, 0.7071067811865476, 1.3, 4.0})
      {
        const IBiquad lp = Designed(kBiquadLowPass, f, 0.0, q, fs);
        const IBiquad hp = Designed(kBiquadHighPass, f, 0.0, q, fs);
        // The low-pass |H| is 1 at DC (w = 0) and the high-pass |H| is 1 at Nyquist (w = π); each
        // is below 1e-12 at the opposite end.
        EXPECT_NEAR(std::abs(SectionResponse(lp, 0.0)), 1.0, 1e-9) << f << " " << q;
        EXPECT_NEAR(std::abs(SectionResponse(hp, kPi)), 1.0, 1e-12) << f << " " << q;
        EXPECT_LT(std::abs(SectionResponse(lp, kPi)), 1e-12);
        EXPECT_LT(std::abs(SectionResponse(hp, 0.0)), 1e-12);
        // Both have |H| = Q at the design frequency.
        EXPECT_NEAR(std::abs(SectionResponse(lp, Omega(f, fs))), q, 1e-9 * q);
        EXPECT_NEAR(std::abs(SectionResponse(hp, Omega(f, fs))), q, 1e-9 * q);
        // The DC and Nyquist identities after normalising.
        const double* l = lp.mCoeffs;
        const double* h = hp.mCoeffs;
        // With a0 = 1, the response at z = 1 is (b0+b1+b2)/(1+a1+a2) and at z = −1 it is
        // (b0−b1+b2)/(1−a1+a2). These equalities therefore state unity DC gain for the low-pass
        // and unity Nyquist gain for the high-pass, within 1e-15 on the raw coefficients.
        EXPECT_NEAR(l[kB0] + l[kB1] + l[kB2], 1.0 + l[kA1] + l[kA2], 1e-15);
        EXPECT_NEAR(h[kB0] - h[kB1] + h[kB2], 1.0 - h[kA1] + h[kA2], 1e-15);
      }
}

TEST(Biquad, PeakGainAtTheDesignFrequency)
{
  const double fs = 48000.0;
  for (double f : {60.0, 1000.0, 8000.0})
    for (double gain : {-18.0, -6.0, 0.0, 3.0, 12.0})
      for (double q : {0.5, 1.0, 5.0})
      {
        const IBiquad b = Designed(kBiquadPeak, f, gain, q, fs);
        // The dB gain as a linear factor: 12 dB gives 10^0.6 ≈ 3.98 and −6 dB about 0.501, while
        // gain 0 makes the section flat.
        const double expected = std::pow(10.0, gain / 20.0);
        EXPECT_NEAR(std::abs(SectionResponse(b, Omega(f, fs))), expected, 1e-9 * expected);
        // Away from the boost or cut, the peak returns to unity at both DC and Nyquist.
        EXPECT_NEAR(std::abs(SectionResponse(b, 0.0)), 1.0, 1e-9);
        EXPECT_NEAR(std::abs(SectionResponse(b, kPi)), 1.0, 1e-9);
      }
}

TEST(Biquad, ShelfGains)
{
  const double fs = 48000.0;
  for (double f : {100.0, 1000.0, 6000.0})
    for (double gain : {-12.0, -3.0, 6.0, 15.0})
      for (double q : {0.5, 0.7071067811865476, 1.0})
      {
        // Full linear gain on the shelf side and half the dB gain at the design frequency: −12 dB
        // gives 0.251 on the shelf and 10^(−12/40) ≈ 0.501 at f.
        const double full = std::pow(10.0, gain / 20.0);
        const double half = std::pow(10.0, gain / 40.0);
        // The low shelf carries its gain at DC and unity at Nyquist; the high shelf does the
        // reverse.
        const IBiquad lo = Designed(kBiquadLowShelf, f, gain, q, fs);
        const IBiquad hi = Designed(kBiquadHighShelf, f, gain, q, fs);
        EXPECT_NEAR(std::abs(SectionResponse(lo, 0.0)), full, 1e-9 * full);
        EXPECT_NEAR(std::abs(SectionResponse(lo, kPi)), 1.0, 1e-9);
        EXPECT_NEAR(std::abs(SectionResponse(lo, Omega(f, fs))), half, 1e-9 * half);
        EXPECT_NEAR(std::abs(SectionResponse(hi, kPi)), full, 1e-9 * full);
        EXPECT_NEAR(std::abs(SectionResponse(hi, 0.0)), 1.0, 1e-9);
        EXPECT_NEAR(std::abs(SectionResponse(hi, Omega(f, fs))), half, 1e-9 * half);
      }
}

TEST(Biquad, BandPassNotchAndAllPass)
{
  const double fs = 44100.0;
  for (double f : {200.0, 2000.0, 10000.0})
    for (double q : {0.5, 2.0, 8.0})
    {
      const double w0 = Omega(f, fs);
      const IBiquad skirt = Designed(kBiquadBandPassSkirt, f, 0.0, q, fs);
      const IBiquad bp = Designed(kBiquadBandPass, f, 0.0, q, fs);
      const IBiquad notch = Designed(kBiquadNotch, f, 0.0, q, fs);
      const IBiquad ap = Designed(kBiquadAllPass, f, 0.0, q, fs);
      // The skirt band-pass peaks at q at w0, while the plain band-pass is normalised to 1 there
      // and is zero at both ends.
      EXPECT_NEAR(std::abs(SectionResponse(skirt, w0)), q, 1e-9 * q);
      EXPECT_NEAR(std::abs(SectionResponse(bp, w0)), 1.0, 1e-9);
      EXPECT_LT(std::abs(SectionResponse(bp, 0.0)), 1e-12);
      EXPECT_LT(std::abs(SectionResponse(bp, kPi)), 1e-12);
      // The notch is zero at w0 and unity at DC and Nyquist.
      EXPECT_LT(std::abs(SectionResponse(notch, w0)), 1e-9);
      EXPECT_NEAR(std::abs(SectionResponse(notch, 0.0)), 1.0, 1e-12);
      EXPECT_NEAR(std::abs(SectionResponse(notch, kPi)), 1.0, 1e-12);
      // The all-pass is checked at 65 evenly spaced frequencies from 0 to π inclusive, all at
      // magnitude 1.
      for (int i = 0; i <= 64; ++i)
        EXPECT_NEAR(std::abs(SectionResponse(ap, kPi * i / 64.0)), 1.0, 1e-12);
    }
}

TEST(Biquad, NyquistGainDesigns)
{
  const double fs = 48000.0;
  for (double f : {100.0, 1000.0, 5000.0, 15000.0})
    for (double q : {0.5, 2.0})
    {
      const double w0 = Omega(f, fs);
      for (double gain : {-12.0, -1.0, 4.0, 10.0})
      {
        // These types are checked only at DC and w0: unity at DC and the requested gain at w0 for
        // the peak, zero then one for the band-pass, one then zero for the notch.
        const IBiquad peak = Designed(kBiquadPeakNyquist, f, gain, q, fs);
        const double g = std::pow(10.0, gain / 20.0);
        EXPECT_NEAR(std::abs(SectionResponse(peak, 0.0)), 1.0, 1e-9);
        EXPECT_NEAR(std::abs(SectionResponse(peak, w0)), g, 1e-9 * g);
      }
      const IBiquad bp = Designed(kBiquadBandPassNyquist, f, 0.0, q, fs);
      EXPECT_LT(std::abs(SectionResponse(bp, 0.0)), 1e-9);
      EXPECT_NEAR(std::abs(SectionResponse(bp, w0)), 1.0, 1e-9);
      const IBiquad notch = Designed(kBiquadNotchNyquist, f, 0.0, q, fs);
      EXPECT_NEAR(std::abs(SectionResponse(notch, 0.0)), 1.0, 1e-9);
      EXPECT_LT(std::abs(SectionResponse(notch, w0)), 1e-9);
    }
}

// The band-pass with prescribed Nyquist gain has its two −3 dB points Δw = 2·atan(sin(w0/2)/Qc) apart,
// with Qc = q × the multiplier of the table entry: this shows the correction is applied.
TEST(Biquad, NyquistDesignsUseTheQCorrection)
{
  const double fs = 48000.0;
  struct ICase
  {
    double f, q;
  };
  for (ICase c : {ICase{100.0, 0.5}, ICase{1000.0, 2.0}, ICase{5000.0, 0.5}, ICase{15000.0, 2.0}})
  {
    const IBiquad bp = Designed(kBiquadBandPassNyquist, c.f, 0.0, c.q, fs);
    const double w0 = Omega(c.f, fs);
    // Bisection for a half-power point, where |H|² < 0.5 means the point lies below −3 dB. On a
    // rising edge such a point moves lo up; on a falling edge it moves hi down. 200 halvings
    // shrink the interval by 2^−200, so the returned midpoint is the crossing to rounding.
    auto edge = [&](double lo, double hi, bool rising)
    {
      for (int i = 0; i < 200; ++i)
      {
        const double m = 0.5 * (lo + hi);
        const bool below = std::norm(SectionResponse(bp, m)) < 0.5;
        (below == rising ? lo : hi) = m;
      }
      return 0.5 * (lo + hi);
    };
    // The lower edge is sought between just above DC and w0, the upper one between w0 and just
    // below π.
    const double w1 = edge(1e-9, w0, true), w2 = edge(w0, kPi - 1e-12, false);
    const double mult = kNyquistQCorrection[NyquistQIndex(c.f, fs)].multiplier;
    EXPECT_GT(mult, 0.95);
    // The expected width from the closed form with Qc = q × multiplier. For 1000 Hz at 48 kHz, w0
    // ≈ 0.131 and sin(w0/2) ≈ 0.0654; with q = 2 and a multiplier near 0.95, Qc ≈ 1.9 and Δw ≈
    // 0.069 rad.
    const double dw = 2.0 * std::atan(std::sin(w0 / 2.0) / (c.q * mult));
    EXPECT_NEAR(w2 - w1, dw, 1e-9) << c.f;
  }
}

TEST(Biquad, PeakNyquistWithTinyGainDesignsAsPlusOneThousandth)
{
  for (double f : {300.0, 3000.0, 12000.0})
  {
    // The reference is the design at +0.001 dB, against which the small gains are compared bit for
    // bit.
    const IBiquad ref = Designed(kBiquadPeakNyquist, f, 0.001, 1.2, 48000.0);
    // Both zeros and every magnitude below 0.001 design identically to +0.001, so none of these
    // gains gives a flat section.
    for (double gain : {0.0, -0.0, -0.0005, 0.0005, 0.00099})
      ExpectSameCoeffs(Designed(kBiquadPeakNyquist, f, gain, 1.2, 48000.0), ref);
    // At or above 0.001 in magnitude the gain is used as it is.
    const IBiquad minus = Designed(kBiquadPeakNyquist, f, -0.001, 1.2, 48000.0);
    EXPECT_NE(Bits(minus.mCoeffs[kB0]), Bits(ref.mCoeffs[kB0]));
  }
}

TEST(Biquad, FirstOrderUnityAndGain)
{
  const double fs = 48000.0;
  for (double f : {50.0, 1000.0, 10000.0})
  {
    // Both first-order filters have |H| = √0.5 ≈ 0.7071 at f, the −3 dB point, besides their
    // values at DC and Nyquist.
    const double w0 = Omega(f, fs);
    const IBiquad hp = Designed(kBiquadFirstOrderHighPass, f, 0.0, 0.7, fs);
    const IBiquad lp = Designed(kBiquadFirstOrderLowPass, f, 0.0, 0.7, fs);
    EXPECT_LT(std::abs(SectionResponse(hp, 0.0)), 1e-12);
    EXPECT_NEAR(std::abs(SectionResponse(hp, kPi)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(SectionResponse(hp, w0)), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::abs(SectionResponse(lp, 0.0)), 1.0, 1e-12);
    EXPECT_LT(std::abs(SectionResponse(lp, kPi)), 1e-12);
    EXPECT_NEAR(std::abs(SectionResponse(lp, w0)), std::sqrt(0.5), 1e-12);
    // The second-order terms are exactly zero in the high-pass, and the low-pass has equal b0 and
    // b1.
    EXPECT_EQ(hp.mCoeffs[kA2], 0.0);
    EXPECT_EQ(hp.mCoeffs[kB2], 0.0);
    EXPECT_EQ(lp.mCoeffs[kB0], lp.mCoeffs[kB1]);

    // kBiquadUnity has b0 = 1 and b1, b2, a1, a2 all 0 at every f tried.
    const IBiquad unity = Designed(kBiquadUnity, f, 0.0, 0.7, fs);
    EXPECT_EQ(unity.mCoeffs[kB0], 1.0);
    for (int i : {kA1, kA2, kB1, kB2})
      EXPECT_EQ(unity.mCoeffs[i], 0.0);
  }
  for (double gain : {-143.9, -60.0, -6.0, 0.0, 6.0, 24.0})
  {
    const IBiquad g = Designed(kBiquadGain, 1000.0, gain, 0.7, fs);
    const double expected = std::pow(10.0, gain / 20.0);
    EXPECT_NEAR(g.mCoeffs[kB0], expected, 1e-14 * expected) << gain;
    // The gain type sets b0 = exp(gain × kDecibelToLog), matching 10^(gain/20) to 1e-14 relative;
    // −6 dB, for example, gives about 0.501.
    EXPECT_EQ(Bits(g.mCoeffs[kB0]), Bits(std::exp(gain * kDecibelToLog)));
  }
  // From −144 dB down, b0 is exactly 0, while −143.9 dB above still follows the formula, so the
  // cutoff lies between them.
  for (double gain : {-144.0, -150.0, -1e9})
    EXPECT_EQ(Bits(Designed(kBiquadGain, 1000.0, gain, 0.7, fs).mCoeffs[kB0]), Bits(0.0)) << gain;
}

TEST(Biquad, MatchedDesigns)
{
  const double fs = 48000.0;
  for (double f : {100.0, 1000.0, 8000.0, 16000.0})
    for (double q : {0.4, 0.7071067811865476, 2.0})
    {
      const double w0 = Omega(f, fs);
      const IBiquad lp = Designed(kBiquadLowPassMatched, f, 0.0, q, fs);
      const IBiquad hp = Designed(kBiquadHighPassMatched, f, 0.0, q, fs);
      const IBiquad bp = Designed(kBiquadBandPassMatched, f, 0.0, q, fs);
      // The matched types meet the bilinear targets at DC and w0: the low-pass and high-pass reach
      // q at w0, the band-pass reaches 1, and the peak reaches its linear gain.
      EXPECT_NEAR(std::abs(SectionResponse(lp, 0.0)), 1.0, 1e-9);
      EXPECT_NEAR(std::abs(SectionResponse(lp, w0)), q, 1e-9 * q);
      EXPECT_LT(std::abs(SectionResponse(hp, 0.0)), 1e-12);
      EXPECT_NEAR(std::abs(SectionResponse(hp, w0)), q, 1e-9 * q);
      EXPECT_LT(std::abs(SectionResponse(bp, 0.0)), 1e-12);
      EXPECT_NEAR(std::abs(SectionResponse(bp, w0)), 1.0, 1e-9);
      for (double gain : {-9.0, 6.0})
      {
        const IBiquad peak = Designed(kBiquadPeakMatched, f, gain, q, fs);
        const double g = std::pow(10.0, gain / 20.0);
        EXPECT_NEAR(std::abs(SectionResponse(peak, 0.0)), 1.0, 1e-9);
        EXPECT_NEAR(std::abs(SectionResponse(peak, w0)), g, 1e-9 * g);
      }
    }
}

TEST(Biquad, DoubleRateTypesSettleAtOne)
{
  IBiquad lp2 = Designed(kBiquadLowPass2x, 1000.0, 0.0, 0.7071067811865476, 48000.0);
  IBiquad fo2 = Designed(kBiquadFirstOrderLowPass2x, 1000.0, 0.0, 0.7, 48000.0);
  double a = 0.0, b = 0.0;
  // 20000 samples of a constant 1 let both double-rate filters settle. The first-order one must
  // land within 1e-12 of 1, the second-order one within 1e-6.
  for (int i = 0; i < 20000; ++i)
  {
    a = lp2.Process(1.0);
    b = fo2.Process(1.0);
  }
  EXPECT_NEAR(a, 1.0, 1e-6);
  EXPECT_NEAR(b, 1.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------------
// State through redesigns; bit-exact processing

TEST(Biquad, RedesignKeepsTheState)
{
  IBiquad b = Designed(kBiquadLowPass, 800.0, 0.0, 0.7, 48000.0);
  // A fixed seed makes the random history, and so the saved state, reproducible.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int i = 0; i < 100; ++i)
    b.Process(dist(rng));
  const double x1 = b.mX1, x2 = b.mX2, y1 = b.mY1, y2 = b.mY2;
  // Each listed type, from 0 through 21 to the unknown 30, leaves x1, x2, y1 and y2 bit-identical
  // to their values before the redesign.
  for (uint32_t type : {0u, 1u, 9u, 12u, 17u, 21u, 30u})
  {
    b.Design(type, 2500.0, 4.0, 1.1, 96000.0);
    EXPECT_EQ(Bits(b.mX1), Bits(x1));
    EXPECT_EQ(Bits(b.mX2), Bits(x2));
    EXPECT_EQ(Bits(b.mY1), Bits(y1));
    EXPECT_EQ(Bits(b.mY2), Bits(y2));
  }
  // The next sample continues from that state with the new coefficients.
  b.Design(kBiquadHighPass, 2500.0, 0.0, 1.1, 96000.0);
  // The reference gets the new coefficients and the saved history, so bit-equal outputs show that
  // processing resumes from the old state.
  ReferenceSection r;
  std::memcpy(r.c, b.mCoeffs, sizeof r.c);
  r.type = b.mType;
  r.x1 = x1;
  r.x2 = x2;
  r.y1 = y1;
  r.y2 = y2;
  for (int i = 0; i < 50; ++i)
  {
    const double x = dist(rng);
    EXPECT_EQ(Bits(b.Process(x)), Bits(r.Process(x)));
  }
}

TEST(Biquad, ProcessingIsBitExactWithTheFormula)
{
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  struct ICase
  {
    uint32_t type;
    double f, gain, q, fs;
  };
  // The cases cover ordinary, shelf, Nyquist, double-rate, matched and gain types at three sample
  // rates.
  const ICase cases[] = {
      {kBiquadLowPass, 1000.0, 0.0, 0.7071067811865476, 48000.0},
      {kBiquadHighPass, 250.0, 0.0, 0.541196100146197, 44100.0},
      {kBiquadPeak, 3000.0, 6.0, 2.0, 96000.0},
      {kBiquadLowShelf, 200.0, -8.0, 0.7, 48000.0},
      {kBiquadPeakNyquist, 9000.0, 5.0, 1.5, 48000.0},
      {kBiquadLowPass2x, 12000.0, 0.0, 0.8, 44100.0},
      {kBiquadFirstOrderLowPass2x, 5000.0, 0.0, 0.0, 48000.0},
      {kBiquadPeakMatched, 7000.0, -4.0, 1.2, 48000.0},
      {kBiquadGain, 0.0, -6.0, 0.0, 48000.0},
  };
  for (const ICase& c : cases)
  {
    IBiquad b = Designed(c.type, c.f, c.gain, c.q, c.fs);
    ReferenceSection r;
    std::memcpy(r.c, b.mCoeffs, sizeof r.c);
    r.type = c.type;
    for (int i = 0; i < 400; ++i)
    {
      // Every 97th sample, the first one included, is an exact zero mixed into the random run.
      const double x = i % 97 == 0 ? 0.0 : dist(rng);
      const double got = b.Process(x);
      const double want = r.Process(x);
      // ASSERT stops a case at its first mismatch, so one divergence does not flood the log with
      // all the samples after it.
      ASSERT_EQ(Bits(got), Bits(want)) << "type " << c.type << " sample " << i;
    }
    EXPECT_EQ(Bits(b.mX1), Bits(r.x1));
    EXPECT_EQ(Bits(b.mX2), Bits(r.x2));
    EXPECT_EQ(Bits(b.mY1), Bits(r.y1));
    EXPECT_EQ(Bits(b.mY2), Bits(r.y2));
  }
}

TEST(Biquad, StateHoldsTheOffsetInputs)
{
  IBiquad b = Designed(kBiquadLowPass, 1000.0, 0.0, 0.7, 48000.0);
  // In double arithmetic, 0.25 + 1e-24 and −0.5 + 1e-24 round back to 0.25 and −0.5. These
  // expectations therefore equal the plain inputs, and the offset shows only where the stored
  // input is zero.
  b.Process(0.25);
  EXPECT_EQ(Bits(b.mX1), Bits(0.25 + 1e-24));
  b.Process(-0.5);
  EXPECT_EQ(Bits(b.mX1), Bits(-0.5 + 1e-24));
  EXPECT_EQ(Bits(b.mX2), Bits(0.25 + 1e-24));
  // kBiquadLowPass2x: the state ends on the inserted zero sample.
  IBiquad d = Designed(kBiquadLowPass2x, 1000.0, 0.0, 0.7, 48000.0);
  // One call runs two samples, so the input has already shifted into x2, and x1 holds the offset
  // alone, which here is visible as exactly 1e-24.
  d.Process(0.25);
  EXPECT_EQ(Bits(d.mX1), Bits(1e-24));
  EXPECT_EQ(Bits(d.mX2), Bits(0.25 + 1e-24));
}

// ---------------------------------------------------------------------------------------------------
// kNyquistQCorrection

TEST(NyquistQCorrection, RowsOfThePart)
{
  struct IRow
  {
    int k;
    double first, multiplier;
  };
  // Spot rows from first to last. Row 11015 has normFreq (11015 + 10)/44100 = 0.25 exactly, and
  // row 22040 has 22050/44100 = 0.5; a size of 22041 makes 22040 the final index.
  const IRow rows[] = {{0, 0.000227, 0.951},     {1000, 0.022902, 0.953}, {2000, 0.045578, 0.959},
                       {4000, 0.09093, 0.974},   {8000, 0.181633, 1.023}, {11015, 0.25, 1.077},
                       {15000, 0.340363, 1.191}, {20000, 0.453741, 1.54}, {22000, 0.499093, 1.877},
                       {22040, 0.5, 1.886}};
  for (const IRow& r : rows)
  {
    EXPECT_EQ(Bits(kNyquistQCorrection[r.k].normFreq), Bits(r.first)) << r.k;
    EXPECT_EQ(Bits(kNyquistQCorrection[r.k].multiplier), Bits(r.multiplier)) << r.k;
  }
  EXPECT_EQ(kNyquistQCorrectionSize, 22041);
}

TEST(NyquistQCorrection, NondecreasingWithThreeAndSixDecimals)
{
  // NyquistQCorrection() must return the address of the table's first entry.
  const INyquistQEntry* t = NyquistQCorrection();
  EXPECT_EQ(t, &kNyquistQCorrection[0]);
  for (int k = 0; k < kNyquistQCorrectionSize; ++k)
  {
    // First value: (k + 10) / 44100 to six decimals.
    const double first = std::round((k + 10) / 44100.0 * 1e6) / 1e6;
    // For k = 0 the first value is 10/44100 ≈ 0.00022676, stored as 0.000227. ASSERT aborts at the
    // first bad row, so a damaged table gives one failure rather than one per entry.
    ASSERT_EQ(Bits(t[k].normFreq), Bits(first)) << k;
    // Multiplier: three decimals, within the end values, nondecreasing.
    const double milli = std::round(t[k].multiplier * 1000.0);
    // A multiplier with more than three decimals would differ from its own rounding to the
    // thousandth.
    ASSERT_EQ(Bits(t[k].multiplier), Bits(milli / 1000.0)) << k;
    ASSERT_GE(t[k].multiplier, 0.951) << k;
    ASSERT_LE(t[k].multiplier, 1.886) << k;
    if (k > 0)
    {
      ASSERT_GE(t[k].multiplier, t[k - 1].multiplier) << k;
    }
  }
}

TEST(NyquistQCorrection, SameTableFromEveryThread)
{
  std::vector<const INyquistQEntry*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of seen, and all threads are joined before any element
  // is read.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&seen, i] { seen[i] = NyquistQCorrection(); });
  for (std::thread& th : threads)
    th.join();
  // All eight pointers must equal the one the main thread gets afterwards.
  for (const INyquistQEntry* p : seen)
    EXPECT_EQ(p, NyquistQCorrection());
}

TEST(NyquistQCorrection, LookupIndex)
{
  const double fs = 44100.0;
  // frequency / sampleRate × 44100 below 11 uses entry 0.
  EXPECT_EQ(NyquistQIndex(0.0, fs), 0);
  EXPECT_EQ(NyquistQIndex(5.0, fs), 0);
  EXPECT_EQ(NyquistQIndex(10.99, fs), 0);
  EXPECT_EQ(NyquistQIndex(11.0, fs), 1);
  EXPECT_EQ(NyquistQIndex(-500.0, fs), 0);
  // 1010.5 Hz at 44.1 kHz floors to 1010 and gives 1000; at 88.2 kHz, 1000 Hz scales to 500 and
  // gives 490.
  EXPECT_EQ(NyquistQIndex(1010.5, fs), 1000);
  EXPECT_EQ(NyquistQIndex(1000.0, 88200.0), 490);
  // From 22040 + 10 up it uses entry 22040.
  EXPECT_EQ(NyquistQIndex(22049.99, fs), 22039);
  EXPECT_EQ(NyquistQIndex(22050.0, fs), 22040);
  EXPECT_EQ(NyquistQIndex(1e6, fs), 22040);
  // 2147483000 Hz still lies inside the 32-bit range, so it clamps to the top entry instead of
  // falling to 0.
  EXPECT_EQ(NyquistQIndex(2147483000.0, fs), 22040);
  // Outside the 32-bit range counts as below 0; so does NaN.
  EXPECT_EQ(NyquistQIndex(1e12, fs), 0);
  EXPECT_EQ(NyquistQIndex(-1e12, fs), 0);
  EXPECT_EQ(NyquistQIndex(std::numeric_limits<double>::quiet_NaN(), fs), 0);
  EXPECT_EQ(NyquistQIndex(1000.0, 0.0), 0); // infinite
}
