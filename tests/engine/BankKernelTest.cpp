// The block kernels alone, for every instruction set this machine runs: both banks in lanes
// against the banks' own sections run one by one, and the gliding design against the banks' design.

#include "engine/BankLanes.h"
#include "engine/BiquadPassDesign.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace talvo_test;

namespace
{

constexpr double kRate = 48000.0;

struct IBankPair
{
  std::unique_ptr<ICrossoverBank> l = std::make_unique<ICrossoverBank>();
  std::unique_ptr<ICrossoverBank> r = std::make_unique<ICrossoverBank>();

  IBankPair() = default;
  IBankPair(const IBankPair& o)
      : l(std::make_unique<ICrossoverBank>(*o.l)), r(std::make_unique<ICrossoverBank>(*o.r))
  {
  }
};

// Input samples of every kind the banks meet: noise at several levels, silence, the denormal range
// and values large enough to ring for a while.
double Sample(std::mt19937_64& rng)
{
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  switch (rng() % 16)
  {
  case 0:
    return 0.0;
  case 1:
    return noise(rng) * 1e-310;
  case 2:
    return noise(rng) * 1e5;
  case 3:
    return -0.0;
  default:
    return noise(rng) * 0.5;
  }
}

// Two banks with the same design and different, lived-in state.
IBankPair WarmBanks(int slope, const double* f, std::mt19937_64& rng)
{
  IBankPair b;
  b.l->SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], kRate);
  b.r->CopyDesign(*b.l);
  for (int i = 0; i < 300; ++i)
  {
    b.l->ProcessSample(static_cast<uint32_t>(slope), kNumBands, Sample(rng));
    b.r->ProcessSample(static_cast<uint32_t>(slope), kNumBands, Sample(rng));
  }
  return b;
}

// The kernel's view of one frame's band outputs against the banks' mBandOut after the frame.
void ExpectBands(const double* out, const IBankPair& ref, int frame)
{
  const ICrossoverBank& l = *ref.l;
  const ICrossoverBank& r = *ref.r;
  const double expected[8] = {l.mBandOut[0], l.mBandOut[1], l.mBandOut[3], l.mBandOut[4],
                              r.mBandOut[0], r.mBandOut[1], r.mBandOut[3], r.mBandOut[4]};
  for (int v = 0; v < 8; ++v)
    ASSERT_EQ(BitsOf(out[v]), BitsOf(expected[v])) << "frame " << frame << " value " << v;
  // MF is A4's all-pass sum, LP + HP.
  ASSERT_EQ(BitsOf(out[8] + out[9]), BitsOf(l.mBandOut[2])) << "frame " << frame << " MF L";
  ASSERT_EQ(BitsOf(out[10] + out[11]), BitsOf(r.mBandOut[2])) << "frame " << frame << " MF R";
}

// The state of every section of both banks, bit for bit.
void ExpectSameState(const IBankPair& a, const IBankPair& b)
{
  IStateDiff d;
  ICrossoverBank al = *a.l, ar = *a.r;
  // Band outputs and slope are the engine's to set, not the kernel's.
  std::memcpy(al.mBandOut, b.l->mBandOut, sizeof al.mBandOut);
  std::memcpy(ar.mBandOut, b.r->mBandOut, sizeof ar.mBandOut);
  al.mSlope = b.l->mSlope;
  ar.mSlope = b.r->mSlope;
  CompareBanks(d, "bank L", al, *b.l);
  CompareBanks(d, "bank R", ar, *b.r);
  EXPECT_FALSE(d.differs) << d.where.str();
}

const double kFreqs[4] = {180.0, 900.0, 3100.0, 11000.0};

// The inputs of a run in the kernel's form: bank L's input twice, bank R's twice.
std::vector<std::array<double, 4>> Inputs(int n, std::mt19937_64& rng)
{
  std::vector<std::array<double, 4>> in(static_cast<size_t>(n));
  for (auto& f : in)
  {
    const double a = Sample(rng), b = Sample(rng);
    f = {a, a, b, b};
  }
  return in;
}

