// The plug-in's editor as the kit builds it: the make-graphics function, the installation of the
// two editor functions, and the members that run the editor's pieces (TALVOEditorPieces), which the
// instance was created with.

#include "core/TALVO.h"

#include "kit/IGraphicsLinux.h"

iplug::IGraphics* MakeGraphics(iplug::IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  auto* ui = new iplug::IGraphicsLinux(delegate, width, height, fps, scale);
  ui->SetBundleID(kTALVOBundleID);
  ui->SetSharedResourcesSubPath("TALVO");
  return ui;
}

iplug::IGraphics* TALVO::MakeEditorGraphics()
{
  // Every opening takes the scale as it is now, so the scale survives closing and reopening.
  return MakeGraphics(*this, kEditorWidth, kEditorHeight, kEditorFPS, static_cast<float>(mGUIScale.load()));
}

void TALVO::InitPlugControls()
{
  SetMakeGraphicsFunc([this] { return MakeEditorGraphics(); });
  SetLayoutFunc([this](iplug::IGraphics* ui) { LayoutPlugControls(ui); });
}

void TALVO::LayoutPlugControls(iplug::IGraphics* ui)
{
  if (mEditorPieces.mLayout)
    mEditorPieces.mLayout(*this, ui);
}

bool TALVO::HandleKeyShortcut(const iplug::IKeyPress& key, bool isUp)
{
  return mEditorPieces.mKeyShortcut && mEditorPieces.mKeyShortcut(*this, key, isUp);
}

bool TALVO::IsShiftClickOn(int paramIdx) const
{
  const iplug::IGraphics* ui = GetUI();
  return ui && mEditorPieces.mShiftClickOn && mEditorPieces.mShiftClickOn(*ui, BandSwitchTag(paramIdx));
}
