#include "editor/KeyShortcuts.h"

#include "editor/EditorPieces.h"
#include "kit/IGraphics.h"

using namespace iplug;

namespace
{
// A toggle switches 0 <-> 1; a monitor-mode key selects its mode, or stereo when it is the mode.
constexpr int kToggle = -1;

struct Shortcut
{
  char letter;
  int paramIdx;
  int mode; // kToggle, or the monitor mode the key selects
};

// In the order the keys are tested.
constexpr Shortcut kShortcuts[] = {
    {'q', kLFMute, kToggle},
    {'w', kLMFMute, kToggle},
    {'e', kMFMute, kToggle},
    {'r', kHMFMute, kToggle},
    {'t', kHFMute, kToggle},
    {'a', kLFSolo, kToggle},
    {'s', kLMFSolo, kToggle},
    {'d', kMFSolo, kToggle},
    {'f', kHMFSolo, kToggle},
    {'g', kHFSolo, kToggle},
    {'p', kDimOnOff, kToggle},
    {'m', kByPass, kToggle},
    {'n', kSwapLeftRight, kToggle},
    {'h', kMonitorSideChain, kToggle},
    {'i', kMonitorMode, kMonitorLeft},
    {'o', kMonitorMode, kMonitorRight},
    {'k', kMonitorMode, kMonitorMidSum},
    {'l', kMonitorMode, kMonitorSideDiff},
};
} // namespace

bool KeyHandlerFunction::operator()(const IKeyPress& key, bool isUp) const
{
  auto* plug = dynamic_cast<TALVO*>(mGraphics ? mGraphics->GetDelegate() : nullptr);
  return plug && plug->HandleKeyShortcut(key, isUp);
}

bool RunKeyShortcut(TALVO& plug, const IKeyPress& key, bool isUp)
{
  if (static_cast<int>(plug.GetParam(kEnableKeyboardControl)->Value()) == 0)
    return false;
  if (isUp)
    return false;
  bool handled = false;
  for (const Shortcut& shortcut : kShortcuts)
  {
    // Exactly that one lower-case letter: upper case, other characters and longer texts match none.
    if (key.utf8[0] != shortcut.letter || key.utf8[1] != '\0')
      continue;
    IParam* param = plug.GetParam(shortcut.paramIdx);
    const int current = static_cast<int>(param->Value());
    double value = 0.0;
    if (shortcut.mode == kToggle)
      value = current != 0 ? 0.0 : 1.0;
    else
      value = current == shortcut.mode ? 0.0 : static_cast<double>(shortcut.mode);
    // Stored and shown, and the handler runs; the host is not told (it reads the value next time
    // it asks, and it is saved with the state).
    param->Set(value);
    plug.SendParameterValueFromDelegate(shortcut.paramIdx, value, false);
    plug.OnParamChange(shortcut.paramIdx, kSourceUI, -1);
    handled = true;
  }
  return handled;
}
