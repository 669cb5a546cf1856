#pragma once

#include "core/TALVO.h"

// The editor's pieces of the plug-in class (TALVOEditorPieces, core/TALVO.h): the layout, the
// keyboard shortcuts and the band switch's shift-click lookup. Whatever creates a TALVO that has
// the editor hands it these, with this one call: the bundle for every instance a host makes
// (through the component entry points), the tests' and the benchmarks' editor rigs for theirs.
//
//   TALVO plug(MakeTALVOInstanceInfo(), MakeEditorPieces());
//
// [any-thread] Plain function pointers; the pieces themselves run on the main thread.
TALVOEditorPieces MakeEditorPieces();

// The pieces, each in the file of the editor classes it needs.
// [main-thread] The layout (EditorLayout.cpp): the fonts, the overlays, the mouse options, the
// corner resizer, the draw scale's limits, the key handler, and the 41 controls in their order;
// then mControlsBuilt and the control states. A null context, or one that already holds
// controls, is left as it is.
void LayOutEditor(TALVO& plug, iplug::IGraphics* ui);
// [main-thread] The keyboard shortcuts (KeyShortcuts.cpp), as TALVO::HandleKeyShortcut describes
// them.
bool RunKeyShortcut(TALVO& plug, const iplug::IKeyPress& key, bool isUp);
// [main-thread] The control with controlTag in ui is an IBSwitchControlQM whose click in progress
// has the left button and shift down (EditorPieces.cpp).
bool HoldsShiftClick(const iplug::IGraphics& ui, int controlTag);
