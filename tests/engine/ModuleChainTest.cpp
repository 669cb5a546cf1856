/*
 * Checks IModuleChain against a fake module that computes in·gain + offset and logs every call it
 * gets. AddModule takes raw pointers, which the chain deletes from the head when it is destroyed.
 * Prepare passes the channel count, block size and rate to each module in order. ProcessBlock runs
 * only active modules, each on the previous one's result; without Prepare, or with a negative
 * frame count, it writes nothing. Comparing whole logs checks the order of calls as well as the
 * calls themselves.
 */
#include "engine/ModuleChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// out = in · gain + offset on every channel; logs every call the chain makes.
class FakeModule : public IDSPModule
{
public:
  // The log is held by reference and the destructor writes to it, so the log must outlive the
  // module.
  FakeModule(std::string name, Log& log, double gain, double offset, bool active = true)
      : mName(std::move(name)), mLog(log), mGain(gain), mOffset(offset), mActive(active)
  {
  }
  ~FakeModule() override { mLog.push_back(mName + " deleted"); }

  // mNumChannels comes only from SetNumChannels, so before Prepare this loop writes nothing. A
  // channel with a null input or output is skipped.
  void Process(double** inputs, double** outputs, int32_t numFrames) override
  {
    mLog.push_back(mName + " process " + std::to_string(numFrames));
    for (int32_t c = 0; c < mNumChannels; ++c)
    {
      if (inputs[c] == nullptr || outputs[c] == nullptr)
        continue;
      for (int32_t i = 0; i < numFrames; ++i)
        outputs[c][i] = inputs[c][i] * mGain + mOffset;
    }
  }
  void SetNumChannels(int32_t n) override
  {
    mNumChannels = n;
    mLog.push_back(mName + " channels " + std::to_string(n));
  }
  void SetFramesPerBlock(int32_t n) override { mLog.push_back(mName + " frames " + std::to_string(n)); }
  // int(sr) truncates, so 96000.0 logs as "rate 96000".
  void SetSampleRate(double sr) override { mLog.push_back(mName + " rate " + std::to_string(int(sr))); }
  bool IsActive() override { return mActive; }

private:
  std::string mName;
  Log& mLog;
  double mGain;
  double mOffset;
  bool mActive;
  int32_t mNumChannels = 0;
};

struct ModuleSetup
{
  double gain;
  double offset;
  bool active;
};

constexpr int kFrames = 4;

class ModuleChainTest : public testing::Test
{
protected:
  // Declared before mChain, so it is destroyed after the chain; the modules' destructor messages
  // still have a live log to write to.
  Log mLog;
  IModuleChain mChain;
  // Outputs start at 7.0, which no case computes, so any 7.0 left afterwards marks a value that
  // was never written.
  double mIn[2][kFrames] = {{1.0, 2.0, 3.0, 4.0}, {-1.0, -2.0, -3.0, -4.0}};
  double mOut[2][kFrames] = {{7.0, 7.0, 7.0, 7.0}, {7.0, 7.0, 7.0, 7.0}};
  double* mInputs[2] = {mIn[0], mIn[1]};
  double* mOutputs[2] = {mOut[0], mOut[1]};

  // The chain takes the raw pointer and deletes it when destroyed. The returned pointer is only
  // compared for identity.
  IDSPModule* Add(const std::string& name, double gain, double offset, bool active = true)
  {
    auto* m = new FakeModule(name, mLog, gain, offset, active);
    mChain.AddModule(m);
    return m;
  }
};
} // namespace

TEST_F(ModuleChainTest, EmptyChainCopiesInputsToOutputs)
{
  mChain.Prepare(2, kFrames, 48000.0);
  mChain.ProcessBlock(mInputs, mOutputs, kFrames);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i)
      EXPECT_EQ(mOut[c][i], mIn[c][i]);
}

// Without Prepare, not even the copy that the empty chain makes happens.
TEST_F(ModuleChainTest, UnpreparedChainCopiesNothing)
{
  mChain.ProcessBlock(mInputs, mOutputs, kFrames);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i)
      EXPECT_EQ(mOut[c][i], 7.0);
}

