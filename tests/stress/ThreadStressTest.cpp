// One instance of the bundle driven through its C interface from three threads at once, as the
// thread contract allows: the audio thread schedules parameter events and renders 256-frame
// blocks; a parameter thread sets all 34 parameters to random values; the main thread saves and
// restores the state, resets, switches the host's bypass, connects and disconnects the side chain
// and sets a bus's format to the one it has. Nothing may fail or turn non-finite, and under
// ThreadSanitizer nothing may race.
//
// TALVO_STRESS_SECONDS sets the length of the run (1 s when unset).

#include "host/PluginBundle.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The whole run, shared by the two hosts.
double StressSeconds()
{
  const char* text = std::getenv("TALVO_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 1.0;
  return (seconds > 0.0 ? seconds : 1.0) / 2.0;
}

// An input callback's noise; each is pulled on the audio thread only.
struct Noise
{
  std::mt19937 gen;
};

TalvoStatus PullNoise(void* userData, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t,
                      uint32_t nFrames, TalvoBufferList* ioData)
{
  Noise& noise = *static_cast<Noise*>(userData);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  for (uint32_t c = 0; c < ioData->numberBuffers; ++c)
    for (uint32_t i = 0; i < nFrames; ++i)
      ioData->buffers[c].data[i] = uniform(noise.gen);
  return kTalvoNoErr;
}

// The state as a host gets it while values change: the size asked first may be too small by the
// time the state is serialised again, so room to spare is given.
std::vector<uint8_t> GetState(AUTestClient& au)
{
  uint32_t size = 0;
  if (au.getPropertyInfo(au.Self(), kTalvoProperty_ClassInfo, kTalvoScope_Global, 0, &size, nullptr) !=
      kTalvoNoErr)
    return {};
  std::vector<uint8_t> state(size + 4096);
  size = static_cast<uint32_t>(state.size());
  if (au.getProperty(au.Self(), kTalvoProperty_ClassInfo, kTalvoScope_Global, 0, state.data(), &size) !=
      kTalvoNoErr)
    return {};
  state.resize(size);
  return state;
}

// Connects bus to noise, or disconnects it for null.
TalvoStatus Connect(AUTestClient& au, TalvoElement bus, Noise* noise)
{
  const TalvoRenderCallbackStruct cb{noise ? &PullNoise : nullptr, noise};
  return au.setProperty(au.Self(), kTalvoProperty_SetRenderCallback, kTalvoScope_Input, bus, &cb, sizeof(cb));
}

struct Range
{
  double min, max;
};

std::atomic<long> gHeard{0};

void Listener(void*, TalvoComponentInstance, TalvoPropertyID, TalvoScope, TalvoElement)
{
  gHeard.fetch_add(1, std::memory_order_relaxed);
}

// A value mostly inside the range, sometimes just outside it.
double RandomValue(std::mt19937& gen, const Range& r)
{
  std::uniform_real_distribution<double> within(r.min, r.max);
  switch (gen() % 10)
  {
  case 0:
    return r.min - 1.0;
  case 1:
    return r.max + 1.0;
  default:
    return within(gen);
  }
}

class ThreadStress : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    setenv("XDG_DATA_HOME", mHome.Path().c_str(), 1);
    std::string error;
    ASSERT_TRUE(mBundle.Load(TALVO_BUNDLE, error)) << error;
  }

  talvo_test::TempFolder mHome{"talvo-stress"};
  IPluginBundle mBundle;
};
} // namespace

