#pragma once

// What the tests of the kit's Audio Unit layer share: an instance of the kit's test plug-in
// (tests/support/KitTestPlug.h) opened through the plug-in interface as a host opens one, noise
// for its inputs, a scheduled parameter event, and a plug-in that doubles its input for the
// tests that reach the wrapper directly.

#include "kit/IPlugAU.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/KitConfig.h"
#include "tests/support/KitTestPlug.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kit_test
{
// Doubles every connected input into the output of the same index; counts its blocks, its resets
// and the instances destroyed. Parameters "Gain" and "Mode" (enum of 3), three preset slots, none
// initialised; the channel configurations io, the editor view class "Plug_View".
class DoublingPlug : public iplug::IPlugAU
{
public:
  explicit DoublingPlug(const char* io = "1-1 2-2") : IPlugAU(Info(), talvo_test::KitConfig(2, 3, io))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.5);
    GetParam(1)->InitEnum("Mode", 0, 3);
  }
  ~DoublingPlug() override { ++Destroyed(); }

  void OnReset() override { ++resets; }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    for (int c = 0; c < NChannelsConnected(iplug::kOutput); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 2.0 * inputs[c][i];
  }

  static int& Destroyed()
  {
    static int destroyed = 0;
    return destroyed;
  }

  int blocks = 0;
  int resets = 0;

private:
  static iplug::IPlugInstanceInfo Info()
  {
    iplug::IPlugInstanceInfo info;
    info.mCocoaViewFactoryClassName.Set("Plug_View");
    return info;
  }
};

inline std::vector<float> Noise(size_t n, unsigned seed, float level = 0.5f)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> uniform(-level, level);
  std::vector<float> v(n);
  for (float& s : v)
    s = uniform(gen);
  return v;
}

// An immediate change of a parameter at a frame of the next block.
inline TalvoParameterEvent Event(TalvoParameterID id, uint32_t offset, double value)
{
  TalvoParameterEvent e{};
  e.parameter = id;
  e.scope = kTalvoScope_Global;
  e.element = 0;
  e.eventType = kTalvoParameterEvent_Immediate;
  e.bufferOffset = offset;
  e.value = value;
  return e;
}

// A test plug-in's instance through its factory, opened in the widest layout (stereo, stereo side
// chain, stereo output) at 48 kHz, 512 frames, host "Reaper", not initialised; the main input
// connected and delivering a second of noise, the side chain's noise waiting unconnected.
class AUInstance : public ::testing::Test
{
protected:
  static constexpr uint32_t kMaxFrames = 512;
  // The test plug-in's parameters.
  static constexpr TalvoParameterID kGain = 0, kMode = 1, kFreq = 2, kNParams = 3;

  void SetUp() override
  {
    ASSERT_EQ(au.Start("Reaper", 2, 2, 2, 48000.0, kMaxFrames), kTalvoNoErr);
    ASSERT_EQ(au.Connect(kTalvoBus_SideChain, false), kTalvoNoErr);
    au.input[0] = {Noise(48000, 1), Noise(48000, 2)};
    au.input[1] = {Noise(48000, 3), Noise(48000, 4)};
  }

  KitTestPlug& Plug() { return *KitTestPlugBlock::PlugOf(au.Self()); }

  AUTestClient au{&KitTestPlugFactory};
};
} // namespace kit_test
