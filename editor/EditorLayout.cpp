// The editor's layout: the fonts, the two overlays, the mouse options, the corner resizer, the draw
// scale's limits, the key handler, and the 41 controls in their order. The order is the context's
// control list, so it decides which control is drawn over which and which one a click reaches.
#include "editor/EditorPieces.h"

#include "editor/IControlsQM.h"
#include "kit/IGraphics.h"

using namespace iplug;

namespace
{
using iplug::IBitmap;
using iplug::IColor;
using iplug::IGraphics;
using iplug::IRECT;
using iplug::IText;

// The text styles of the layout's own controls: centred in both directions, with the text entry's
// white background and black text.
IText ControlStyle(float size, const IColor& color)
{
  return IText(size, color, "Verdana Bold", iplug::kAlignCenter, iplug::kVAlignMiddle, 0.0f,
               IColor(255, 255, 255, 255), IColor(255, 0, 0, 0));
}

IBitmap Load(IGraphics* ui, const char* file, int frames)
{
  return ui->LoadBitmap(file, frames, false, 0.0f);
}

// Attaches control with tag and the empty group; gives it tooltip when there is one.
void Attach(IGraphics* ui, iplug::IControl* control, int tag = iplug::kNoTag, const char* tooltip = nullptr)
{
  ui->AttachControl(control, tag, "");
  if (tooltip)
    ui->GetControl(ui->NControls() - 1)->SetTooltip(tooltip);
}
} // namespace

