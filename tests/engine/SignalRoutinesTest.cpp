/*
 * Tests the engine's sinc, window generator, complex and real FFTs, and rectangular/polar
 * conversions against references computed inside the test. Windows are checked point by point
 * against closed-form formulas. FFT output is compared with a long-double direct DFT through
 * RelativeError. Overlapping polar conversions are compared with the same conversion written into
 * a separate buffer. Inputs come from a seeded mt19937_64, so every run sees the same values. The
 * expected inverse transforms are scaled by 1/n, so a forward pass followed by an inverse pass
 * returns the input.
 */
#include "engine/SignalRoutines.h"
#include "engine/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{

using Window = std::unique_ptr<double[]>;

// Hands MakeWindow's array to a unique_ptr<double[]> so that it is released with delete[]. The
// kind is cast without a check, which lets tests pass values outside the enum.
Window Make(int32_t n, int32_t kind, int32_t normalize = 0)
{
  return Window(MakeWindow(n, static_cast<EWindowType>(kind), normalize));
}

// Returns count values uniform in [-1, 1). Callers derive the seed from the size or the case, so
// each gets a fixed sequence of its own.
std::vector<double> RandomValues(size_t count, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v)
    x = dist(rng);
  return v;
}

// Direct DFT, X[k] = Σ_j x[j]·e^(+2πi·sign·jk/n), in long double from a table of the n roots of
// unity indexed by jk mod n, so that the reference does not drift for large n.
std::vector<std::complex<long double>> DirectDft(const std::vector<std::complex<double>>& x, int sign)
{
  const size_t n = x.size();
  const long double step = 2.0L * 3.14159265358979323846264338327950288L / static_cast<long double>(n);
  std::vector<std::complex<long double>> roots(n);
  for (size_t m = 0; m < n; ++m)
  {
    const long double phase = sign * step * static_cast<long double>(m);
    roots[m] = {std::cos(phase), std::sin(phase)};
  }
  std::vector<std::complex<long double>> out(n);
  for (size_t k = 0; k < n; ++k)
  {
    long double re = 0.0L, im = 0.0L;
    size_t m = 0;
    // m follows j·k mod n by adding k at every step, so the table index never needs the product
    // j·k. For example, n = 8 and k = 3 give m = 0, 3, 6, 1, 4, 7, 2, 5.
    for (size_t j = 0; j < n; ++j, m = (m + k) % n)
    {
      // This is the complex product x[j]·roots[m] written out in long double, so the double inputs
      // are widened before they are multiplied.
      re += x[j].real() * roots[m].real() - x[j].imag() * roots[m].imag();
      im += x[j].real() * roots[m].imag() + x[j].imag() * roots[m].real();
    }
    out[k] = {re, im};
  }
  return out;
}

// Largest deviation of interleaved data from a reference, relative to the largest reference
// magnitude.
double RelativeError(const double* data, const std::vector<std::complex<long double>>& ref, size_t bins)
{
  long double peak = 0.0L;
  long double worst = 0.0L;
  for (size_t k = 0; k < bins; ++k)
  {
    peak = std::max(peak, std::abs(ref[k]));
    const std::complex<long double> got(data[2 * k], data[2 * k + 1]);
    worst = std::max(worst, std::abs(got - ref[k]));
  }
  // The 1e-300 floor keeps an all-zero reference from dividing by zero; in that case the result is
  // in effect the absolute error.
  return static_cast<double>(worst / std::max(peak, 1e-300L));
}

// Doubles n from `from` up to `to` inclusive, so (2, 16) gives 2, 4, 8, 16. `from` must be
// positive: with 0 the loop never ends.
std::vector<int32_t> PowersOfTwo(int32_t from, int32_t to)
{
  std::vector<int32_t> sizes;
  for (int32_t n = from; n <= to; n *= 2)
    sizes.push_back(n);
  return sizes;
}
} // namespace

