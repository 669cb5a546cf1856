// The plug-in class's members that reach the editor's classes. They belong to TALVO (core/TALVO.h)
// but are defined here, above the core, so that no core source needs an editor header.
#include "core/TALVO.h"
#include "editor/IBSwitchControlQM.h"
#include "kit/IGraphics.h"

using namespace iplug;

bool TALVO::IsShiftClickOn(int paramIdx) const
{
  IGraphics* ui = GetUI();
  if (!ui)
    return false;
  // The switches carry the tags kCtrlTagLFMute..kCtrlTagHFSolo in parameter order.
  const auto* bandSwitch = dynamic_cast<const IBSwitchControlQM*>(ui->GetControlWithTag(paramIdx - 4));
  return bandSwitch && bandSwitch->mMouseDownMod.L && bandSwitch->mMouseDownMod.S;
}