TEST_F(ModuleChainTest, ActiveModulesRunInOrderEachOnThePreviousResult)
{
  struct Case
  {
    const char* name;
    std::vector<ModuleSetup> modules;
    bool outputsUntouched; // no module ran: outputs keep their old values
    double gain, offset;   // otherwise out = in · gain + offset
  };
  // Worked values: "add then double" gives (x+1)·2 = 2x+2; "double then add" gives 2x+1; the
  // inactive ×0 + 99 module between ×2 and −1 leaves 2x − 1.
  const Case kCases[] = {
      {"add then double", {{1.0, 1.0, true}, {2.0, 0.0, true}}, false, 2.0, 2.0},
      {"double then add", {{2.0, 0.0, true}, {1.0, 1.0, true}}, false, 2.0, 1.0},
      {"inactive ones skipped", {{1.0, 1.0, false}, {3.0, 0.0, true}, {1.0, 10.0, false}}, false, 3.0, 0.0},
      {"inactive between two active",
       {{2.0, 0.0, true}, {0.0, 99.0, false}, {1.0, -1.0, true}},
       false,
       2.0,
       -1.0},
      {"all inactive", {{2.0, 0.0, false}, {1.0, 5.0, false}}, true, 0.0, 0.0},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.name);
    Log log;
    IModuleChain chain;
    for (const ModuleSetup& m : c.modules)
      chain.AddModule(new FakeModule("m", log, m.gain, m.offset, m.active));
    chain.Prepare(2, kFrames, 44100.0);
    double in[2][kFrames] = {{1.0, 2.0, 3.0, 4.0}, {-1.0, -2.0, -3.0, -4.0}};
    double out[2][kFrames] = {{7.0, 7.0, 7.0, 7.0}, {7.0, 7.0, 7.0, 7.0}};
    double* inputs[2] = {in[0], in[1]};
    double* outputs[2] = {out[0], out[1]};
    chain.ProcessBlock(inputs, outputs, kFrames);
    for (int ch = 0; ch < 2; ++ch)
    {
      for (int i = 0; i < kFrames; ++i)
      {
        const double expected = c.outputsUntouched ? 7.0 : in[ch][i] * c.gain + c.offset;
        ASSERT_EQ(out[ch][i], expected) << "channel " << ch << ", frame " << i;
      }
    }
    // The chain works on its own copy; the inputs are never written.
    EXPECT_EQ(in[0][3], 4.0);
    EXPECT_EQ(in[1][0], -1.0);
  }
}

// AddModule returns the new count and moves the cursor and tail to the new module. A null module
// returns -1 and leaves the count at 4.
TEST_F(ModuleChainTest, AddModuleCountsUpAndMakesTheNewModuleTheCursor)
{
  for (int32_t expected = 1; expected <= 4; ++expected)
  {
    auto* m = new FakeModule("m" + std::to_string(expected), mLog, 1.0, 0.0);
    EXPECT_EQ(mChain.AddModule(m), expected);
    EXPECT_EQ(mChain.NModules(), expected);
    EXPECT_EQ(mChain.ModuleList().mCurrentIndex, expected - 1);
    EXPECT_EQ(mChain.ModuleList().mCurrent->mModule, m);
    EXPECT_EQ(mChain.ModuleList().mTail->mModule, m);
  }
  EXPECT_EQ(mChain.AddModule(nullptr), -1);
  EXPECT_EQ(mChain.NModules(), 4);
}

// An empty chain returns null for any index. With three modules, indices above the end give the
// last module and negative ones give the first, and the cursor moves to whichever module is
// returned. The case order reaches each target from different cursor positions.
TEST_F(ModuleChainTest, GetModuleWalksTheCursorAndStopsAtTheEnds)
{
  EXPECT_EQ(mChain.GetModule(0), nullptr);
  EXPECT_EQ(mChain.GetModule(-1), nullptr);

  IDSPModule* m[3] = {Add("a", 1, 0), Add("b", 1, 0), Add("c", 1, 0)};
  struct Case
  {
    int32_t index;
    int expectedModule;
    int32_t cursorAfter;
  };
  const Case kCases[] = {
      {2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {3, 2, 2}, {-1, 0, 0}, {100, 2, 2}, {-100, 0, 0}, {2, 2, 2}, {1, 1, 1},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(mChain.GetModule(c.index), m[c.expectedModule]);
    EXPECT_EQ(mChain.ModuleList().mCurrentIndex, c.cursorAfter);
    EXPECT_EQ(mChain.ModuleList().mCurrent->mModule, m[c.expectedModule]);
  }
}

// Prepare reaches the inactive module b too, in the order channels, frames, rate, with a before b.
// ProcessBlock calls only a, with the frame count it was given. Leaving the inner scope destroys
// the chain, which deletes a, then b.
TEST_F(ModuleChainTest, PrepareSetsEveryModuleInTurnAndDestructionDeletesFromTheHead)
{
  {
    IModuleChain chain;
    chain.AddModule(new FakeModule("a", mLog, 1, 0));
    chain.AddModule(new FakeModule("b", mLog, 1, 0, false));
    chain.Prepare(2, 512, 96000.0);
    EXPECT_EQ(mLog, (Log{"a channels 2", "a frames 512", "a rate 96000", "b channels 2", "b frames 512",
                         "b rate 96000"}));
    mLog.clear();
    chain.ProcessBlock(mInputs, mOutputs, 3);
    EXPECT_EQ(mLog, (Log{"a process 3"}));
    mLog.clear();
  }
  EXPECT_EQ(mLog, (Log{"a deleted", "b deleted"}));
}

// With channel 1's output null, only channel 0 is doubled. A frame count of -1 calls no module and
// writes no output.
TEST_F(ModuleChainTest, NullChannelsAndNegativeFrameCountsAreSkipped)
{
  Add("a", 2.0, 0.0);
  mChain.Prepare(2, kFrames, 48000.0);
  double* outputs[2] = {mOut[0], nullptr};
  mChain.ProcessBlock(mInputs, outputs, kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    EXPECT_EQ(mOut[0][i], 2.0 * mIn[0][i]);
    EXPECT_EQ(mOut[1][i], 7.0);
  }
  mLog.clear();
  mChain.ProcessBlock(mInputs, mOutputs, -1);
  EXPECT_TRUE(mLog.empty());
  EXPECT_EQ(mOut[1][0], 7.0);
}