// One steady run of n frames through the kernel and, frame by frame, through the banks of ref:
// every frame's bands and the state the run leaves (stored back into lanes) agree with the banks.
void SteadyRunMatchesTheBanks(const IBlockKernels& kern, int slope, int n, IBankPair& ref, IBankPair& lanes,
                              IKernelState& state, const IKernelCoeffs& coeffs, std::mt19937_64& rng)
{
  const std::vector<std::array<double, 4>> in = Inputs(n, rng);
  std::vector<std::array<double, kKernelBandValues>> out(static_cast<size_t>(n));
  IKernelJob job;
  job.nFrames = n;
  job.nSections = KernelSectionsForSlope(slope);
  job.state = &state;
  job.coeffs = &coeffs;
  job.in = reinterpret_cast<const double(*)[4]>(in.data());
  job.out = reinterpret_cast<double(*)[kKernelBandValues]>(out.data());
  kern.run(job);
  for (int i = 0; i < n; ++i)
  {
    ref.l->ProcessSample(static_cast<uint32_t>(slope), kNumBands, in[static_cast<size_t>(i)][0]);
    ref.r->ProcessSample(static_cast<uint32_t>(slope), kNumBands, in[static_cast<size_t>(i)][2]);
    ExpectBands(out[static_cast<size_t>(i)].data(), ref, i);
  }
  StoreKernelState(state, *lanes.l, *lanes.r);
  ExpectSameState(lanes, ref);
}

} // namespace

// Runs of every length a sub-block can have, one after the other (each takes up the state the last
// one left), against ICrossoverBank::ProcessSample with five bands on each bank.
TEST(BankKernel, SteadyRunsGiveTheSectionsOneByOne)
{
  for (EEngineIsa isa : VectorIsas())
    for (int slope : {0, 1, -1})
    {
      SCOPED_TRACE(testing::Message() << EngineIsaName(isa) << " slope " << slope);
      const IBlockKernels* kern = EngineKernels(isa);
      ASSERT_NE(kern, nullptr);
      std::mt19937_64 rng(static_cast<uint64_t>(isa * 10 + slope + 5));
      IBankPair ref = WarmBanks(slope, kFreqs, rng);
      IBankPair lanes(ref);
      auto state = std::make_unique<IKernelState>();
      auto coeffs = std::make_unique<IKernelCoeffs>();
      LoadKernelState(*lanes.l, *lanes.r, *state);
      LoadKernelCoeffs(*lanes.l, *lanes.r, *coeffs);
      ASSERT_TRUE(KernelCanRun(*lanes.l, *lanes.r));
      for (int n : {1, 2, 3, 5, 7, 8, 11, 15, 16, 17, 23, 31, 33, 64, 1, 64, 40})
      {
        SCOPED_TRACE(testing::Message() << "run of " << n);
        SteadyRunMatchesTheBanks(*kern, slope, n, ref, lanes, *state, *coeffs, rng);
      }
    }
}

// Runs that alternate between two and four sections per filter: the sections a run leaves idle
// keep their state, and take up again from it.
TEST(BankKernel, SectionsLeftIdleByARunKeepTheirState)
{
  for (EEngineIsa isa : VectorIsas())
  {
    SCOPED_TRACE(EngineIsaName(isa));
    const IBlockKernels* kern = EngineKernels(isa);
    std::mt19937_64 rng(static_cast<uint64_t>(isa) + 1000);
    IBankPair ref = WarmBanks(1, kFreqs, rng);
    IBankPair lanes(ref);
    auto state = std::make_unique<IKernelState>();
    auto coeffs = std::make_unique<IKernelCoeffs>();
    LoadKernelState(*lanes.l, *lanes.r, *state);
    LoadKernelCoeffs(*lanes.l, *lanes.r, *coeffs);
    const int runs[][2] = {{0, 7}, {1, 5}, {0, 1}, {0, 2}, {1, 13}, {0, 64}, {1, 3}, {1, 1}, {0, 31}, {1, 9}};
    for (const auto& run : runs)
    {
      const int slope = run[0], n = run[1];
      SCOPED_TRACE(testing::Message() << "slope " << slope << " run of " << n);
      SteadyRunMatchesTheBanks(*kern, slope, n, ref, lanes, *state, *coeffs, rng);
    }
  }
}

