// A host's whole life with the loaded bundle, through its entry points only.

#include "host/PluginBundle.h"
#include "tests/support/AUTestClient.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <random>

#ifndef TALVO_BUNDLE
#error "the bundle tests need the path of the bundle"
#endif

namespace
{
// Parameter indices as the host finds them by name in the parameter list.
struct Ids
{
  // Reads the parameter list as packed 4-byte IDs and asks for each ID's info, returning the first
  // one whose name matches exactly; if no name matches, it records a failure and returns 0 so that
  // the test can go on.
  TalvoParameterID byName(AUTestClient& au, const char* name)
  {
    const std::vector<uint8_t> list = au.GetBytes(kTalvoProperty_ParameterList);
    // Trailing bytes that are fewer than 4 are ignored.
    for (size_t at = 0; at + 4 <= list.size(); at += 4)
    {
      TalvoParameterID id;
      std::memcpy(&id, list.data() + at, 4);
      TalvoParameterInfo info;
      uint32_t size = sizeof(info);
      if (au.getProperty(au.Self(), kTalvoProperty_ParameterInfo, kTalvoScope_Global, id, &info, &size) ==
              kTalvoNoErr &&
          std::strcmp(info.name, name) == 0)
        return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
  }
};

// Makes deterministic noise for a given seed: channels times frames samples, uniform in [-0.5,
// 0.5).
std::vector<std::vector<float>> Noise(int channels, size_t frames, unsigned seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<std::vector<float>> data(static_cast<size_t>(channels), std::vector<float>(frames));
  for (auto& channel : data)
    for (float& s : channel)
      s = uniform(gen);
  return data;
}

class HostLife : public ::testing::Test
{
protected:
  static constexpr uint32_t kBlock = 256;
  static constexpr double kRate = 44100.0;

  void SetUp() override
  {
    // The test data home is set before the bundle loads; a failed load stops the test with the
    // loader's message.
    talvo_test::UseTestDataHome();
    std::string error;
    ASSERT_TRUE(mBundle.Load(TALVO_BUNDLE, error)) << error;
  }

  // Opened, named, formatted 2-2 and initialised.
  std::unique_ptr<AUTestClient> Start(const std::vector<uint8_t>* state = nullptr)
  {
    auto au = std::make_unique<AUTestClient>(mBundle.Factory());
    EXPECT_EQ(au->Open(), kTalvoNoErr);
    EXPECT_EQ(au->SetHostName("Logic Pro"), kTalvoNoErr);
    EXPECT_EQ(au->Format(2, 0, 2, kRate), kTalvoNoErr);
    EXPECT_EQ(au->SetU32(kTalvoProperty_MaximumFramesPerSlice, kBlock), kTalvoNoErr);
    // The state is set before Initialize, so the instance starts out with the restored values.
    if (state)
    {
      EXPECT_EQ(au->SetState(*state), kTalvoNoErr);
    }
    EXPECT_EQ(au->Initialize(), kTalvoNoErr);
    return au;
  }

  // Gives the client the whole input, then renders the given number of blocks, appending each
  // block's channels one after the other; 40 blocks of 2 channels give 40 × 2 × 256 = 20480
  // samples.
  static std::vector<float> RenderAll(AUTestClient& au, const std::vector<std::vector<float>>& input,
                                      int blocks)
  {
    au.input[0] = input;
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b)
    {
      EXPECT_EQ(au.RenderBlock(kBlock), kTalvoNoErr);
      for (const auto& channel : au.output)
        all.insert(all.end(), channel.begin(), channel.end());
    }
    return all;
  }

  IPluginBundle mBundle;
};
} // namespace

