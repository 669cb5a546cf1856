// The block path against the per-sample reference, for every instruction set this machine runs:
// long randomised runs in which every output sample and, again and again, the whole engine state
// must be the same bits; and parameter changes from another thread inside blocks.
//
// TALVO_LONG_TESTS=1 in the environment runs half an hour of audio instead of two and a half minutes.

#include "engine/EngineRules.h"
#include "engine/MonitorStage.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace talvo_test;

namespace
{

bool LongRun()
{
  const char* v = std::getenv("TALVO_LONG_TESTS");
  return v != nullptr && v[0] == '1';
}

double DimTargetOf(std::mt19937_64& rng)
{
  switch (rng() % 4)
  {
  case 0:
    return 1.0;
  case 1:
    return 0.0;
  default:
    return std::exp(-static_cast<double>(rng() % 60) * kDecibelToLog);
  }
}

// Random parameter values of every kind the copies can hold, the handler's own and stray ones.
struct IParamDice
{
  std::mt19937_64& rng;

  int Pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  bool Rare() { return Pick(20) == 0; }
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

  void Change(IEngineFrameParams& p)
  {
    switch (Pick(14))
    {
    case 0:
    case 1:
      p.mBandGain[Pick(5)] = Rare() ? (Pick(2) ? 0.5 : -1.0) : static_cast<double>(Pick(2));
      break;
    case 2:
    case 3:
    case 4:
    {
      // Glides, short and long; now and then far past half the rate, or not a number.
      const int k = Pick(4);
      if (Rare())
        p.mXOverFreq[k] = Pick(3) == 0 ? std::numeric_limits<double>::quiet_NaN() : 30000.0 + Pick(200000);
      else if (Pick(3) == 0)
        p.mXOverFreq[k] = p.mXOverFreq[k] + Uniform(-3.0, 3.0);
      else
        p.mXOverFreq[k] = std::exp(Uniform(std::log(10.0), std::log(22000.0)));
      break;
    }
    case 5:
      // Mostly the two slopes; index 2 hands the rest of a block to the reference.
      p.mFilterSlope = Rare() ? (Pick(2) ? -1 : 2) : Pick(2);
      break;
    case 6:
      p.mProcessingMode = Rare() ? (Pick(2) ? 6 : -1) : Pick(6);
      break;
    case 7:
      p.mMonitorMode = Rare() ? 7 : Pick(5);
      p.mMonitorPlacement = Rare() ? -2 : Pick(4);
      break;
    case 8:
      p.mSwapLeftRight = Rare() ? 2 : Pick(2);
      break;
    case 9:
      p.mByPass = Rare() ? 2 : Pick(2);
      break;
    case 10:
      p.mHostBypassed = Pick(6) == 0;
      break;
    case 11:
      p.mOutputVolume = Rare() ? (Pick(2) ? -144.0 : 700.0) : Pick(97) * 0.5 - 24.0;
      break;
    case 12:
      p.mCHRoute[Pick(5)] = Rare() ? (Pick(2) ? 5 : -1) : Pick(5);
      break;
    default:
      p.mMonitorSideChain = Pick(2);
      break;
    }
  }
};

void StoreCopies(IEngine& e, const IEngineFrameParams& p)
{
  e.mMonitorSideChain = p.mMonitorSideChain;
  for (int b = 0; b < kNumBands; ++b)
  {
    e.mBandGain[b] = p.mBandGain[b];
    e.mCHRoute[b] = p.mCHRoute[b];
  }
  e.mFilterSlope = p.mFilterSlope;
  for (int k = 0; k < kNumXOvers; ++k)
    e.mXOverFreq[k] = p.mXOverFreq[k];
  e.mByPass = p.mByPass;
  e.mHostBypassed = p.mHostBypassed;
  e.mProcessingMode = p.mProcessingMode;
  e.mMonitorMode = p.mMonitorMode;
  e.mMonitorPlacement = p.mMonitorPlacement;
  e.mSwapLeftRight = p.mSwapLeftRight;
  e.mOutputVolume = p.mOutputVolume;
  e.mEnableSideChain = p.mEnableSideChain;
}

// Input of every kind: noise at several levels, silence, the denormal range, values that overflow
// the filters, and samples that are not finite.
void FillInput(std::vector<std::vector<double>>& in, int n, std::mt19937_64& rng)
{
  const int kind = static_cast<int>(rng() % 20);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double level = kind < 12 ? 0.5 : kind < 14 ? 0.0 : kind < 16 ? 1e-310 : kind < 17 ? 1e300 : 1e-3;
  for (auto& ch : in)
    for (int i = 0; i < n; ++i)
      ch[static_cast<size_t>(i)] = noise(rng) * level;
  if (kind == 19)
  {
    const double odd[3] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 4; ++k)
      in[rng() % in.size()][rng() % static_cast<uint64_t>(n)] = odd[rng() % 3];
  }
}