// A glide: every frame designed anew at frequencies that move (some frames repeat the last design),
// against the banks redesigned the way the engine does it, bank L designed and bank R copying.
TEST(BankKernel, GlidingRunsTakeEachFramesDesign)
{
  for (EEngineIsa isa : VectorIsas())
    for (int slope : {0, 1})
    {
      SCOPED_TRACE(testing::Message() << EngineIsaName(isa) << " slope " << slope);
      const IBlockKernels* kern = EngineKernels(isa);
      std::mt19937_64 rng(static_cast<uint64_t>(isa * 10 + slope + 77));
      IBankPair ref = WarmBanks(slope, kFreqs, rng);
      IBankPair lanes(ref);
      auto state = std::make_unique<IKernelState>();
      auto slots = std::make_unique<IGlideSlot[]>(kKernelGlideSlots);
      LoadKernelState(*lanes.l, *lanes.r, *state);
      const int S = KernelSectionsForSlope(slope);
      double f[4] = {kFreqs[0], kFreqs[1], kFreqs[2], kFreqs[3]};
      for (int n : {1, 16, 5, 16, 9, 2, 16})
      {
        SCOPED_TRACE(testing::Message() << "run of " << n);
        const std::vector<std::array<double, 4>> in = Inputs(n, rng);
        std::vector<std::array<double, kKernelBandValues>> out(static_cast<size_t>(n));
        std::vector<bool> redesign(static_cast<size_t>(n));
        std::vector<std::array<double, 4>> freqs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
          redesign[static_cast<size_t>(i)] = i == 0 || rng() % 4 != 0;
          if (redesign[static_cast<size_t>(i)])
          {
            for (double& v : f)
              v *= 1.0 + 0.02 * (static_cast<double>(rng() % 100) / 100.0 - 0.4);
            IKernelDesign d;
            for (int k = 0; k < 4; ++k)
            {
              const talvo_biquad::ISinCos sc =
                  talvo_biquad::BiquadSinCos(talvo_biquad::BiquadW0(LimitToDesignRange(f[k], kRate), kRate));
              d.s[k] = sc.s;
              d.c[k] = sc.c;
            }
            d.nPairs = S / 2;
            for (int p = 0; p < d.nPairs; ++p)
              d.q[p] = KernelPairQ(static_cast<uint32_t>(slope), p);
            kern->design(d, slots.get(), i, S);
          }
          else
          {
            RepeatGlideDesign(slots.get(), i, S);
          }
          freqs[static_cast<size_t>(i)] = {f[0], f[1], f[2], f[3]};
        }
        IKernelJob job;
        job.nFrames = n;
        job.nSections = S;
        job.state = state.get();
        job.slots = slots.get();
        job.in = reinterpret_cast<const double(*)[4]>(in.data());
        job.out = reinterpret_cast<double(*)[kKernelBandValues]>(out.data());
        kern->run(job);
        for (int i = 0; i < n; ++i)
        {
          const auto& g = freqs[static_cast<size_t>(i)];
          if (redesign[static_cast<size_t>(i)])
          {
            ref.l->SetCrossoverFrequencies(static_cast<uint32_t>(slope), g[0], g[1], g[2], g[3], kRate);
            ref.r->CopyDesign(*ref.l);
          }
          ref.l->ProcessSample(static_cast<uint32_t>(slope), kNumBands, in[static_cast<size_t>(i)][0]);
          ref.r->ProcessSample(static_cast<uint32_t>(slope), kNumBands, in[static_cast<size_t>(i)][2]);
          ExpectBands(out[static_cast<size_t>(i)].data(), ref, i);
        }
        StoreKernelState(*state, *lanes.l, *lanes.r);
        // The kernel leaves the banks' coefficients alone; the engine designs them at the end.
        lanes.l->CopyDesign(*ref.l);
        lanes.r->CopyDesign(*ref.r);
        ExpectSameState(lanes, ref);
      }
    }
}

