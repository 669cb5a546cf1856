// The editor's layout, as far as the control classes it attaches exist: the fonts, the two
// overlays, the mouse options, the draw scale's limits and the plug-in menu button (with its tag
// and tooltip). The other controls of the layout join here with their classes.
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

  double lo = 0.0, hi = 0.0;
  GetParam(kGUIScale)->GetRange(lo, hi);
  ui->SetScaleConstraints(static_cast<float>(lo), static_cast<float>(hi));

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

  mControlsBuilt = true;
  UpdateControlStates();
}
