// The editor's layout: the fonts, the two overlays, the mouse options, the corner resizer, the draw
// scale's limits, the key handler, and the controls in their order. So far the list holds its
// first seven controls (the hidden parameter controls, the background, the plug-in menu button
// and the update icon); the controls of the processing parameters join it from index 7 on.
#include "core/TALVO.h"
#include "editor/IControlsQM.h"
#include "kit/IGraphics.h"

void TALVO::LayoutPlugControls(IGraphics* ui)
{
  if (!ui || ui->NControls() != 0)
    return;

  ui->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  ui->LoadFont("Verdana Normal", "verdana.ttf");
  ui->LoadFont("Verdana Bold", "verdanab.ttf");

  ui->AttachTextEntryControl();
  ui->AttachPopupMenuControl(IText(19.0f, IColor(255, 0, 0, 0), "Roboto-Regular", kAlignCenter, kVAlignTop,
                                   0.0f, IColor(255, 255, 255, 255), IColor(255, 0, 0, 0)),
                             IRECT(0, 0, 0, 0));
  ui->EnableMultiTouch(false);
  ui->EnableMouseOver(true);

  // The resizer only rescales: no size tags.
  const IRECT graphics(0.0f, 0.0f, static_cast<float>(ui->Width()), static_cast<float>(ui->Height()));
  ui->AttachCornerResizer(
      new IBCornerResizerControlQM(graphics, ui->LoadBitmap("button_resize.png", 2, false, 0.0f), -1, -1,
                                   kCmdGUIRescaled, kCmdResetGUIScale, 0.0f, 0.0f),
      kResizeScale, false);

  double lo = 0.0, hi = 0.0;
  GetParam(kGUIScale)->GetRange(lo, hi);
  ui->SetScaleConstraints(static_cast<float>(lo), static_cast<float>(hi));

  ui->SetKeyHandlerFunc(KeyHandlerFunction(ui));

  for (int paramIdx : {kGUIScale, kToggleTooltips, kEnableKeyboardControl, kOnlineUpdateCheck})
    ui->AttachControl(new IVParameterControlHiddenQM(IRECT(0, 0, 0, 0), paramIdx, IControlActionFunc()),
                      kNoTag, "");

  ui->AttachControl(new IBBitmapControlQM(0, 0, ui->LoadBitmap("background.png", 1, false, 0.0f)), kNoTag,
                    "");

  WDL_String changelog;
  changelog.SetFormatted(1024, "%s/products/%s#Changelog", kMakerWebServer, "TALVO");
  WDL_PtrList<IParam> extraParams;
  for (int i = 0; i < mExtraParams.GetSize(); ++i)
    extraParams.Add(mExtraParams.Get(i));
  ui->AttachControl(new IBInfoMenuQM(this, 34, 95, ui->LoadBitmap("pluginmenu.png", 2, false, 0.0f),
                                     kCmdAbout, kCmdCheckForUpdate, &mDataFolder, changelog.Get(),
                                     kToggleTooltips, -1, -1, -1, kCmdResetGUIScale, kCmdSetMinGUIScale,
                                     {kEnableKeyboardControl}, {kCmdSaveToDefault}, {"Save to default"},
                                     extraParams, mExtraParamBaseTag),
                    kCtrlTagInfoMenu, "");
  ui->GetControl(ui->NControls() - 1)->SetTooltip("Plugin info and options");

  ui->AttachControl(new IBUpdateControlQM(65, 95, ui->LoadBitmap("iconupdateavailable.png", 2, false, 0.0f),
                                          kCmdCheckForUpdate),
                    kNoTag, "");

  mControlsBuilt = true;
  UpdateControlStates();
}