// The design of a gliding frame, moved into the lanes, against ICrossoverBank::SetCrossoverFrequencies
// coefficient for coefficient: ordinary crossovers, ones at and beyond the design limit, zero and
// negative ones, and ones that are not numbers (whose sections get the neutral design).
TEST(BankKernel, GlidingDesignIsTheBanksDesign)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct ICase
  {
    double f[4];
  };
  const ICase cases[] = {
      {{200.0, 700.0, 2500.0, 8000.0}},
      {{10.0, 11.0, 12.0, 13.0}},
      {{21997.0, 21998.0, 21999.0, 22000.0}},
      {{23950.0, 24000.0, 30000.0, inf}},
      {{0.0, -0.0, 1e-300, 5e-324}},
      {{-100.0, -23000.0, -inf, 1e9}},
      {{nan, 700.0, nan, 8000.0}},
      {{700.0, 700.0, 700.0, 700.0}},
      {{DBL_MAX, -DBL_MAX, 1.0, 2.0}},
      {{431.0001, 1234.5678, 4567.891, 17777.77}},
  };
  std::mt19937_64 rng(3);
  for (EEngineIsa isa : VectorIsas())
  {
    const IBlockKernels* kern = EngineKernels(isa);
    for (double fs : {8000.0, 44100.0, 48000.0, 192000.0})
      for (int slope : {0, 1, -1, -7})
        for (int c = 0; c < static_cast<int>(std::size(cases)) + 20; ++c)
        {
          double f[4];
          for (int k = 0; k < 4; ++k)
            f[k] = c < static_cast<int>(std::size(cases))
                       ? cases[c].f[k]
                       : std::exp(std::uniform_real_distribution<double>(std::log(5.0), std::log(fs))(rng));
          SCOPED_TRACE(testing::Message() << EngineIsaName(isa) << " fs " << fs << " slope " << slope << " f "
                                          << f[0] << " " << f[1] << " " << f[2] << " " << f[3]);
          const int S = KernelSectionsForSlope(slope);
          IKernelDesign d;
          for (int k = 0; k < 4; ++k)
          {
            const talvo_biquad::ISinCos sc =
                talvo_biquad::BiquadSinCos(talvo_biquad::BiquadW0(LimitToDesignRange(f[k], fs), fs));
            d.s[k] = sc.s;
            d.c[k] = sc.c;
          }
          d.nPairs = S / 2;
          for (int p = 0; p < d.nPairs; ++p)
            d.q[p] = KernelPairQ(static_cast<uint32_t>(slope), p);
          auto slots = std::make_unique<IGlideSlot[]>(kKernelGlideSlots);
          const int frame = static_cast<int>(rng() % kKernelGlideBlock);
          kern->design(d, slots.get(), frame, S);
          auto fromDesign = std::make_unique<IKernelCoeffs>();
          GlideSlotsToCoeffs(slots.get(), frame, S, *fromDesign);

          IBankPair banks;
          banks.l->SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], fs);
          banks.r->SetCrossoverFrequencies(static_cast<uint32_t>(slope), f[0], f[1], f[2], f[3], fs);
          ASSERT_TRUE(KernelCanRun(*banks.l, *banks.r));
          auto fromBanks = std::make_unique<IKernelCoeffs>();
          LoadKernelCoeffs(*banks.l, *banks.r, *fromBanks);
          for (int p = 0; p < S / 2; ++p)
            for (int k = 0; k < kNumKernelCoeffs; ++k)
              for (int lane = 0; lane < kKernelLanes; ++lane)
                ASSERT_EQ(BitsOf(fromDesign->v[p][k][lane]), BitsOf(fromBanks->v[p][k][lane]))
                    << "pair " << p << " coefficient " << k << " lane " << lane;
        }
  }
}