TEST(Sinc, IsOneNearZeroAndSinOverXElsewhere)
{
  struct Case
  {
    double x;
    double expected;
  };
  // Near zero the result must be exactly 1 rather than 0/0. The other cases check sin(x)/x,
  // including its even symmetry at ±π/2.
  const Case kCases[] = {
      {0.0, 1.0},
      {1e-15, 1.0},
      {-1e-15, 1.0},
      {kPi / 2.0, 2.0 / kPi},
      {-kPi / 2.0, 2.0 / kPi},
      {1e-13, std::sin(1e-13) / 1e-13},
      {kPi, std::sin(kPi) / kPi},
      {10.0, std::sin(10.0) / 10.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(Sinc(c.x), c.expected);
  }
}

TEST(MakeWindow, EveryKindFollowsItsFormula)
{
  using Formula = std::function<double(int i, int n)>;
  // Builds a cosine-sum window Σ a[k]·cos(k·2πi/(n−1)) whose ends fall on i = 0 and i = n−1. For
  // example, Hann {0.5, −0.5} gives 0 at both ends and 1 at i = (n−1)/2 when n is odd.
  auto cosines = [](std::vector<double> a)
  {
    return Formula(
        [a](int i, int n)
        {
          const double t = 2.0 * kPi * i / (n - 1);
          double v = 0.0;
          for (size_t k = 0; k < a.size(); ++k)
            v += a[k] * std::cos(static_cast<double>(k) * t);
          return v;
        });
  };
  auto kaiser = [](double beta)
  {
    return Formula(
        [beta](int i, int n)
        {
          // x is measured from n/2 with integer division, over n−1. For even n the window is
          // therefore not symmetric: n = 8 gives x from −4/7 to 3/7, and the value 1 falls at i =
          // 4.
          const double x = static_cast<double>(i - n / 2) / (n - 1);
          return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - x * x)) / std::cyl_bessel_i(0.0, beta);
        });
  };
  struct Case
  {
    EWindowType kind;
    Formula formula;
  };
  const Case kCases[] = {
      {kWindowHamming, cosines({0.53836, -0.46164})},
      {kWindowBlackman, cosines({0.42, -0.5, 0.08})},
      {kWindowKaiser4, kaiser(4.0)},
      {kWindowKaiser5, kaiser(5.0)},
      {kWindowKaiser6, kaiser(6.0)},
      {kWindowKaiser8, kaiser(8.0)},
      {kWindowRectangular, [](int, int) { return 1.0; }},
      {kWindowHann, cosines({0.5, -0.5})},
      {kWindowBartlett, [](int i, int n) { return 1.0 - std::fabs(2.0 * i - (n - 1)) / (n - 1); }},
      {kWindowBlackmanHarris,
       cosines({0.358750287312166, -0.4882901074726, 0.141279712970519, -0.011679892244715})},
      {kWindowFlatTop, cosines({1.0, -1.93, 1.29, -0.388, 0.028})},
      {kWindowHannSquared,
       [](int i, int n)
       {
         const double s = std::sin(kPi * i / (n - 1));
         return s * s * s * s;
       }},
      {kWindowSinc,
       [](int i, int n)
       {
         // The sinc window is centred at i = n/2 and uses n rather than n−1, so it stays finite at
         // n = 1. u = 0 is taken as the limit 1.
         const double u = (i - 0.5 * n) / (4.0 * kPi);
         return u == 0.0 ? 1.0 : std::sin(u) / u;
       }},
      {kWindowBlackmanHarris7,
       cosines({0.2712203605850388, -0.4334446123274422, 0.2180041228929303, -0.06578534329560609,
                0.01076186730534183, -0.0007700127105808265, 1.368088305992921e-5})},
  };
  for (const Case& c : kCases)
  {
    // Covers the smallest size whose n−1 is not zero, together with odd and even sizes.
    for (int n : {2, 3, 8, 17, 64, 255})
    {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", n " << n);
      const Window w = Make(n, c.kind);
      ASSERT_NE(w, nullptr);
      for (int i = 0; i < n; ++i)
      {
        const double expected = c.formula(i, n);
        // The tolerance is 1e-12 relative to the expected value, with a floor of 1, so values near
        // zero are held to 1e-12 absolute.
        ASSERT_NEAR(w[i], expected, 1e-12 * std::max(1.0, std::fabs(expected))) << "i " << i;
      }
    }
  }
}

TEST(MakeWindow, SinglePointIsNaNWhereThePhaseStepDividesByZero)
{
  struct Case
  {
    EWindowType kind;
    bool nan;
    double value;
  };
  // At n = 1, n−1 is 0, so every formula that divides by it gives 0/0 = NaN. Rectangular divides
  // by nothing, and sinc uses n, which gives u = −0.5/(4π).
  const Case kCases[] = {
      {kWindowHamming, true, 0.0},
      {kWindowBlackman, true, 0.0},
      {kWindowKaiser4, true, 0.0},
      {kWindowKaiser8, true, 0.0},
      {kWindowRectangular, false, 1.0},
      {kWindowHann, true, 0.0},
      {kWindowBartlett, true, 0.0},
      {kWindowBlackmanHarris, true, 0.0},
      {kWindowFlatTop, true, 0.0},
      {kWindowHannSquared, true, 0.0},
      {kWindowSinc, false, Sinc(-0.5 / (4.0 * kPi))},
      {kWindowBlackmanHarris7, true, 0.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.kind);
    const Window w = Make(1, c.kind);
    if (c.nan)
      EXPECT_TRUE(std::isnan(w[0]));
    else
      EXPECT_DOUBLE_EQ(w[0], c.value);
  }
}