TEST_F(HostLife, StateSavedAfterAutomationRestoresIntoASecondInstanceThatRendersTheSame)
{
  std::unique_ptr<AUTestClient> a = Start();
  Ids ids;
  const TalvoParameterID mode = ids.byName(*a, "Processing Mode");
  const TalvoParameterID slope = ids.byName(*a, "Filter Slope");
  const TalvoParameterID xover2 = ids.byName(*a, "XOver2 Freq.");
  const TalvoParameterID hmfMute = ids.byName(*a, "HMF Mute");
  const TalvoParameterID lfSolo = ids.byName(*a, "LF Solo");
  const TalvoParameterID dim = ids.byName(*a, "Dim Off/On");
  const TalvoParameterID dimVal = ids.byName(*a, "Dim Val");
  const TalvoParameterID volume = ids.byName(*a, "Output Volume");

  // A few hundred blocks with host changes between blocks and events inside them.
  const int kBlocks = 300;
  // One input covers all 300 blocks: 2 channels of 76800 frames.
  a->input[0] = Noise(2, kBlock * kBlocks, 1);
  for (int b = 0; b < kBlocks; ++b)
  {
    SCOPED_TRACE(b);
    // Runs on blocks 10, 60, …, 260; the last change puts XOver2 at 500 + 7 × 260 = 2320 Hz.
    if (b % 50 == 10)
    {
      ASSERT_EQ(a->SetParam(xover2, 500.0 + 7.0 * b), kTalvoNoErr);
    }
    if (b == 40)
    {
      ASSERT_EQ(a->SetParam(slope, 1.0), kTalvoNoErr);
    }
    // Runs on blocks 5, 25, …, 285. HMF Mute lands at offset b % 256 (265 and 285 wrap to 9 and
    // 29) and alternates 0/1 with (b / 20) % 2. Dim Val lands at offset 200 with -0.1 × b.
    if (b % 20 == 5)
    {
      TalvoParameterEvent events[2] = {};
      for (TalvoParameterEvent& e : events)
      {
        e.scope = kTalvoScope_Global;
        e.eventType = kTalvoParameterEvent_Immediate;
      }
      events[0].parameter = hmfMute;
      events[0].bufferOffset = static_cast<uint32_t>(b % kBlock);
      events[0].value = (b / 20) % 2;
      events[1].parameter = dimVal;
      events[1].bufferOffset = 200;
      events[1].value = -0.1 * b;
      ASSERT_EQ(a->scheduleParameters(a->Self(), events, 2), kTalvoNoErr);
    }
    if (b == 150)
    {
      ASSERT_EQ(a->SetParam(mode, 2.0), kTalvoNoErr);
      ASSERT_EQ(a->SetParam(dim, 1.0), kTalvoNoErr);
      ASSERT_EQ(a->SetParam(lfSolo, 1.0), kTalvoNoErr);
      ASSERT_EQ(a->SetParam(volume, -4.5), kTalvoNoErr);
    }
    ASSERT_EQ(a->RenderBlock(kBlock), kTalvoNoErr);
  }
  EXPECT_EQ(a->GetDouble(kTalvoProperty_Latency), 0.0);
  EXPECT_EQ(a->lastStatus, kTalvoNoErr);
  // The last scheduled Dim Val came in block 285; the same expression is used so that the
  // comparison is exact.
  EXPECT_EQ(a->GetParam(dimVal), -0.1 * 285);

  const std::vector<uint8_t> state = a->GetState();
  ASSERT_EQ(a->lastStatus, kTalvoNoErr);
  ASSERT_GT(state.size(), 32u);
  // The state must be a RIFF blob longer than its headers.
  ASSERT_EQ(std::memcmp(state.data(), "RIFF", 4), 0);

  // B gets the state; C the same values one by one from the host; D nothing.
  std::unique_ptr<AUTestClient> b = Start(&state);
  std::unique_ptr<AUTestClient> c = Start();
  // IDs 0 to 33. B must already hold A's values, and C is given them through the host's setter,
  // one by one.
  for (TalvoParameterID id = 0; id < 34; ++id)
  {
    EXPECT_EQ(b->GetParam(id), a->GetParam(id)) << id;
    ASSERT_EQ(c->SetParam(id, a->GetParam(id)), kTalvoNoErr);
  }
  std::unique_ptr<AUTestClient> d = Start();

  const std::vector<std::vector<float>> x = Noise(2, kBlock * 40, 2);
  const std::vector<float> outB = RenderAll(*b, x, 40);
  EXPECT_EQ(outB, RenderAll(*c, x, 40));
  // D keeps the defaults, so its output must differ; this shows that A's automation changed the
  // sound that B and C reproduce.
  EXPECT_NE(outB, RenderAll(*d, x, 40));
  // The second instance's state is the first one's, byte for byte.
  EXPECT_EQ(b->GetState(), state);

  // Each instance is uninitialised before it is closed.
  for (AUTestClient* au : {a.get(), b.get(), c.get(), d.get()})
  {
    EXPECT_EQ(au->Uninitialize(), kTalvoNoErr);
    EXPECT_EQ(au->Close(), kTalvoNoErr);
  }
}

