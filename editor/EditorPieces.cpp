// The editor's pieces handed to the plug-in class, and the band switch's shift-click lookup, the
// one of them that needs the switch's class.

#include "editor/EditorPieces.h"

#include "editor/IBSwitchControlQM.h"
#include "kit/IGraphics.h"

using namespace iplug;

TALVOEditorPieces MakeEditorPieces()
{
  TALVOEditorPieces pieces;
  pieces.mLayout = &LayOutEditor;
  pieces.mKeyShortcut = &RunKeyShortcut;
  pieces.mShiftClickOn = &HoldsShiftClick;
  return pieces;
}

bool HoldsShiftClick(const IGraphics& ui, int controlTag)
{
  const auto* bandSwitch = dynamic_cast<const IBSwitchControlQM*>(ui.GetControlWithTag(controlTag));
  return bandSwitch && bandSwitch->mMouseDownMod.L && bandSwitch->mMouseDownMod.S;
}
