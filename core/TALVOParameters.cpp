// The parameter table: the 34 host parameters, their defaults taken from the copies, and the
// extra parameter "Fixed GUI Scale" (InitParameters).

#include "core/TALVO.h"

#include <initializer_list>
#include <memory>

using namespace iplug;

namespace
{
// Gives the texts to the values 0, 1, 2 and so on in the order they are listed, so {"Off", "On"}
// labels 0 as "Off" and 1 as "On".
void AddDisplayTexts(IParam* param, std::initializer_list<const char*> texts)
{
  int value = 0;
  for (const char* text : texts)
    param->SetDisplayText(value++, text);
}

// A two-value enum (0 and 1) labelled Off and On. With the default flags of 0 the switch can be
// automated, so the GUI switches pass kFlagCannotAutomate.
void InitSwitch(IParam* param, const char* name, int defaultValue, const char* group, int flags = 0)
{
  param->InitEnum(name, defaultValue, 2, "", flags, group);
  AddDisplayTexts(param, {"Off", "On"});
}
} // namespace

// Each default is read from its copy as the copies stand at the call. Calling this after the
// copies are set gives the parameters and the copies the same starting values.
void TALVO::InitParameters()
{
  // The pow curve maps a normalized position x to min + x^4 * (max - min). Over 10 to 22000 Hz,
  // the middle position 0.5 gives 10 + 0.0625 * 21990, about 1384 Hz, so most of the travel is
  // given to the low frequencies.
  const IParam::ShapePowCurve xOverShape(4.0);
  const char* const kProcessing = "Processing";

  // The range runs from 0.5 to 3.0 in steps of 0.01 and cannot be automated, so a host automation
  // lane never resizes the editor.
  GetParam(kGUIScale)->InitDouble("GUI Scale", mGUIScale.load(), 0.5, 3.0, 0.01, "",
                                  IParam::kFlagCannotAutomate, "GUI", IParam::ShapeLinear(),
                                  IParam::kUnitCustom);
  InitSwitch(GetParam(kToggleTooltips), "Toggle Tooltips", mTooltips.load(), "GUI",
             IParam::kFlagCannotAutomate);

  GetParam(kByPass)->InitEnum("ByPass Off/On", mByPass.load(), 2, "", 0, kProcessing);
  AddDisplayTexts(GetParam(kByPass), {"Off", "In"});

  GetParam(kProcessingMode)->InitEnum("Processing Mode", mProcessingMode.load(), 6, "", 0, kProcessing);
  AddDisplayTexts(GetParam(kProcessingMode),
                  {"Stereo", "Left", "Right", "Mid/Sum", "Side/Diff", "MultiChannel"});

  const char* const kXOverNames[kNumXOvers] = {"XOver1 Freq.", "XOver2 Freq.", "XOver3 Freq.",
                                               "XOver4 Freq."};
  // The crossover parameters sit at consecutive indices from kXOver1Freq. Index i here matches
  // mXOverFreq[i] and kXOverNames[i].
  for (int i = 0; i < kNumXOvers; ++i)
    GetParam(kXOver1Freq + i)
        ->InitDouble(kXOverNames[i], mXOverFreq[i].load(), 10.0, 22000.0, 1.0, "Hz", 0, kProcessing,
                     xOverShape, IParam::kUnitCustom);

  GetParam(kFilterSlope)->InitEnum("Filter Slope", mFilterSlope.load(), 2, "", 0, kProcessing);
  AddDisplayTexts(GetParam(kFilterSlope), {"24 dB/Oct", "48 dB/Oct"});

  const char* const kMuteNames[kNumBands] = {"LF Mute", "LMF Mute", "MF Mute", "HMF Mute", "HF Mute"};
  const char* const kSoloNames[kNumBands] = {"LF Solo", "LMF Solo", "MF Solo", "HMF Solo", "HF Solo"};
  const char* const kBandGroups[kNumBands] = {"Band LF", "Band LMF", "Band MF", "Band HMF", "Band HF"};
  // The mutes take consecutive indices from kLFMute and the solos from kLFSolo. The band-switch
  // loops that run from kLFMute to kHFSolo rely on the solos following the mutes in band order.
  for (int b = 0; b < kNumBands; ++b)
    InitSwitch(GetParam(kLFMute + b), kMuteNames[b], mBandMute[b].load(), kBandGroups[b]);
  for (int b = 0; b < kNumBands; ++b)
    InitSwitch(GetParam(kLFSolo + b), kSoloNames[b], mBandSolo[b].load(), kBandGroups[b]);

  GetParam(kMonitorMode)->InitEnum("Monitor Mode", mMonitorMode.load(), 5, "", 0, kProcessing);
  AddDisplayTexts(GetParam(kMonitorMode), {"Stereo", "Left", "Right", "Mid/Sum", "Side/Diff"});

  InitSwitch(GetParam(kDimOnOff), "Dim Off/On", mDimOn.load(), kProcessing);
  GetParam(kDimVal)->InitDouble("Dim Val", mDimVal.load(), -60.0, 0.0, 0.1, "dB", 0, kProcessing,
                                IParam::ShapeLinear(), IParam::kUnitCustom);
  GetParam(kOutputVolume)
      ->InitDouble("Output Volume", mOutputVolume.load(), -24.0, 24.0, 0.5, "dB", 0, kProcessing,
                   IParam::ShapeLinear(), IParam::kUnitCustom);

  GetParam(kMonitorPlacement)->InitEnum("Monitor Placement", mMonitorPlacement.load(), 4, "", 0, kProcessing);
  AddDisplayTexts(GetParam(kMonitorPlacement), {"Off", "Center", "Left", "Right"});

  const char* const kRouteNames[kNumBands] = {"CH Route 1", "CH Route 2", "CH Route 3", "CH Route 4",
                                              "CH Route 5"};
  // Each band gets a five-value route. Value n selects output pair 2n+1 to 2n+2, so 0 is "1-2" and
  // 4 is "9-10".
  for (int b = 0; b < kNumBands; ++b)
  {
    IParam* route = GetParam(kCHRoute1 + b);
    route->InitEnum(kRouteNames[b], mCHRoute[b].load(), 5, "", 0, kProcessing);
    AddDisplayTexts(route, {"0: 1-2", "1: 3-4", "2: 5-6", "3: 7-8", "4: 9-10"});
  }

  InitSwitch(GetParam(kEnableKeyboardControl), "Enable Keyboard Control", mKeyboardControl, "GUI",
             IParam::kFlagCannotAutomate);
  InitSwitch(GetParam(kSwapLeftRight), "Swap Left/Right", mSwapLeftRight.load(), kProcessing);
  InitSwitch(GetParam(kOnlineUpdateCheck), "Online Update Check", mOnlineUpdateCheck, "GUI",
             IParam::kFlagCannotAutomate);
  InitSwitch(GetParam(kEnableSideChain), "Enable side chain", mEnableSideChain.load(), kProcessing);
  InitSwitch(GetParam(kMonitorSideChain), "Monitor side chain", mMonitorSideChain.load(), kProcessing);

  mExtraParamBaseTag = kCmdFixedGUIScaleBase;

  // The value v shows 50 + 25v percent. The default 2 is "100%", and the 11 entries reach "300%"
  // at v = 10.
  auto fixedScale = std::make_unique<IParam>();
  fixedScale->InitEnum("Fixed GUI Scale", 2, 11, "", 0, "");
  AddDisplayTexts(fixedScale.get(),
                  {"50%", "75%", "100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"});
  // A list that cannot grow leaves the parameter out (and frees it).
  if (mExtraParams.Add(fixedScale.get()))
    fixedScale.release();
}