// Banks the kernels cannot run as they are: a section type that runs twice per sample, or the two
// sections of a pair designed apart.
TEST(BankKernel, OnlyBanksItRunsAsTheyAreAreTakenOn)
{
  IBankPair b;
  b.l->SetCrossoverFrequencies(1, 200, 700, 2500, 8000, kRate);
  b.r->CopyDesign(*b.l);
  EXPECT_TRUE(KernelCanRun(*b.l, *b.r));
  {
    IBankPair c(b);
    c.r->mAllPass[3].mHighPass.mSections[2].mType = kBiquadLowPass2x;
    EXPECT_FALSE(KernelCanRun(*c.l, *c.r));
  }
  {
    IBankPair c(b);
    c.l->mSplit[2].mLowPass.mSections[3].mCoeffs[kB1] *= 1.0000001;
    EXPECT_FALSE(KernelCanRun(*c.l, *c.r));
  }
  {
    // Sections past the fourth are not the kernels' and may be anything.
    IBankPair c(b);
    c.l->mSplit[2].mLowPass.mSections[5].mCoeffs[kB1] *= 2.0;
    c.l->mSplit[2].mLowPass.mSections[9].mType = kBiquadFirstOrderLowPass2x;
    EXPECT_TRUE(KernelCanRun(*c.l, *c.r));
  }
}

TEST(BankKernel, OffsetIsTheSectionsOwn)
{
  EXPECT_EQ(BitsOf(kKernelOffset), BitsOf(kDenormalOffset));
}

// Every lane holds a filter of its own, all 32 of the two banks' filters that run with five bands.
TEST(BankKernel, LanesHoldEveryRunningFilterOnce)
{
  IBankPair b;
  std::vector<const ILinkwitzRileyFilter*> seen;
  for (int lane = 0; lane < kKernelLanes; ++lane)
  {
    const ILinkwitzRileyFilter* f = &KernelLaneFilter(*b.l, *b.r, lane);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), f), 0) << "lane " << lane;
    seen.push_back(f);
  }
  for (const ICrossoverBank* bank : {b.l.get(), b.r.get()})
  {
    EXPECT_EQ(std::count(seen.begin(), seen.end(), &bank->mAllPass[0].mLowPass), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), &bank->mAllPass[0].mHighPass), 0);
  }
}

// After blocks only the kernels ran, the engine asks KernelLanesFinite of the lanes instead of the
// whole banks: it answers for each bank as HasFiniteState does wherever the kernels run (sections
// 0..3 of the lane filters), and looks nowhere else.
TEST(BankKernel, LaneStateIsFiniteWhereTheBanksSaySo)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937_64 rng(12);
  const IBankPair warm = WarmBanks(1, kFreqs, rng);
  auto state = std::make_unique<IKernelState>();
  bool finiteL = false, finiteR = false;
  LoadKernelState(*warm.l, *warm.r, *state);
  KernelLanesFinite(*state, finiteL, finiteR);
  EXPECT_TRUE(finiteL);
  EXPECT_TRUE(finiteR);

  struct ICase
  {
    int lane; // -1: A0.LP of bank L, not a lane filter
    int section;
    int value; // 0 x1, 1 x2, 2 y1, 3 y2
    double v;
    bool seen; // the value lies where the kernels run
  };
  const ICase cases[] = {
      {0, 0, 0, nan, true},    {3, 3, 3, -inf, true},  {7, 1, 2, inf, true},    {12, 2, 1, nan, true},
      {24, 0, 3, nan, true},   {31, 3, 0, -inf, true}, {17, 2, 2, 1e308, true}, {9, 4, 0, nan, false},
      {30, 15, 3, inf, false}, {-1, 0, 0, nan, false},
  };
  for (const ICase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "lane " << c.lane << " section " << c.section << " value " << c.value
                                    << " = " << c.v);
    IBankPair b(warm);
    ILinkwitzRileyFilter& f = c.lane < 0 ? b.l->mAllPass[0].mLowPass : KernelLaneFilter(*b.l, *b.r, c.lane);
    IBiquad& s = f.mSections[c.section];
    double* const values[4] = {&s.mX1, &s.mX2, &s.mY1, &s.mY2};
    *values[c.value] = c.v;
    LoadKernelState(*b.l, *b.r, *state);
    KernelLanesFinite(*state, finiteL, finiteR);
    if (c.seen)
    {
      EXPECT_EQ(finiteL, b.l->HasFiniteState());
      EXPECT_EQ(finiteR, b.r->HasFiniteState());
    }
    else
    {
      EXPECT_TRUE(finiteL);
      EXPECT_TRUE(finiteR);
    }
    EXPECT_EQ(finiteL && finiteR, std::isfinite(c.v) || !c.seen);
  }
}

