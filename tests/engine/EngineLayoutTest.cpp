// Channel layouts on the engine alone: which inputs feed the main and side-chain pair, which outputs
// are written, empty blocks, in-place buffers.

#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace talvo_test;

namespace
{
constexpr double kUntouched = 1234.5;

// One row of the layout tables. Input counts as a bit set (bit n = n inputs; bits 5 and 6 both
// stand for "5 or more"); output class 1, 2 or 3 (3 = three or more). The side-chain indices of a
// row flagged plusOffset are written without the offset, which the case adds.
struct LayoutRow
{
  bool sideChain;
  unsigned inputs;
  int outClass;
  RefLayout layout;
  bool plusOffset;
};

constexpr unsigned In(int n)
{
  return 1u << n;
}
constexpr unsigned kAnyIn = In(1) | In(2) | In(3) | In(4) | In(5) | In(6);
constexpr unsigned kFiveOrMore = In(5) | In(6);

const LayoutRow kRows[] = {
    // Side chain off.
    {false, kAnyIn, 1, {0, 0, 0, false}, false},
    {false, In(2) | In(3) | In(4), 2, {1, 0, 1, true}, false},
    {false, In(1) | kFiveOrMore, 2, {0, 0, 0, true}, false},
    {false, In(2) | In(4), 3, {1, 0, 1, true}, false},
    {false, In(1) | In(3) | kFiveOrMore, 3, {0, 0, 0, true}, false},
    // Side chain on.
    {true, In(1), 1, {0, 0, 0, false}, false},
    {true, In(2), 1, {0, 1, 1, false}, true},
    {true, In(3), 1, {0, 1, 2, false}, true},
    {true, In(4) | kFiveOrMore, 1, {1, 0, 1, false}, false},
    {true, In(2), 2, {1, 0, 1, true}, false},
    {true, In(3), 2, {1, 2, 2, true}, false},
    {true, In(4), 2, {1, 2, 3, true}, false},
    {true, In(1) | kFiveOrMore, 2, {1, 0, 1, true}, false},
    {true, In(4), 3, {1, 2, 3, true}, false},
    {true, kAnyIn, 3, {1, 0, 1, true}, false},
};

struct LayoutCase
{
  bool sideChain;
  int nIn, nOut, outListSize;
};

// The first row that fits, as the tables are read from the top.
RefLayout Expected(const LayoutCase& c)
{
  const int outClass = c.nOut >= 3 ? 3 : c.nOut;
  const int o = c.outListSize == 2 ? 1 : 0; // the kit's API is always the Audio Unit one
  for (const LayoutRow& row : kRows)
    if (row.sideChain == c.sideChain && (row.inputs & In(c.nIn)) && row.outClass == outClass)
    {
      RefLayout l = row.layout;
      if (row.plusOffset)
      {
        l.sideLeft += o;
        l.sideRight += o;
      }
      return l;
    }
  ADD_FAILURE() << "no row";
  return {};
}

std::vector<LayoutCase> AllCases()
{
  std::vector<LayoutCase> cases;
  for (bool sc : {false, true})
    for (int nIn = 1; nIn <= 6; ++nIn)
    {
      cases.push_back({sc, nIn, 1, 2});
      cases.push_back({sc, nIn, 1, 3}); // a wider list: no side-chain offset
      cases.push_back({sc, nIn, 2, 2});
      cases.push_back({sc, nIn, 3, 3});
      cases.push_back({sc, nIn, 10, 10});
      cases.push_back({sc, nIn, 12, 12});
    }
  return cases;
}

// Runs the instance and the reference side by side on distinct noise per input channel for a few
// blocks, and compares every output value bit for bit; outputs the layout does not write must keep
// what was in them.
void CheckLayout(const LayoutCase& c, int monitorSideChain, int processingMode)
{
  EngineHarness h(44100.0, 128);
  h.SetLayout(c.nIn, c.nOut, c.outListSize, 6);
  Store(h.plug->mEnableSideChain, c.sideChain ? 1 : 0);
  RefParams p;
  p.monitorSideChain = monitorSideChain;
  p.processingMode = processingMode;
  p.bandGain[2] = 0.0; // a muted band, so the bands are really summed
  h.Apply(p);

  const RefLayout layout = Expected(c);
  RefEngine ref;
  ref.Init(RefParams{}, 44100.0);
  ChannelBuffers refOut;
  const int written = std::min(c.nOut, 10);

  for (int block = 0; block < 3; ++block)
  {
    h.NoiseIn(static_cast<uint32_t>(block + 1));
    h.out.Fill(kUntouched);
    refOut.Resize(written, h.nFrames);
    // The reference reads the same buffers before the instance writes (not in place here).
    ref.Block(p, layout, h.in.ptrs.data(), refOut.ptrs.data(), written, h.nFrames);
    h.Run();
    for (int k = 0; k < static_cast<int>(h.out.data.size()); ++k)
      for (int i = 0; i < h.nFrames; ++i)
      {
        if (k < written)
        {
          ASSERT_EQ(h.out.data[k][i], refOut.data[k][i])
              << "block " << block << " output " << k << " frame " << i;
        }
        else
        {
          ASSERT_EQ(h.out.data[k][i], kUntouched) << "output " << k << " written";
        }
      }
  }
}
} // namespace