TEST(MakeWindow, NormalisedWindowsSumToOne)
{
  // A non-zero normalize argument scales the window so that it sums to 1. A rectangular window of
  // n points therefore holds 1/n at each point.
  for (int n : {1, 5, 64, 1000})
  {
    SCOPED_TRACE(n);
    const Window rect = Make(n, kWindowRectangular, 1);
    for (int i = 0; i < n; ++i)
      ASSERT_DOUBLE_EQ(rect[i], 1.0 / n);
  }
  for (EWindowType kind : {kWindowHann, kWindowKaiser6, kWindowBlackmanHarris7, kWindowSinc})
  {
    SCOPED_TRACE(kind);
    const int n = 129;
    const Window raw = Make(n, kind, 0);
    // Normalize 7 is expected to behave like any other non-zero flag: each point becomes
    // raw[i]/Σraw.
    const Window norm = Make(n, kind, 7);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
      sum += raw[i];
    double normSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
      EXPECT_NEAR(norm[i], raw[i] / sum, 1e-15);
      normSum += norm[i];
    }
    EXPECT_NEAR(normSum, 1.0, 1e-13);
  }
}

TEST(MakeWindow, KindsOutsideTheTableGiveHamming)
{
  const int n = 33;
  const Window hamming = Make(n, kWindowHamming);
  // Covers negative kinds, kinds above the table and a value one above INT_MIN. Each must produce
  // a window equal, bit for bit, to Hamming.
  for (int32_t kind : {-1, 14, 100, -2147483647})
  {
    SCOPED_TRACE(kind);
    const Window w = Make(n, kind);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(w[i], hamming[i]);
  }
  // Hamming's ends are 0.53836 − 0.46164 = 0.07672. At i = 16 of 33, t = 2π·16/32 = π, which gives
  // 0.53836 + 0.46164 = 1.
  EXPECT_NEAR(hamming[0], 0.53836 - 0.46164, 1e-15);
  EXPECT_NEAR(hamming[n / 2], 1.0, 1e-15);
}

TEST(MakeWindow, KaiserPeaksAtOneInTheMiddleAndEndsHigh)
{
  struct Case
  {
    EWindowType kind;
    double beta;
  };
  const Case kCases[] = {
      {kWindowKaiser4, 4.0}, {kWindowKaiser5, 5.0}, {kWindowKaiser6, 6.0}, {kWindowKaiser8, 8.0}};
  for (const Case& c : kCases)
  {
    for (int n : {8, 9, 64, 4097})
    {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", n " << n);
      const Window w = Make(n, c.kind);
      // At i = n/2, x is 0, so the value is I0(β)/I0(β) = 1 exactly, and no other point may exceed
      // it.
      EXPECT_EQ(w[n / 2], 1.0);
      EXPECT_EQ(*std::max_element(w.get(), w.get() + n), 1.0);
    }
    // With n = 4097 the first point sits at x = -2048/4096 = -1/2, not at the window's edge.
    SCOPED_TRACE(c.kind);
    const Window w = Make(4097, c.kind);
    // x = −1/2 gives √(1 − 1/4) = √0.75 inside the Bessel argument.
    const double expected = std::cyl_bessel_i(0.0, c.beta * std::sqrt(0.75)) / std::cyl_bessel_i(0.0, c.beta);
    EXPECT_NEAR(w[0], expected, 1e-14);
  }
}

TEST(MakeWindow, EmptyForZeroAndNullForNegativeSizes)
{
  // A zero size with normalisation on must still return a non-null array, which the caller frees
  // with delete[]. A negative size returns nullptr.
  double* empty = MakeWindow(0, kWindowHann, 1);
  EXPECT_NE(empty, nullptr);
  delete[] empty;
  EXPECT_EQ(MakeWindow(-1, kWindowHann, 0), nullptr);
}