void LayOutEditor(TALVO& plug, IGraphics* ui)
{
  if (!ui || ui->NControls() != 0)
    return;

  ui->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  ui->LoadFont("Verdana Normal", "verdana.ttf");
  ui->LoadFont("Verdana Bold", "verdanab.ttf");

  ui->AttachTextEntryControl();
  ui->AttachPopupMenuControl(IText(19.0f, IColor(255, 0, 0, 0), "Roboto-Regular", iplug::kAlignCenter,
                                   iplug::kVAlignTop, 0.0f, IColor(255, 255, 255, 255), IColor(255, 0, 0, 0)),
                             IRECT(0, 0, 0, 0));
  ui->EnableMultiTouch(false);
  ui->EnableMouseOver(true);

  // The resizer only rescales: no size tags.
  const IRECT graphics(0.0f, 0.0f, static_cast<float>(ui->Width()), static_cast<float>(ui->Height()));
  ui->AttachCornerResizer(new IBCornerResizerControlQM(graphics, Load(ui, "button_resize.png", 2), -1, -1,
                                                       kCmdGUIRescaled, kCmdResetGUIScale, 0.0f, 0.0f),
                          iplug::kResizeScale, false);

  double lo = 0.0, hi = 0.0;
  plug.GetParam(kGUIScale)->GetRange(lo, hi);
  ui->SetScaleConstraints(static_cast<float>(lo), static_cast<float>(hi));

  ui->SetKeyHandlerFunc(KeyHandlerFunction(ui));

  const IText dimValueStyle = ControlStyle(16.0f, IColor(255, 64, 63, 65));
  const IText volumeStyle = ControlStyle(16.0f, IColor(255, 255, 255, 255));
  const IText crossoverStyle = ControlStyle(14.0f, IColor(255, 64, 63, 65));

  // 0-3: the parameters without a visible control of their own still get the plug-in's values.
  for (int paramIdx : {kGUIScale, kToggleTooltips, kEnableKeyboardControl, kOnlineUpdateCheck})
    Attach(ui, new IVParameterControlHiddenQM(IRECT(0, 0, 0, 0), paramIdx, iplug::IControlActionFunc()));

  // 4-6: the background, the plug-in menu and the update icon.
  Attach(ui, new IBBitmapControlQM(0, 0, Load(ui, "background.png", 1)));

  WDL_String changelog;
  changelog.SetFormatted(1024, "%s/products/%s#Changelog", kMakerWebServer, "TALVO");
  WDL_PtrList<IParam> extraParams;
  for (int i = 0; i < plug.mExtraParams.GetSize(); ++i)
    extraParams.Add(plug.mExtraParams.Get(i));
  Attach(ui,
         new IBInfoMenuQM(&plug, 34, 95, Load(ui, "pluginmenu.png", 2), kCmdAbout, kCmdCheckForUpdate,
                          &plug.mDataFolder, changelog.Get(), kToggleTooltips, -1, -1, -1, kCmdResetGUIScale,
                          kCmdSetMinGUIScale, {kEnableKeyboardControl}, {kCmdSaveToDefault},
                          {"Save to default"}, extraParams, plug.mExtraParamBaseTag),
         kCtrlTagInfoMenu, "Plugin info and options");
  // Its tooltip is its own.
  Attach(ui, new IBUpdateControlQM(65, 95, Load(ui, "iconupdateavailable.png", 2), kCmdCheckForUpdate));

  // 7-12: bypass, dim, the dim amount, the output volume, processing mode and filter slope.
  Attach(ui, new IBSwitchControlQM(461, 28, Load(ui, "bypass.png", 2), kByPass), iplug::kNoTag,
         "Bypass off/on (key m)");
  Attach(ui, new IBSwitchControlQM(424, 373, Load(ui, "dim.png", 2), kDimOnOff), iplug::kNoTag,
         "Dim off/on (key p)");
  Attach(ui,
         new IVParameterControlQM(IRECT(430, 445, 488, 465), kDimVal, dimValueStyle, iplug::kVertical, false,
                                  false, 4.0),
         iplug::kNoTag, "Dim val");
  Attach(ui,
         new IBKnobMultiControlQM(300, 373, kOutputVolume, Load(ui, "knob_vol.png", 31), volumeStyle,
                                  IColor(128, 36, 36, 36), 10, iplug::kVertical, false, true, true, 1, false,
                                  true, 4.0, 0.0f),
         iplug::kNoTag, "Output volume");
  Attach(ui,
         new IBPopupMenuQM(47, 377, kProcessingMode, Load(ui, "chmode.png", 6), false,
                           iplug::IControlActionFunc(), false, false),
         iplug::kNoTag, "Processing mode");
  Attach(ui,
         new IBPopupMenuQM(47, 437, kFilterSlope, Load(ui, "slopes.png", 2), false,
                           iplug::IControlActionFunc(), false, false),
         iplug::kNoTag, "Filter slope");

  // 13-22: the band mutes, then the band solos, LF to HF; the plug-in finds them by their tags.
  struct Band
  {
    float x;
    const char* mute;
    const char* solo;
    const char* muteTip;
    const char* soloTip;
  };
  static const Band bands[5] = {
      {43, "lfmute.png", "lfsolo.png", "LF mute (key q)", "LF solo (key a)"},
      {136, "lmfmute.png", "lmfsolo.png", "LMF mute (key w)", "LMF solo (key s)"},
      {229, "mfmute.png", "mfsolo.png", "MF mute (key e)", "MF solo (key d)"},
      {322, "hmfmute.png", "hmfsolo.png", "HMF mute (key r)", "HMF solo (key f)"},
      {415, "hfmute.png", "hfsolo.png", "HF mute (key t)", "HF solo (key g)"},
  };
  for (int b = 0; b < 5; ++b)
    Attach(ui, new IBSwitchControlQM(bands[b].x, 132, Load(ui, bands[b].mute, 2), kLFMute + b),
           BandSwitchTag(kLFMute + b), bands[b].muteTip);
  for (int b = 0; b < 5; ++b)
    Attach(ui, new IBSwitchControlQM(bands[b].x, 230, Load(ui, bands[b].solo, 2), kLFSolo + b),
           BandSwitchTag(kLFSolo + b), bands[b].soloTip);

  // 23-27: the channel routes of the five bands, one bitmap for all.
  static const int routeX[5] = {57, 151, 245, 339, 433};
  static const char* const routeTips[5] = {"CH route 1", "CH route 2", "CH route 3", "CH route 4",
                                           "CH route 5"};
  const IBitmap route = Load(ui, "chbutton.png", 5);
  for (int i = 0; i < 5; ++i)
    Attach(ui,
           new IBPopupMenuQM(routeX[i], 325, kCHRoute1 + i, route, false, iplug::IControlActionFunc(), false,
                             false),
           iplug::kNoTag, routeTips[i]);

  // 28-29: placement and monitor mode. With toggle-off a click on the lit button goes back to
  // stereo.
  Attach(ui, new IBSwitchControlQM(179, 349, Load(ui, "monitorcenter.png", 4), kMonitorPlacement),
         iplug::kNoTag, "Monitor placement");
  const IBitmap left = Load(ui, "L.png", 2);
  const IBitmap right = Load(ui, "R.png", 2);
  const IBitmap mid = Load(ui, "M.png", 2);
  const IBitmap side = Load(ui, "S.png", 2);
  Attach(ui,
         new IBRadioButtonsControl4(IRECT(179, 371, 284, 476), kMonitorMode, IRECT(179, 371, 231, 423), left,
                                    IRECT(232, 371, 284, 423), right, IRECT(179, 424, 231, 476), mid,
                                    IRECT(232, 424, 284, 476), side, true),
         iplug::kNoTag, "Monitor mode (keys i,o,k,l)");

  // 30-37: each crossover frequency's knob and value box, both held between the neighbouring
  // frequencies (the ends by the parameter's own range).
  static const int xoverX[4] = {104, 197, 290, 383};
  static const char* const xoverTips[4] = {"XOver1 freq.", "XOver2 freq.", "XOver3 freq.", "XOver4 freq."};
  const IBitmap knob = Load(ui, "knob_xover1.png", 51);
  for (int k = 0; k < 4; ++k)
  {
    const int own = kXOver1Freq + k;
    const int lower = k == 0 ? -1 : own - 1;
    const int upper = k == 3 ? -1 : own + 1;
    const int x = xoverX[k];
    Attach(ui,
           new IBKnobMultiControlRangeQM(x, 28, own, knob, crossoverStyle, IColor(255, 0, 0, 0), 6,
                                         iplug::kVertical, true, false, false, 1, false, true, 16.0, 0.0f,
                                         own, lower, upper, 1.0),
           iplug::kNoTag, xoverTips[k]);
    const float l = static_cast<float>(x);
    Attach(ui,
           new IVParameterControlRangeQM(IRECT(l, 99, l + 60, 119), own, crossoverStyle, iplug::kVertical,
                                         false, false, 16.0, own, lower, upper, 1.0),
           iplug::kNoTag, xoverTips[k]);
  }

  // 38-40: swap, side chain and its monitor, one bitmap for the three.
  const IBitmap lr = Load(ui, "lr_switch.png", 2);
  Attach(ui, new IBSwitchControlQM(289, 360, lr, kSwapLeftRight), iplug::kNoTag,
         "Swap left/right off/on (key n)");
  Attach(ui, new IBSwitchControlQM(320, 476, lr, kEnableSideChain), iplug::kNoTag,
         "Enable side chain off/on");
  Attach(ui, new IBSwitchControlQM(352, 476, lr, kMonitorSideChain), iplug::kNoTag,
         "Monitor side chain off/on (key h)");

  plug.mControlsBuilt = true;
  plug.UpdateControlStates();
}