TEST(EngineLayout, EveryRowOfBothTablesReadsTheChosenInputsAndWritesOnlyItsOutputs)
{
  for (const LayoutCase& c : AllCases())
    for (int monitorSideChain : {0, 1})
    {
      SCOPED_TRACE(testing::Message()
                   << "side chain " << c.sideChain << ", nIn " << c.nIn << ", nOut " << c.nOut
                   << ", output list " << c.outListSize << ", monitor side chain " << monitorSideChain);
      CheckLayout(c, monitorSideChain, kProcessingStereo);
      if (HasFatalFailure())
        return;
    }
}

TEST(EngineLayout, MultichannelWritesPairsOnlyBelowTheConnectedCount)
{
  const LayoutCase kCases[] = {{false, 2, 3, 3}, {false, 2, 5, 5}, {true, 4, 10, 10}, {false, 2, 12, 12}};
  for (const LayoutCase& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << "nOut " << c.nOut);
    CheckLayout(c, 0, kProcessingMultiChannel);
    if (HasFatalFailure())
      return;
  }
}

TEST(EngineLayout, EmptyBlockChangesNoState)
{
  EngineHarness h(44100.0, 64);
  h.NoiseIn(3);
  h.Processor().ProcessBlock(h.in.ptrs.data(), h.out.ptrs.data(), 0);
  h.Processor().ProcessBlock(h.in.ptrs.data(), h.out.ptrs.data(), -5);
  EXPECT_EQ(h.plug->mBandGainSmoother[0].mState, 0.0);
  EXPECT_EQ(h.plug->mDimRamp.mCounter, 0);
  h.Run();
  RefEngine ref;
  ref.Init(RefParams{}, 44100.0);
  ChannelBuffers refOut;
  refOut.Resize(2, h.nFrames);
  ref.Block(RefParams{}, {1, 0, 1, true}, h.in.ptrs.data(), refOut.ptrs.data(), 2, h.nFrames);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < h.nFrames; ++i)
      ASSERT_EQ(h.out.data[k][i], refOut.data[k][i]);
}

// Every input of a frame is read before any output of it is written.
TEST(EngineLayout, InPlaceBuffersGiveTheSameResult)
{
  RefParams p;
  p.bandGain[0] = 0.0;
  p.processingMode = kProcessingMidSum;
  EngineHarness a(48000.0, 256), b(48000.0, 256);
  a.Apply(p);
  b.Apply(p);
  for (int block = 0; block < 3; ++block)
  {
    a.NoiseIn(block + 11u);
    b.NoiseIn(block + 11u);
    a.Run();
    double* inPlaceOut[2] = {b.in.ptrs[0], b.in.ptrs[1]};
    b.Processor().ProcessBlock(b.in.ptrs.data(), inPlaceOut, b.nFrames);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < a.nFrames; ++i)
        ASSERT_EQ(a.out.data[k][i], b.in.data[k][i])
            << "block " << block << " output " << k << " frame " << i;
  }
}