TEST_F(HostLife, ComponentManagerRouteOfTheBundleRendersAsTheFactoryRoute)
{
  // This path bypasses the bundle loader: it opens the library itself and drives the instance
  // through its single entry function.
  void* handle = dlopen(TALVO_BUNDLE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  const auto entry = reinterpret_cast<TalvoEntryFunction>(dlsym(handle, "TALVO_Entry"));
  ASSERT_NE(entry, nullptr);

  // Packs a pointer into a 64-bit parameter slot.
  const auto word = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
  // Builds a parameter block: the selector, then the arguments in order, with paramCount counting
  // them.
  const auto request = [](int what, std::initializer_list<uint64_t> args)
  {
    TalvoComponentParameters p{};
    p.what = what;
    for (uint64_t a : args)
      p.params[p.paramCount++] = a;
    return p;
  };
  void* instance = nullptr;
  // Open gets the address of `instance`, which the entry fills; every later call passes that
  // instance.
  TalvoComponentParameters p = request(kTalvoComponentOpenSelect, {word(&instance)});
  ASSERT_EQ(entry(&p, &instance), kTalvoNoErr);
  ASSERT_NE(instance, nullptr);
  const auto call = [&](TalvoComponentParameters q) { return entry(&q, instance); };

  const TalvoStreamFormat format{kRate, 2, 32};
  // The same 2-channel, 32-bit format is set on both the input and the output scope.
  for (TalvoScope scope : {kTalvoScope_Input, kTalvoScope_Output})
    ASSERT_EQ(call(request(kTalvoSetPropertySelect,
                           {kTalvoProperty_StreamFormat, scope, 0, word(&format), sizeof(format)})),
              kTalvoNoErr);
  const uint32_t frames = kBlock;
  ASSERT_EQ(call(request(kTalvoSetPropertySelect, {kTalvoProperty_MaximumFramesPerSlice, kTalvoScope_Global,
                                                   0, word(&frames), sizeof(frames)})),
            kTalvoNoErr);
  const char name[] = "Logic Pro";
  ASSERT_EQ(call(request(kTalvoSetPropertySelect,
                         {kTalvoProperty_HostName, kTalvoScope_Global, 0, word(name), sizeof(name)})),
            kTalvoNoErr);
  const std::vector<std::vector<float>> x = Noise(2, kBlock, 3);
  struct Source
  {
    const std::vector<std::vector<float>>* x;
    // Copies n frames of channel c of x into each buffer the instance asks for; x must have at
    // least numberBuffers channels of n frames.
    static TalvoStatus Pull(void* user, TalvoRenderActionFlags*, const TalvoTimeStamp*, uint32_t, uint32_t n,
                            TalvoBufferList* list)
    {
      const Source& s = *static_cast<Source*>(user);
      for (uint32_t c = 0; c < list->numberBuffers; ++c)
        std::memcpy(list->buffers[c].data, (*s.x)[c].data(), n * sizeof(float));
      return kTalvoNoErr;
    }
  } source{&x};
  const TalvoRenderCallbackStruct cb{&Source::Pull, &source};
  ASSERT_EQ(call(request(kTalvoSetPropertySelect,
                         {kTalvoProperty_SetRenderCallback, kTalvoScope_Input, 0, word(&cb), sizeof(cb)})),
            kTalvoNoErr);
  // Initialise only after the format, block size, host name and render callback are all set.
  ASSERT_EQ(call(request(kTalvoInitializeSelect, {})), kTalvoNoErr);
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  TalvoBufferList list{};
  list.numberBuffers = 2;
  for (int c = 0; c < 2; ++c)
    list.buffers[c] = TalvoBuffer{1, kBlock * 4, out[c].data()};
  TalvoRenderActionFlags flags = 0;
  const TalvoTimeStamp stamp{0.0, 0, 0};
  // Renders one block of kBlock frames through the entry, with the flags, timestamp and output
  // list passed as words.
  ASSERT_EQ(call(request(kTalvoRenderSelect, {word(&flags), word(&stamp), 0, kBlock, word(&list)})),
            kTalvoNoErr);
  p = request(kTalvoComponentCloseSelect, {});
  ASSERT_EQ(entry(&p, instance), kTalvoNoErr);

  // A factory-route instance with the same host name, rate and block size, given the same x, must
  // produce bit-identical output.
  std::unique_ptr<AUTestClient> au = Start();
  au->input[0] = x;
  ASSERT_EQ(au->RenderBlock(kBlock), kTalvoNoErr);
  EXPECT_EQ(out[0], au->output[0]);
  EXPECT_EQ(out[1], au->output[1]);
  dlclose(handle);
}
