#pragma once

#include "kit/AUInterface.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

// A plug-in of the kit alone, for the tests of the kit's layers: "Gain" -12..12 dB (step 0.5,
// stepped) at 0, "Mode" (enum of 5, texts "A".."E") at 1, "Freq" 20..20000 Hz at 2; the channel
// configurations io, the editor view class "Plug_View". Records the handler calls and the host's
// notifications, including editor resizes (until a wrapper's component instance takes the
// notifications over, as an Audio Unit host's does).
//
// Its processing is a known function of every input, every parameter and the frame before, so
// that the output shows which frames ran, with which values, and what the plug-in heard before:
// output c is level * (input c + half of side-chain channel c) + a quarter of input c one frame
// earlier, with level = (Gain as an amplitude) * (1 + Mode / 4) * Freq / 1000 (1 with the
// defaults); side-chain channel c is input c + 2 in the configurations that have a side chain.
// The frame before outlives a reset, so that the output shows whether the plug-in ran in between.
class KitTestPlug : public iplug::IPlugAU, public iplug::IHostCallbacks
{
public:
  explicit KitTestPlug(const char* io = "2-2") : IPlugAU(Info(), talvo_test::KitConfig(3, 1, io))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.5, "dB", iplug::IParam::kFlagStepped);
    GetParam(1)->InitEnum("Mode", 0, 5);
    const char* texts[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
      GetParam(1)->SetDisplayText(i, texts[i]);
    GetParam(2)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 0.1, "Hz");
    SetHostCallbacks(this);
  }
  ~KitTestPlug() override
  {
    if (GetHostCallbacks() == this)
      SetHostCallbacks(nullptr);
  }

  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int) override
  {
    mCalls.push_back({paramIdx, source});
    const iplug::IParam* param = GetParam(paramIdx); // null for a command's tag
    mValuesSeen.push_back(param ? param->Value() : 0.0);
  }
  void OnParameterChanged(int paramIdx, double) override { mHostParams.push_back(paramIdx); }
  void OnEditorResized(int w, int h) override
  {
    if (mLog)
      mLog->push_back("host " + std::to_string(w) + "x" + std::to_string(h));
  }

  // [audio-thread] Allocates nothing.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    const double level = std::pow(10.0, GetParam(0)->Value() / 20.0) * (1.0 + GetParam(1)->Value() / 4.0) *
                         GetParam(2)->Value() / 1000.0;
    const int nIn = MaxNChannels(iplug::kInput);
    for (int c = 0; c < MaxNChannels(iplug::kOutput) && c < kMaxChannels; ++c)
      for (int i = 0; i < nFrames; ++i)
      {
        const double in = c < nIn ? inputs[c][i] : 0.0;
        const double side = c + 2 < nIn ? inputs[c + 2][i] : 0.0;
        outputs[c][i] = level * (in + 0.5 * side) + 0.25 * mPrevious[static_cast<size_t>(c)];
        mPrevious[static_cast<size_t>(c)] = in;
      }
    ++mBlocks;
  }
  void OnReset() override
  {
    ++mResets;
    mResetRate = SampleRate();
    mResetBlockSize = BlockSize();
  }

  // Handler calls, with the value each found stored (0 for a command).
  std::vector<std::pair<int, iplug::EParamChangeSource>> mCalls;
  std::vector<double> mValuesSeen;
  std::vector<int> mHostParams;
  std::vector<std::string>* mLog = nullptr;
  // ProcessBlock calls; OnReset calls, with the rate and the block size the last one found.
  int mBlocks = 0;
  int mResets = 0;
  double mResetRate = 0.0;
  int mResetBlockSize = 0;

private:
  static constexpr int kMaxChannels = 8;

  static iplug::IPlugInstanceInfo Info()
  {
    iplug::IPlugInstanceInfo info;
    info.mCocoaViewFactoryClassName.Set("Plug_View");
    return info;
  }

  std::array<double, kMaxChannels> mPrevious{};
};

// The channel configurations of the instances KitTestPlugFactory makes: mono and stereo, each
// without a side chain and with a mono or a stereo one.
constexpr const char* kKitTestPlugChannels = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";

// The block a bundle's factory hands a host for one KitTestPlug: the plug-in interface, then the
// instance at kTalvoInstanceStorageOffset, where the kit's handlers look for it.
struct KitTestPlugBlock
{
  TalvoPlugInInterface iface;
  void* pad[4];
  alignas(std::max_align_t) unsigned char storage[sizeof(KitTestPlug)];

  static TalvoStatus Open(void* self, TalvoComponentInstance instance)
  {
    KitTestPlug* plug = new (static_cast<KitTestPlugBlock*>(self)->storage) KitTestPlug(kKitTestPlugChannels);
    plug->AUWrapper().SetComponentInstance(instance);
    plug->PruneUninitializedPresets();
    return kTalvoNoErr;
  }
  static TalvoStatus Close(void* self)
  {
    PlugOf(self)->~KitTestPlug();
    std::free(self);
    return kTalvoNoErr;
  }
  static KitTestPlug* PlugOf(void* self)
  {
    return std::launder(reinterpret_cast<KitTestPlug*>(static_cast<KitTestPlugBlock*>(self)->storage));
  }
};
static_assert(offsetof(KitTestPlugBlock, storage) == kTalvoInstanceStorageOffset,
              "the instance where the kit's handlers look for it");

// A factory as a bundle has one (AUTestClient au(&KitTestPlugFactory)): a new block with the
// plug-in interface filled in, the instance made when the host opens it.
inline void* KitTestPlugFactory(const void*)
{
  auto* block = static_cast<KitTestPlugBlock*>(std::malloc(sizeof(KitTestPlugBlock)));
  if (!block)
    return nullptr;
  block->iface.Open = &KitTestPlugBlock::Open;
  block->iface.Close = &KitTestPlugBlock::Close;
  block->iface.Lookup = &iplug::IPlugAU::LookupMethod;
  block->iface.reserved = nullptr;
  return block;
}
