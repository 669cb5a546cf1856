#pragma once

#include "kit/IGraphicsStructs.h"

namespace iplug
{
class IGraphics;
}

// The editor's key handler (an IKeyHandlerFunc), installed on each new editor context with
// IGraphics::SetKeyHandlerFunc: it reaches the plug-in through the context's delegate and runs
// TALVO::HandleKeyShortcut, which runs the shortcuts (RunKeyShortcut, the plug-in's shortcut piece:
// editor/EditorPieces.h). Its only capture is that context; copies share the pointer and own
// nothing. A context whose delegate is not a TALVO takes no key.
//
// Main thread only: the context calls it with the key events no control took.
class KeyHandlerFunction
{
public:
  explicit KeyHandlerFunction(iplug::IGraphics* graphics) : mGraphics(graphics) {}

  bool operator()(const iplug::IKeyPress& key, bool isUp) const;

private:
  iplug::IGraphics* mGraphics;
};
