#pragma once

#include "kit/IGraphicsLinux.h"
#include "kit/IPlugAU.h"
#include "tests/support/KitConfig.h"

#include <string>
#include <utility>
#include <vector>

// A plug-in of the kit alone for the editor toolkit's tests: "Gain" -12..12 dB (step 0.5,
// stepped) at 0, "Mode" (enum of 5, texts "A".."E") at 1, "Freq" 20..20000 Hz at 2. Records the
// handler calls and the host's notifications, including editor resizes.
class KitTestPlug : public iplug::IPlugAU, public iplug::IHostCallbacks
{
public:
  KitTestPlug() : IPlugAU(iplug::IPlugInstanceInfo(), talvo_test::KitConfig(3))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.5, "dB", iplug::IParam::kFlagStepped);
    GetParam(1)->InitEnum("Mode", 0, 5);
    const char* texts[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
      GetParam(1)->SetDisplayText(i, texts[i]);
    GetParam(2)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 0.1, "Hz");
    SetHostCallbacks(this);
  }
  ~KitTestPlug() override { SetHostCallbacks(nullptr); }

  void OnParamChange(int paramIdx, iplug::EParamChangeSource source, int) override
  {
    mCalls.push_back({paramIdx, source});
  }
  void OnParameterChanged(int paramIdx, double) override { mHostParams.push_back(paramIdx); }
  void OnEditorResized(int w, int h) override
  {
    if (mLog)
      mLog->push_back("host " + std::to_string(w) + "x" + std::to_string(h));
  }

  std::vector<std::pair<int, iplug::EParamChangeSource>> mCalls;
  std::vector<int> mHostParams;
  std::vector<std::string>* mLog = nullptr;
};
