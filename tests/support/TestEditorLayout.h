#pragma once

#include "core/TALVO.h"
#include "editor/IControlsQM.h"
#include "kit/IGraphics.h"
#include "tests/support/TestResources.h"

#include <string>

// The editor rig's test layout (EditorRig::TestLayout()): at least one control per parameter, at
// places a test can click without the product's artwork, on strips of solid colours that a test
// can tell apart by their pixels; laid out as the real layout leaves a context (controls attached,
// mControlsBuilt set, control states applied):
//
//   index 0          hidden control on kGUIScale (empty rectangle)
//   the ten band switches   IBSwitchControlQM on "sw.png" (2 frames 20 x 10: red, green) in a row
//                    at y 100, x 20 + 30 i, tags kCtrlTagLFMute.., tooltip "<param> tip"
//   placement        IBSwitchControlQM on "quad.png" (4 frames 20 x 10) at (20, 150)
//   kXOver2Freq      two plain controls with the value prompt on: (20, 200, 80, 220), (100, 200, 160, 220)
//   routes 1-5, monitor side chain   IBSwitchControlQM on "sw.png" at y 250, x 20 + 30 i
//   monitor mode     IBRadioButtonsControl4 over (300, 300, 342, 342) with 20 x 20 buttons
//   every other parameter   a plain control with an empty rectangle
//   corner resizer   TestResizer, 20 units, sending kCmdGUIRescaled on every rescale
//   fonts            "font" (DejaVu Sans), for the text entry, the popup menu and the prompts
class TestResizer : public iplug::ICornerResizerControl
{
public:
  using ICornerResizerControl::ICornerResizerControl;
  void OnMouseDown(float, float, const iplug::IMouseMod&) override
  {
    GetUI()->mResizeMode = iplug::kResizeScale;
    GetUI()->mDragResizing = true;
  }
  void OnRescale() override
  {
    ++mRescales;
    GetDelegate()->OnParamChange(kCmdGUIRescaled, iplug::kSourceUI, -1);
  }
  int mRescales = 0;
};

// The rectangle of a switch of the test layout: a band switch, the placement switch, a route
// switch or the monitor side chain's.
inline iplug::IRECT SwitchRect(int paramIdx)
{
  if (paramIdx >= kLFMute && paramIdx <= kHFSolo)
  {
    const float x = 20.0f + 30.0f * static_cast<float>(paramIdx - kLFMute);
    return iplug::IRECT(x, 100, x + 20, 110);
  }
  if (paramIdx == kMonitorPlacement)
    return iplug::IRECT(20, 150, 40, 160);
  const int i = paramIdx == kMonitorSideChain ? 5 : paramIdx - kCHRoute1;
  const float x = 20.0f + 30.0f * static_cast<float>(i);
  return iplug::IRECT(x, 250, x + 20, 260);
}

// The test layout on ui, whose resource folder holds what WriteTestEditorResources writes. A
// context that already has controls keeps them, as the real layout does.
inline void LayoutTestEditor(TALVO& plug, iplug::IGraphics* ui)
{
  if (ui->NControls() != 0)
    return;
  ui->LoadFont("font", "font.ttf");
  ui->AttachTextEntryControl();
  ui->AttachPopupMenuControl(iplug::IText(14.0f, iplug::IColor(255, 0, 0, 0), "font"));
  ui->EnableMouseOver(true);
  ui->AttachCornerResizer(
      new TestResizer(iplug::IRECT(0, 0, static_cast<float>(ui->Width()), static_cast<float>(ui->Height())),
                      20.0f),
      iplug::kResizeScale, false);
  ui->SetScaleConstraints(0.5f, 3.0f);
  const iplug::IBitmap sw = ui->LoadBitmap("sw.png", 2);
  const iplug::IBitmap quad = ui->LoadBitmap("quad.png", 4);
  const iplug::IBitmap button = ui->LoadBitmap("button.png", 2);
  ui->AttachControl(new iplug::IControl(iplug::IRECT(), kGUIScale));
  for (int p = 0; p < kNumParams; ++p)
  {
    if (p == kGUIScale)
      continue;
    const iplug::IRECT r = SwitchRect(p);
    if (p >= kLFMute && p <= kHFSolo)
    {
      ui->AttachControl(new IBSwitchControlQM(r.L, r.T, sw, p), p - 4);
      ui->GetControl(ui->NControls() - 1)
          ->SetTooltip((std::string(plug.GetParam(p)->GetName()) + " tip").c_str());
    }
    else if (p == kMonitorPlacement)
      ui->AttachControl(new IBSwitchControlQM(r.L, r.T, quad, p));
    else if ((p >= kCHRoute1 && p <= kCHRoute5) || p == kMonitorSideChain)
      ui->AttachControl(new IBSwitchControlQM(r.L, r.T, sw, p));
    else if (p == kXOver2Freq)
    {
      for (const iplug::IRECT& box : {iplug::IRECT(20, 200, 80, 220), iplug::IRECT(100, 200, 160, 220)})
      {
        iplug::IControl* c = ui->AttachControl(new iplug::IControl(box, p));
        c->DisablePrompt(false);
        c->SetText(iplug::IText(12.0f, iplug::IColor(255, 0, 0, 0), "font"));
        c->SetTextEntryLength(6);
      }
    }
    else if (p == kMonitorMode)
      ui->AttachControl(new IBRadioButtonsControl4(
          iplug::IRECT(300, 300, 342, 342), p, iplug::IRECT(300, 300, 320, 320), button,
          iplug::IRECT(322, 300, 342, 320), button, iplug::IRECT(300, 322, 320, 342), button,
          iplug::IRECT(322, 322, 342, 342), button, true));
    else
      ui->AttachControl(new iplug::IControl(iplug::IRECT(), p));
  }
  plug.mControlsBuilt = true;
  plug.UpdateControlStates();
}

// The test layout's bitmaps and font, written into res.
inline void WriteTestEditorResources(const TestResources& res)
{
  res.WriteStrip("sw.png", 20, 10, {0xFFFF0000, 0xFF00FF00});
  res.WriteStrip("sw@2x.png", 40, 20, {0xFF0000FF, 0xFFFFFF00});
  res.WriteStrip("quad.png", 20, 10, {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040});
  res.WriteStrip("button.png", 20, 20, {0xFF404040, 0xFFFFFFFF});
  res.CopyFont("font.ttf");
}