TEST_P(ThreadStress, RenderParametersAndStateFromThreeThreads)
{
  AUTestClient au(mBundle.Factory());
  ASSERT_EQ(au.Open(), kTalvoNoErr);
  ASSERT_EQ(au.SetHostName(GetParam()), kTalvoNoErr);
  ASSERT_EQ(au.Format(2, 2, 2, 48000.0), kTalvoNoErr);
  ASSERT_EQ(au.SetU32(kTalvoProperty_MaximumFramesPerSlice, 256), kTalvoNoErr);
  ASSERT_EQ(au.Initialize(), kTalvoNoErr);
  ASSERT_EQ(au.addPropertyListener(au.Self(), kTalvoProperty_ParameterValue, &Listener, nullptr),
            kTalvoNoErr);

  std::vector<Range> ranges;
  ASSERT_EQ(au.GetBytes(kTalvoProperty_ParameterList).size(), 34 * sizeof(TalvoParameterID));
  for (TalvoParameterID id = 0; id < 34; ++id)
  {
    TalvoParameterInfo info;
    uint32_t size = sizeof(info);
    ASSERT_EQ(au.getProperty(au.Self(), kTalvoProperty_ParameterInfo, kTalvoScope_Global, id, &info, &size),
              kTalvoNoErr);
    ranges.push_back({info.minValue, info.maxValue});
  }
  // Both inputs deliver noise for as long as the run lasts.
  Noise mainNoise{std::mt19937(1)}, sideChainNoise{std::mt19937(2)};
  ASSERT_EQ(Connect(au, kTalvoBus_Main, &mainNoise), kTalvoNoErr);
  ASSERT_EQ(Connect(au, kTalvoBus_SideChain, &sideChainNoise), kTalvoNoErr);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0}, paramSets{0}, failures{0}, nonFinite{0};

  std::thread audio(
      [&]
      {
        std::mt19937 gen(2);
        while (!stop.load(std::memory_order_relaxed))
        {
          TalvoParameterEvent events[6];
          const uint32_t n = gen() % 7;
          for (uint32_t i = 0; i < n; ++i)
          {
            const TalvoParameterID id = gen() % 34;
            events[i] = TalvoParameterEvent{id,
                                            kTalvoScope_Global,
                                            0,
                                            kTalvoParameterEvent_Immediate,
                                            static_cast<uint32_t>(gen() % 300),
                                            0,
                                            RandomValue(gen, ranges[id])};
          }
          if (n > 0 && au.scheduleParameters(au.Self(), events, n) != kTalvoNoErr)
            failures.fetch_add(1);
          if (au.RenderBlock(256) != kTalvoNoErr)
            failures.fetch_add(1);
          for (const std::vector<float>& channel : au.output)
            for (const float s : channel)
              if (!std::isfinite(s))
                nonFinite.fetch_add(1);
          blocks.fetch_add(1);
        }
      });
  std::thread parameters(
      [&]
      {
        std::mt19937 gen(3);
        while (!stop.load(std::memory_order_relaxed))
          for (TalvoParameterID id = 0; id < 34; ++id)
          {
            if (au.SetParam(id, RandomValue(gen, ranges[id])) != kTalvoNoErr)
              failures.fetch_add(1);
            paramSets.fetch_add(1);
          }
      });

  // The main thread.
  std::mt19937 gen(4);
  std::vector<uint8_t> state = GetState(au);
  long mainCalls = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(StressSeconds());
  while (std::chrono::steady_clock::now() < until)
  {
    TalvoStatus status = kTalvoNoErr;
    switch (gen() % 7)
    {
    case 0:
      state = GetState(au);
      if (state.empty())
        failures.fetch_add(1);
      break;
    case 1:
      status = au.SetState(state);
      break;
    case 2:
    {
      // A damaged copy: refused or read, never harmful.
      std::vector<uint8_t> damaged = state;
      if (!damaged.empty())
        damaged[gen() % damaged.size()] = static_cast<uint8_t>(gen());
      const TalvoStatus s = au.SetState(damaged);
      if (s != kTalvoNoErr && s != kTalvoErr_InvalidPropertyValue)
        failures.fetch_add(1);
      break;
    }
    case 3:
      status = au.reset(au.Self(), kTalvoScope_Global, 0);
      break;
    case 4:
      status = au.SetU32(kTalvoProperty_BypassEffect, gen() % 2);
      break;
    case 5:
      status = Connect(au, kTalvoBus_SideChain, gen() % 2 == 0 ? &sideChainNoise : nullptr);
      break;
    case 6:
    {
      // The format a bus already has, again: allowed beside render, and it changes nothing.
      static const std::pair<TalvoScope, TalvoElement> kBuses[] = {{kTalvoScope_Input, kTalvoBus_Main},
                                                                   {kTalvoScope_Input, kTalvoBus_SideChain},
                                                                   {kTalvoScope_Output, 0}};
      const auto& [scope, bus] = kBuses[gen() % 3];
      status = au.SetFormat(scope, bus, 48000.0, 2);
      break;
    }
    }
    if (status != kTalvoNoErr)
      failures.fetch_add(1);
    ++mainCalls;
  }
  stop = true;
  audio.join();
  parameters.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(nonFinite.load(), 0);
  EXPECT_GT(blocks.load(), 10);
  EXPECT_GT(paramSets.load(), 34);
  EXPECT_GT(mainCalls, 10);
  EXPECT_GT(gHeard.load(), 0) << "write-backs told the listener";
}

INSTANTIATE_TEST_SUITE_P(Hosts, ThreadStress, ::testing::Values("Reaper", "Pro Tools"));
