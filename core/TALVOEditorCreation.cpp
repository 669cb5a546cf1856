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