TEST(ComplexFFT, MatchesDirectDftInBothDirections)
{
  // Data is interleaved re, im for n points. Sign +1 must match e^(+2πi·jk/n). Sign −1 must match
  // e^(−2πi·jk/n) divided by n.
  for (int32_t n : PowersOfTwo(2, 4096))
  {
    const std::vector<double> input = RandomValues(2 * n, 1000 + n);
    std::vector<std::complex<double>> x(n);
    for (int32_t k = 0; k < n; ++k)
      x[k] = {input[2 * k], input[2 * k + 1]};
    for (int sign : {1, -1})
    {
      SCOPED_TRACE(testing::Message() << "n " << n << ", sign " << sign);
      std::vector<std::complex<long double>> ref = DirectDft(x, sign);
      if (sign == -1)
        for (auto& v : ref)
          v /= static_cast<long double>(n);
      std::vector<double> data = input;
      ASSERT_TRUE(ComplexFFT(data.data(), n, sign));
      // The relative error bound is 1e-9 of the largest bin, checked for sizes up to 4096.
      EXPECT_LT(RelativeError(data.data(), ref, n), 1e-9);
    }
  }
}

TEST(ComplexFFT, InverseReturnsTheInput)
{
  // Starts at n = 1. A forward pass then an inverse pass must return the input within 1e-13, so
  // the 1/n scaling is applied exactly once across the two passes.
  for (int32_t n : PowersOfTwo(1, 8192))
  {
    SCOPED_TRACE(n);
    const std::vector<double> input = RandomValues(2 * n, n);
    std::vector<double> data = input;
    ComplexFFT(data.data(), n, 1);
    ComplexFFT(data.data(), n, -1);
    for (int32_t i = 0; i < 2 * n; ++i)
      ASSERT_NEAR(data[i], input[i], 1e-13) << "position " << i;
  }
}

TEST(ComplexFFT, SinglePointIsLeftUnchanged)
{
  for (int sign : {1, -1})
  {
    double data[2] = {0.25, -3.5};
    ASSERT_TRUE(ComplexFFT(data, 1, sign));
    EXPECT_EQ(data[0], 0.25);
    EXPECT_EQ(data[1], -3.5);
  }
}

TEST(ComplexFFT, SizesThatAreNotPowersOfTwoLeaveTheDataAlone)
{
  // Zero, negative and non-power-of-two sizes must return false and leave every value as it was.
  // The buffer holds 2048 doubles, so even n = 1000 stays inside it.
  for (int32_t n : {0, -4, 3, 6, 12, 1000})
  {
    SCOPED_TRACE(n);
    const std::vector<double> input = RandomValues(2 * 1024, 7);
    std::vector<double> data = input;
    EXPECT_FALSE(ComplexFFT(data.data(), n, 1));
    EXPECT_EQ(data, input);
  }
}

TEST(RealFFT, ForwardMatchesDirectDftOfTheRealSignal)
{
  for (int32_t n : PowersOfTwo(2, 4096))
  {
    SCOPED_TRACE(n);
    // RealFFT takes n real samples in a buffer of n+2. It returns bins 0…n/2 as interleaved pairs,
    // and the imaginary parts of DC (index 1) and Nyquist (index n+1) are 0. The padding value 123
    // shows that both positions are overwritten.
    const std::vector<double> input = RandomValues(n, 5000 + n);
    std::vector<std::complex<double>> x(input.begin(), input.end());
    const std::vector<std::complex<long double>> ref = DirectDft(x, 1);
    std::vector<double> data(input);
    data.resize(n + 2, 123.0);
    ASSERT_TRUE(RealFFT(data.data(), n, 1));
    // Only bins 0…n/2 are compared; for real input the remaining bins are conjugates of these.
    EXPECT_LT(RelativeError(data.data(), ref, n / 2 + 1), 1e-9);
    EXPECT_EQ(data[1], 0.0);
    EXPECT_EQ(data[n + 1], 0.0);
  }
}

TEST(RealFFT, InverseReturnsTheInputWithoutReadingTheZeroImaginaryParts)
{
  for (int32_t n : PowersOfTwo(2, 8192))
  {
    SCOPED_TRACE(n);
    const std::vector<double> input = RandomValues(n, n + 17);
    std::vector<double> data(input);
    data.resize(n + 2, 0.0);
    RealFFT(data.data(), n, 1);
    // Positions 1 and n + 1 must not be read by the inverse.
    data[1] = std::nan("");
    data[n + 1] = std::nan("");
    ASSERT_TRUE(RealFFT(data.data(), n, -1));
    for (int32_t i = 0; i < n; ++i)
      ASSERT_NEAR(data[i], input[i], 1e-13) << "position " << i;
    // The inverse writes zeros to the two padding positions after the n restored samples.
    EXPECT_EQ(data[n], 0.0);
    EXPECT_EQ(data[n + 1], 0.0);
  }
}