int BlockSize(std::mt19937_64& rng)
{
  switch (rng() % 10)
  {
  case 0:
  case 1:
    return 1 + static_cast<int>(rng() % 16);
  case 2:
    return 512 + static_cast<int>(rng() % 7681);
  default:
    return 17 + static_cast<int>(rng() % 1008);
  }
}

struct ILayout
{
  int nIn, nOut, offset;
};

ILayout RandomLayout(std::mt19937_64& rng)
{
  const int nIns[] = {1, 2, 2, 2, 3, 4, 4, 5};
  const int nOuts[] = {1, 2, 2, 2, 2, 3, 10, 12};
  return {nIns[rng() % 8], nOuts[rng() % 8], static_cast<int>(rng() % 2)};
}

} // namespace

TEST(EngineBlockPath, MatchesTheReferenceBitForBitInLongRandomRuns)
{
  const std::vector<EEngineIsa> isas = VectorIsas();
  if (isas.empty())
    GTEST_SKIP() << "no instruction set with a block path on this machine";

  const double seconds = LongRun() ? 1800.0 : 150.0;
  std::mt19937_64 rng(20261216);
  IParamDice dice{rng};
  IEngineRig ref(kEnginePlain);
  std::vector<std::unique_ptr<IEngineRig>> rigs;
  for (EEngineIsa isa : isas)
    rigs.push_back(std::make_unique<IEngineRig>(isa));
  std::vector<IEngineRig*> all = {&ref};
  for (auto& r : rigs)
    all.push_back(r.get());

  IEngineFrameParams cur;
  std::vector<IEngineFrameParams> script;
  std::vector<std::vector<double>> input(4);
  double rate = 48000.0;
  bool proTools = false;
  ILayout layout{2, 2, 0};
  int64_t frames = 0;
  for (int block = 0; frames < static_cast<int64_t>(seconds * 48000.0); ++block)
  {
    SCOPED_TRACE(testing::Message() << "block " << block);
    // Between blocks: a new layout, host, rate or dim target now and then, for every engine alike.
    if (rng() % 30 == 0)
      layout = RandomLayout(rng);
    if (rng() % 200 == 0)
      proTools = !proTools;
    if (rng() % 150 == 0)
    {
      const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
      rate = rates[rng() % 6];
      for (IEngineRig* r : all)
      {
        r->engine->mSampleRateCache = rate;
        r->engine->RetuneEngine();
      }
    }
    if (rng() % 40 == 0)
    {
      const double target = DimTargetOf(rng);
      for (IEngineRig* r : all)
        r->engine->mDimRamp.SetTarget(target);
    }
    if (rng() % 25 == 0)
      cur.mEnableSideChain = static_cast<int>(rng() % 2);

    const int n = BlockSize(rng);
    for (auto& ch : input)
      ch.resize(static_cast<size_t>(n));
    FillInput(input, n, rng);

    // Most blocks take their values from a script with changes inside the block, in bursts or
    // not at all; the others from the copies, set before the block.
    const bool scripted = rng() % 4 != 0;
    const int activity = static_cast<int>(rng() % 4);
    script.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
      if (scripted && activity > 0)
      {
        const bool burst = activity == 3 && rng() % 64 == 0;
        const int changes =
            burst ? 1 + static_cast<int>(rng() % 6) : (rng() % (activity == 1 ? 2000 : 200) == 0);
        for (int c = 0; c < changes; ++c)
          dice.Change(cur);
      }
      else if (!scripted && i == 0)
      {
        for (int c = 0; c < activity; ++c)
          dice.Change(cur);
      }
      script[static_cast<size_t>(i)] = cur;
    }

    IEngineBlockInfo info;
    info.nInputsConnected = layout.nIn;
    info.nOutputsConnected = layout.nOut;
    info.sideChainOffset = layout.offset;
    info.crossoversJump = proTools;
    // Now and then in place: the outputs are the inputs' buffers.
    const bool inPlace = rng() % 8 == 0;
    for (IEngineRig* r : all)
    {
      r->Frames(n);
      for (int c = 0; c < 4; ++c)
        r->in[static_cast<size_t>(c)] = input[static_cast<size_t>(c)];
      for (auto& ch : r->out)
        std::fill(ch.begin(), ch.end(), -7.25); // untouched outputs keep it
      if (inPlace)
        for (int c = 0; c < 4; ++c)
          r->outPtr[static_cast<size_t>(c)] = r->inPtr[static_cast<size_t>(c)];
      if (scripted)
        r->engine->mScript = script.data();
      else
        StoreCopies(*r->engine, cur);
      r->Run(n, info);
      r->engine->mScript = nullptr;
    }

    for (auto& r : rigs)
    {
      SCOPED_TRACE(EngineIsaName(r->engine->SelectedEngineIsa()));
      for (size_t c = 0; c < r->outPtr.size(); ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(BitsOf(r->outPtr[c][i]), BitsOf(ref.outPtr[c][i]))
              << "output " << c << " frame " << i << " of " << n << (scripted ? " scripted" : "")
              << (inPlace ? " in place" : "");
      if (block % 64 == 0)
      {
        const std::string diff = EngineStateDifference(*r->engine, *ref.engine);
        ASSERT_EQ(diff, "");
      }
    }
    frames += n;
  }
  for (auto& r : rigs)
  {
    SCOPED_TRACE(EngineIsaName(r->engine->SelectedEngineIsa()));
    EXPECT_EQ(EngineStateDifference(*r->engine, *ref.engine), "");
    // Most frames went through the block path itself, not its fallback.
    EXPECT_GT(r->engine->mBlockPathFrames, static_cast<uint64_t>(frames) * 3 / 4);
  }
  EXPECT_EQ(ref.engine->mBlockPathFrames, 0u);
  std::printf("[ note     ] %.0f s of audio at 48 kHz, %zu instruction sets\n", frames / 48000.0,
              rigs.size());
}