// After a run the engine asks KernelRunLanesFinite, which reads each section's last output only: a
// run that starts from state that is not finite anywhere in a lane section it runs, or that
// overflows on the way, gets the same answer as the whole lane state gives (and a finite run a
// finite one).
TEST(BankKernel, LastOutputsTellTheLaneStateFiniteAfterARun)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct ICase
  {
    int lane;
    int section;
    int value; // 0 x1, 1 x2, 2 y1, 3 y2; -1: nothing changed
    double v;
    double input; // every input sample of the run
    int frames;
  };
  const ICase cases[] = {
      {0, 0, -1, 0.0, 0.5, 9},
      {0, 0, 1, nan, 0.5, 9},
      {3, 3, 3, -inf, 0.5, 9},
      {7, 1, 1, inf, 0.5, 9},
      {12, 2, 0, nan, 0.5, 9},
      {24, 0, 3, nan, 0.5, 9},
      {31, 3, 1, -inf, 0.5, 9},
      {17, 2, 3, 1e308, 0.5, 9},
      {9, 1, 0, inf, 0.0, 9},
      {20, 3, 2, nan, 0.0, 9},
      {5, 0, -1, 0.0, 1e308, 9},
      {28, 1, -1, 0.0, -1e308, 9},
      {14, 0, 1, 1e308, 0.5, 9},
      {22, 3, 3, -1e308, 1e300, 9},
      // One frame: a value that is not finite has reached only the last output of its section.
      {0, 0, 1, nan, 0.5, 1},
      {10, 1, 3, inf, 0.5, 1},
      {27, 0, 0, -inf, 0.5, 1},
      {18, 3, 1, nan, 0.5, 1},
      {6, 2, 2, inf, 0.5, 1},
      {30, 0, -1, 0.0, 0.5, 1},
  };
  for (EEngineIsa isa : VectorIsas())
    for (int slope : {0, 1})
      for (const ICase& c : cases)
      {
        SCOPED_TRACE(testing::Message() << EngineIsaName(isa) << " slope " << slope << " lane " << c.lane
                                        << " section " << c.section << " value " << c.value << " = " << c.v
                                        << ", input " << c.input << ", " << c.frames << " frames");
        // Only the sections a run takes part in: slope index 0 runs sections 0 and 1.
        if (slope == 0 && c.section > 1)
          continue;
        std::mt19937_64 rng(77);
        IBankPair b = WarmBanks(slope, kFreqs, rng);
        if (c.value >= 0)
        {
          IBiquad& s = KernelLaneFilter(*b.l, *b.r, c.lane).mSections[c.section];
          double* const values[4] = {&s.mX1, &s.mX2, &s.mY1, &s.mY2};
          *values[c.value] = c.v;
        }
        auto state = std::make_unique<IKernelState>();
        auto coeffs = std::make_unique<IKernelCoeffs>();
        LoadKernelState(*b.l, *b.r, *state);
        LoadKernelCoeffs(*b.l, *b.r, *coeffs);
        const int n = c.frames;
        std::vector<std::array<double, 4>> in(static_cast<size_t>(n), {c.input, c.input, c.input, c.input});
        std::vector<std::array<double, kKernelBandValues>> out(static_cast<size_t>(n));
        IKernelJob job;
        job.nFrames = n;
        job.nSections = KernelSectionsForSlope(slope);
        job.state = state.get();
        job.coeffs = coeffs.get();
        job.in = reinterpret_cast<const double(*)[4]>(in.data());
        job.out = reinterpret_cast<double(*)[kKernelBandValues]>(out.data());
        EngineKernels(isa)->run(job);
        bool wholeL, wholeR, lastL, lastR;
        KernelLanesFinite(*state, wholeL, wholeR);
        KernelRunLanesFinite(*state, lastL, lastR);
        EXPECT_EQ(lastL, wholeL);
        EXPECT_EQ(lastR, wholeR);
        if (c.value >= 0 && !std::isfinite(c.v))
        {
          EXPECT_FALSE(wholeL && wholeR);
        }
      }
}