TEST(RealFFT, UnitImpulseOfFourGivesFlatSpectrum)
{
  // The impulse's DFT is 1 in every bin, so DC, bin 1 and Nyquist are all (1, 0) exactly. The 9s
  // in the padding must be replaced.
  double data[6] = {1.0, 0.0, 0.0, 0.0, 9.0, 9.0};
  ASSERT_TRUE(RealFFT(data, 4, 1));
  const double expected[6] = {1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(data[i], expected[i]) << "position " << i;
}

TEST(RealFFT, SizesBelowTwoOrNotPowersOfTwoLeaveTheDataAlone)
{
  // n = 1 is rejected as well, because the real transform needs at least two samples. Both
  // directions must return false and leave the data untouched.
  for (int32_t n : {1, 0, -2, 6, 24})
  {
    SCOPED_TRACE(n);
    const std::vector<double> input = RandomValues(64, 3);
    std::vector<double> data = input;
    EXPECT_FALSE(RealFFT(data.data(), n, 1));
    EXPECT_FALSE(RealFFT(data.data(), n, -1));
    EXPECT_EQ(data, input);
  }
}

TEST(PolarConversion, KnownPairsAndRoundTrip)
{
  struct Case
  {
    double re, im, mag, phase;
  };
  // The origin must give phase 0, and −1 must give +π rather than −π, matching atan2. The 3-4-5
  // triangle checks the magnitude.
  const Case kCases[] = {
      {0.0, 0.0, 0.0, 0.0},
      {-1.0, 0.0, 1.0, kPi},
      {0.0, 2.0, 2.0, kPi / 2.0},
      {3.0, -4.0, 5.0, std::atan2(-4.0, 3.0)},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.re << " + " << c.im << "i");
    const double rect[2] = {c.re, c.im};
    double polar[2] = {};
    // The arguments are source, source offset, destination, destination offset and the count in
    // doubles, so 2 converts one pair.
    RectToPolar(rect, 0, polar, 0, 2);
    EXPECT_DOUBLE_EQ(polar[0], c.mag);
    EXPECT_DOUBLE_EQ(polar[1], c.phase);
  }

  const std::vector<double> input = RandomValues(64, 11);
  std::vector<double> polar(64), back(64);
  RectToPolar(input.data(), 0, polar.data(), 0, 64);
  PolarToRect(polar.data(), 0, back.data(), 0, 64);
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_NEAR(back[i], input[i], 1e-15) << "position " << i;
}

TEST(PolarConversion, OverlappingMovesReadEveryPairBeforeOverwritingIt)
{
  using Convert = void (*)(const double*, int32_t, double*, int32_t, int32_t);
  struct Case
  {
    const char* name;
    int32_t srcOffset;
    int32_t dstOffset;
    int32_t dstShift; // destination pointer = buffer + dstShift
  };
  // Offsets are counted in doubles, so odd shifts make the destination pairs straddle the source
  // pairs. dstShift moves the destination pointer itself instead of its offset.
  const Case kCases[] = {
      {"up by one pair", 0, 2, 0},    {"down by one pair", 4, 2, 0},    {"up by three pairs", 1, 7, 0},
      {"in place", 2, 2, 0},          {"up by one value", 0, 1, 0},     {"down by one value", 3, 2, 0},
      {"other pointer, up", 0, 0, 3}, {"other pointer, down", 5, 0, 2},
  };
  const int32_t count = 8;
  for (Convert convert : {Convert(&RectToPolar), Convert(&PolarToRect)})
  {
    for (const Case& c : kCases)
    {
      SCOPED_TRACE(c.name);
      std::vector<double> buffer = RandomValues(24, 99);
      std::vector<double> separate(24, 0.0);
      // The conversion into the zeroed separate buffer gives the reference. The same conversion
      // into overlapping memory must match it bit for bit.
      convert(buffer.data(), c.srcOffset, separate.data(), 0, count);
      convert(buffer.data(), c.srcOffset, buffer.data() + c.dstShift, c.dstOffset, count);
      for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(buffer[c.dstShift + c.dstOffset + i], separate[i]) << "value " << i;
    }
  }
}

TEST(PolarConversion, ConvertsWholePairsOnly)
{
  std::vector<double> src = RandomValues(8, 5);
  for (int32_t count : {0, -2, 1, 5})
  {
    SCOPED_TRACE(count);
    std::vector<double> dst(8, 42.0);
    RectToPolar(src.data(), 0, dst.data(), 0, count);
    // count is rounded down to whole pairs, and counts of zero or below convert nothing. For
    // example, 5 converts 4 values, and 1 converts none.
    const int32_t converted = count > 0 ? (count / 2) * 2 : 0;
    for (int32_t i = 0; i < 8; ++i)
    {
      if (i < converted)
        EXPECT_NE(dst[i], 42.0) << "value " << i;
      else
        EXPECT_EQ(dst[i], 42.0) << "value " << i;
    }
  }
}