// A writer on another thread changes the copies while blocks run. The block path keeps the values
// it read for each frame; the reference, given the same values frame for frame, must give the same
// bits. Changes must have landed inside blocks for the test to mean anything.
TEST(EngineBlockPath, ChangesFromAnotherThreadTakeEffectAtTheFrameThatReadsThem)
{
  for (EEngineIsa isa : VectorIsas())
  {
    SCOPED_TRACE(EngineIsaName(isa));
    IEngineRig fast(isa), ref(kEnginePlain);
    std::atomic<bool> stop{false};
    std::thread writer;
    // The writer stops however the test ends.
    struct IJoin
    {
      std::atomic<bool>& stop;
      std::thread& t;
      ~IJoin()
      {
        stop = true;
        if (t.joinable())
          t.join();
      }
    } join{stop, writer};
    writer = std::thread(
        [&fast, &stop]
        {
          std::mt19937_64 rng(99);
          IParamDice dice{rng};
          IEngineFrameParams p;
          while (!stop.load())
          {
            dice.Change(p);
            // Only the values the handler gives, so that the block path runs throughout.
            p.mFilterSlope = p.mFilterSlope & 1;
            StoreCopies(*fast.engine, p);
            for (volatile int spin = 0; spin < static_cast<int>(rng() % 2000);)
              spin = spin + 1;
          }
        });
    std::mt19937_64 rng(7);
    std::vector<IEngineFrameParams> log;
    std::vector<std::vector<double>> input(4);
    int blocksChangedInside = 0;
    // Until enough blocks saw a change inside them (the writer may wait for a processor a while).
    for (int block = 0; block < 400 || (blocksChangedInside < 40 && block < 40000); ++block)
    {
      const int n = block % 5 == 0 ? 1 + static_cast<int>(rng() % 8) : 64 + static_cast<int>(rng() % 900);
      for (auto& ch : input)
        ch.resize(static_cast<size_t>(n));
      FillInput(input, n, rng);
      log.assign(static_cast<size_t>(n), IEngineFrameParams());
      IEngineBlockInfo info;
      for (IEngineRig* r : {&fast, &ref})
      {
        r->Frames(n);
        for (int c = 0; c < 4; ++c)
          r->in[static_cast<size_t>(c)] = input[static_cast<size_t>(c)];
      }
      fast.engine->mLog = log.data();
      fast.Run(n, info);
      fast.engine->mLog = nullptr;
      ref.engine->mScript = log.data();
      ref.Run(n, info);
      ref.engine->mScript = nullptr;
      for (int i = 1; i < n; ++i)
        if (std::memcmp(&log[static_cast<size_t>(i)], &log[0], sizeof log[0]) != 0)
        {
          ++blocksChangedInside;
          break;
        }
      for (int c = 0; c < kMaxEngineOutputs + 2; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(BitsOf(fast.out[static_cast<size_t>(c)][static_cast<size_t>(i)]),
                    BitsOf(ref.out[static_cast<size_t>(c)][static_cast<size_t>(i)]))
              << "block " << block << " output " << c << " frame " << i;
    }
    EXPECT_EQ(EngineStateDifference(*fast.engine, *ref.engine), "");
    EXPECT_GE(blocksChangedInside, 40);
    EXPECT_GT(fast.engine->mBlockPathFrames, 0u);
  }
}

// Every copy counts each store once, whichever way it is written, and only stores count.
TEST(EngineBlockPath, EveryCopyCountsItsStores)
{
  auto e = std::make_unique<IEngine>();
  struct ICase
  {
    const char* name;
    std::function<void(IEngine&)> write;
    std::function<void(IEngine&)> read;
  };
  std::vector<ICase> cases = {
      {"bypass", [](IEngine& x) { x.mByPass = 1; }, [](IEngine& x) { (void)x.mByPass.load(); }},
      {"volume", [](IEngine& x) { x.mOutputVolume.store(-3.0, std::memory_order_relaxed); },
       [](IEngine& x) { (void)static_cast<double>(x.mOutputVolume); }},
      {"processing mode", [](IEngine& x) { x.mProcessingMode = 3; }, nullptr},
      {"slope", [](IEngine& x) { x.mFilterSlope.store(1); }, nullptr},
      {"monitor mode", [](IEngine& x) { x.mMonitorMode = 2; }, nullptr},
      {"placement", [](IEngine& x) { x.mMonitorPlacement = 1; }, nullptr},
      {"swap", [](IEngine& x) { x.mSwapLeftRight = 1; }, nullptr},
      {"side chain", [](IEngine& x) { x.mEnableSideChain = 1; }, nullptr},
      {"side-chain monitor", [](IEngine& x) { x.mMonitorSideChain = 1; }, nullptr},
      {"host bypass", [](IEngine& x) { x.mHostBypassed = true; }, nullptr},
  };
  for (int k = 0; k < kNumXOvers; ++k)
    cases.push_back({"crossover", [k](IEngine& x) { x.mXOverFreq[k] = 1000.0 + k; },
                     [k](IEngine& x) { (void)talvo_engine::Relaxed(x.mXOverFreq[k]); }});
  for (int b = 0; b < kNumBands; ++b)
  {
    cases.push_back({"band gain", [b](IEngine& x) { x.mBandGain[b].store(0.0, std::memory_order_relaxed); },
                     [b](IEngine& x) { (void)x.mBandGain[b].load(std::memory_order_relaxed); }});
    cases.push_back({"route", [b](IEngine& x) { x.mCHRoute[b] = 4; }, nullptr});
  }
  for (const ICase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const uint64_t before = e->mCopyChanges.load();
    c.write(*e);
    EXPECT_EQ(e->mCopyChanges.load(), before + 1);
    if (c.read)
    {
      c.read(*e);
      EXPECT_EQ(e->mCopyChanges.load(), before + 1);
    }
  }
}

// The copies change inside blocks, at frames known in advance: an engine whose host-bypass answer,
// asked once per frame by both paths, writes copies that the reference reads before it within a
// frame, so that both paths first see a write at the frame after it. Long runs of light frames lie
// between the writes; every output and the whole state must be the same bits.
TEST(EngineBlockPath, ChangesInsideBlocksTakeEffectAtTheFrameTheReferenceReadsThem)
{
  struct IWritingEngine : IEngine
  {
    // Frame (counted across blocks) and the write made while it asks.
    std::vector<std::pair<int64_t, std::function<void(IEngine&)>>> writes;
    mutable int64_t asked = 0;
    mutable size_t next = 0;
    bool IsHostBypassed() const noexcept override
    {
      IEngine& self = const_cast<IWritingEngine&>(*this);
      while (next < writes.size() && writes[next].first == asked)
        writes[next++].second(self);
      ++asked;
      return false;
    }
  };
  std::mt19937_64 rng(31);
  std::vector<std::pair<int64_t, std::function<void(IEngine&)>>> writes;
  int64_t frame = 0;
  for (int w = 0; w < 400; ++w)
  {
    frame += 1 + static_cast<int64_t>(rng() % (w % 3 == 0 ? 40 : 900));
    const int what = static_cast<int>(rng() % 8);
    const int which = static_cast<int>(rng() % 5);
    const double value = static_cast<double>(rng() % 1000);
    std::function<void(IEngine&)> write;
    switch (what)
    {
    case 0:
    case 1:
    case 2:
      write = [which, value](IEngine& e) { e.mBandGain[which] = value < 500.0 ? 0.0 : 1.0; };
      break;
    case 3:
      write = [which, value](IEngine& e) { e.mXOverFreq[which % 4] = 100.0 + 10.0 * value; };
      break;
    case 4:
      write = [value](IEngine& e) { e.mFilterSlope = value < 500.0 ? 0 : 1; };
      break;
    case 5:
      write = [value](IEngine& e) { e.mMonitorSideChain = value < 500.0 ? 0 : 1; };
      break;
    case 6:
      // The same value again: counted, and changes nothing.
      write = [which](IEngine& e) { e.mBandGain[which] = e.mBandGain[which].load(); };
      break;
    default:
      write = [which](IEngine& e) { e.mXOverFreq[which % 4] = e.mXOverFreq[which % 4].load(); };
      break;
    }
    writes.emplace_back(frame, write);
  }

  for (EEngineIsa isa : VectorIsas())
  {
    SCOPED_TRACE(EngineIsaName(isa));
    IWritingEngine* engines[2];
    IEngineRig fast(isa), ref(kEnginePlain);
    for (int r = 0; r < 2; ++r)
    {
      IEngineRig& rig = r == 0 ? fast : ref;
      auto e = std::make_unique<IWritingEngine>();
      e->mSampleRateCache = 48000.0;
      e->SetUpEngine();
      EXPECT_TRUE(e->SelectEngineIsa(r == 0 ? isa : kEnginePlain));
      e->writes = writes;
      engines[r] = e.get();
      rig.engine = std::move(e);
    }
    std::mt19937_64 blocks(8);
    int64_t done = 0;
    for (int block = 0; done < frame + 100; ++block)
    {
      const int n = 8 + static_cast<int>(blocks() % 1500);
      for (IEngineRig* r : {&fast, &ref})
        r->Frames(n);
      FillInput(fast.in, n, blocks);
      ref.in = fast.in;
      IEngineBlockInfo info;
      fast.Run(n, info);
      ref.Run(n, info);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(BitsOf(fast.out[static_cast<size_t>(c)][static_cast<size_t>(i)]),
                    BitsOf(ref.out[static_cast<size_t>(c)][static_cast<size_t>(i)]))
              << "block " << block << " output " << c << " frame " << done + i;
      ASSERT_EQ(engines[0]->asked, engines[1]->asked) << "block " << block;
      done += n;
    }
    EXPECT_EQ(engines[0]->next, writes.size());
    EXPECT_EQ(EngineStateDifference(*fast.engine, *ref.engine), "");
    EXPECT_EQ(fast.engine->mBlockPathFrames, static_cast<uint64_t>(done));
  }
}

// The instruction set in use is chosen once, from what the machine runs, and each can be forced;
// one the machine lacks is refused and changes nothing.
TEST(EngineBlockPath, InstructionSetsAreChosenFromWhatTheMachineRuns)
{
  EXPECT_TRUE(EngineIsaAvailable(kEnginePlain));
  EXPECT_TRUE(EngineIsaAvailable(BestEngineIsa()));
  if (EngineIsaAvailable(kEngineAvx512))
  {
    EXPECT_TRUE(EngineIsaAvailable(kEngineAvx2));
    EXPECT_EQ(BestEngineIsa(), kEngineAvx512);
  }
  auto e = std::make_unique<IEngine>();
  EXPECT_EQ(e->SelectedEngineIsa(), BestEngineIsa());
  for (EEngineIsa isa : {kEnginePlain, kEngineAvx2, kEngineAvx512})
  {
    const EEngineIsa before = e->SelectedEngineIsa();
    const bool ok = e->SelectEngineIsa(isa);
    EXPECT_EQ(ok, EngineIsaAvailable(isa)) << EngineIsaName(isa);
    EXPECT_EQ(e->SelectedEngineIsa(), ok ? isa : before);
  }
  EXPECT_FALSE(e->SelectEngineIsa(static_cast<EEngineIsa>(kNumEngineIsas)));
  EXPECT_STREQ(EngineIsaName(kEngineAvx512), "avx512");
  EXPECT_STREQ(EngineIsaName(kEngineAvx2), "avx2");
  EXPECT_STREQ(EngineIsaName(kEnginePlain), "plain");
}

// Banks the kernels cannot run as they are (here a section that runs twice per sample) go through
// the reference for the block, and the outputs are the same.
TEST(EngineBlockPath, BanksTheKernelsCannotRunGoThroughTheReference)
{
  for (EEngineIsa isa : VectorIsas())
  {
    SCOPED_TRACE(EngineIsaName(isa));
    IEngineRig fast(isa), ref(kEnginePlain);
    std::mt19937_64 rng(5);
    for (IEngineRig* r : {&fast, &ref})
    {
      r->engine->ChangeBankR().mSplit[1].mHighPass.mSections[1].mType = kBiquadLowPass2x;
      r->Frames(256);
    }
    FillInput(fast.in, 256, rng);
    ref.in = fast.in;
    IEngineBlockInfo info;
    fast.Run(256, info);
    ref.Run(256, info);
    EXPECT_EQ(fast.engine->mBlockPathFrames, 0u);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(BitsOf(fast.out[static_cast<size_t>(c)][static_cast<size_t>(i)]),
                  BitsOf(ref.out[static_cast<size_t>(c)][static_cast<size_t>(i)]));
    EXPECT_EQ(EngineStateDifference(*fast.engine, *ref.engine), "");
  }
}

// Short blocks (1 to 64 frames) one after the other, with the lanes carried from block to block,
// and between them everything that reads or changes the banks from outside: resets, set-ups,
// redesigns, an instruction-set switch (the per-sample reference among them), a read of the whole
// state, a change made to a bank in place, a new dim target. Every output and, after every read,
// the whole state must be the reference's bits.
TEST(EngineBlockPath, LanesCarriedAcrossShortBlocksMatchTheReferenceThroughEveryOutsideStep)
{
  const std::vector<EEngineIsa> isas = VectorIsas();
  if (isas.empty())
    GTEST_SKIP() << "no instruction set with a block path on this machine";
  std::vector<EEngineIsa> switchTo = isas;
  switchTo.push_back(kEnginePlain);

  for (EEngineIsa isa : isas)
  {
    SCOPED_TRACE(EngineIsaName(isa));
    std::mt19937_64 rng(4242 + static_cast<int>(isa));
    IParamDice dice{rng};
    IEngineRig fast(isa), ref(kEnginePlain);
    IEngineFrameParams cur;
    std::vector<IEngineFrameParams> script;
    std::vector<std::vector<double>> input(4);
    int outsideSteps = 0;
    for (int block = 0; block < 6000; ++block)
    {
      SCOPED_TRACE(testing::Message() << "block " << block);
      const int step = static_cast<int>(rng() % 48);
      switch (step)
      {
      case 0:
      {
        // A reset at a new rate: new designs, the banks keep their state.
        const double rates[] = {22050.0, 44100.0, 48000.0, 96000.0};
        const double rate = rates[rng() % 4];
        for (IEngineRig* r : {&fast, &ref})
        {
          r->engine->mSampleRateCache = rate;
          r->engine->RetuneEngine();
        }
        break;
      }
      case 1:
        // The handler's redesign with the copies as the script left them (a slope change).
        for (IEngineRig* r : {&fast, &ref})
        {
          StoreCopies(*r->engine, cur);
          r->engine->RedesignEngineBanks();
        }
        break;
      case 2:
      case 3:
        EXPECT_TRUE(fast.engine->SelectEngineIsa(switchTo[rng() % switchTo.size()]));
        break;
      case 4:
      case 5:
      {
        // A state read: the banks brought up to date, the lanes go on.
        const std::string diff = EngineStateDifference(*fast.engine, *ref.engine);
        ASSERT_EQ(diff, "");
        break;
      }
      case 6:
      {
        // A bank changed in place, on both engines alike; now and then to a value that is not
        // finite, also in a section the slope in use does not run.
        const int which = static_cast<int>(rng() % 64);
        const double odd[3] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
        const double v =
            rng() % 4 == 0 ? odd[rng() % 3] : std::uniform_real_distribution<double>(-0.5, 0.5)(rng);
        for (IEngineRig* r : {&fast, &ref})
        {
          ICrossoverBank& bank = which % 2 ? r->engine->ChangeBankR() : r->engine->ChangeBankL();
          IBiquad& section = bank.mSplit[(which / 2) % 4].mLowPass.mSections[(which / 8) % 4];
          double* const values[4] = {&section.mX1, &section.mX2, &section.mY1, &section.mY2};
          *values[(which / 32 + which) % 4] = v;
        }
        break;
      }
      case 7:
      {
        const double target = DimTargetOf(rng);
        for (IEngineRig* r : {&fast, &ref})
          r->engine->mDimRamp.SetTarget(target);
        break;
      }
      case 8:
        if (rng() % 8 == 0)
          for (IEngineRig* r : {&fast, &ref})
            r->engine->SetUpEngine();
        break;
      default:
        --outsideSteps;
        break;
      }
      ++outsideSteps;

      const int n = 1 + static_cast<int>(rng() % 64);
      for (auto& ch : input)
        ch.resize(static_cast<size_t>(n));
      FillInput(input, n, rng);
      script.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
      {
        if (rng() % 40 == 0)
          dice.Change(cur);
        // The slope the kernels run, mostly; index 2 now and then hands a block to the reference.
        if (cur.mFilterSlope != 0 && cur.mFilterSlope != 1 && rng() % 4 != 0)
          cur.mFilterSlope = 1;
        script[static_cast<size_t>(i)] = cur;
      }
      IEngineBlockInfo info;
      for (IEngineRig* r : {&fast, &ref})
      {
        r->Frames(n);
        for (int c = 0; c < 4; ++c)
          r->in[static_cast<size_t>(c)] = input[static_cast<size_t>(c)];
        r->engine->mScript = script.data();
        r->Run(n, info);
        r->engine->mScript = nullptr;
      }
      for (int c = 0; c < kMaxEngineOutputs + 2; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(BitsOf(fast.out[static_cast<size_t>(c)][static_cast<size_t>(i)]),
                    BitsOf(ref.out[static_cast<size_t>(c)][static_cast<size_t>(i)]))
              << "output " << c << " frame " << i << " of " << n << ", after outside step " << step;
    }
    EXPECT_EQ(EngineStateDifference(*fast.engine, *ref.engine), "");
    EXPECT_GT(outsideSteps, 500);
    EXPECT_GT(fast.engine->mBlockPathFrames, 50000u);
  }
}
