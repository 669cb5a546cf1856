#include "host/EditorCommand.h"

#include "host/CommandInstance.h"
#include "host/Commands.h"
#include "host/EditorScript.h"
#include "host/EditorWindow.h"
#include "host/FileIdentity.h"
#include "host/Interruption.h"
#include "host/OfflineHost.h"
#include "host/ParamRequests.h"
#include "host/PngFile.h"
#include "host/UserFile.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr off_t kMaxScriptFileBytes = off_t{1} << 20;
constexpr uint32_t kKeysymReturn = 0xFF0D;
constexpr uint32_t kKeysymEscape = 0xFF1B;

std::string StatusText(const char* what, TalvoStatus status)
{
  return std::string(what) + " (status " + std::to_string(status) + ")";
}

// The keysym of the key that types code point cp (Latin-1 keysyms are the characters themselves).
uint32_t KeysymOf(uint32_t cp)
{
  return cp < 0x100 ? cp : 0x01000000u + cp;
}

// Sends a script's steps to the view as the pointer and keyboard of a person would make them,
// with the tick after each step.
class IScriptRunner
{
public:
  explicit IScriptRunner(IPluginInstance& instance) : mInstance(instance) {}

  // False with error set when a step failed; badUse tells a step that asked for something the
  // editor does not show.
  bool Run(const std::vector<IEditorStep>& steps, std::string& error, bool& badUse)
  {
    badUse = false;
    for (const IEditorStep& step : steps)
    {
      if (!RunStep(step, error, badUse))
        return false;
      if (!Tick(error))
        return false;
    }
    return true;
  }

  bool Tick(std::string& error)
  {
    const TalvoStatus status = mInstance.Idle();
    if (status != kTalvoNoErr)
    {
      error = StatusText("the plug-in failed its main-thread tick", status);
      return false;
    }
    return true;
  }

private:
  static uint32_t Modifiers(int flags)
  {
    uint32_t m = 0;
    if (flags & IEditorStep::kShift)
      m |= kTalvoViewModifier_Shift;
    if (flags & IEditorStep::kCtrl)
      m |= kTalvoViewModifier_Control;
    if (flags & IEditorStep::kAlt)
      m |= kTalvoViewModifier_Alt;
    return m;
  }

  bool Send(uint32_t type, uint32_t modifiers, float x, float y, float dx = 0.0f, float dy = 0.0f,
            float delta = 0.0f, uint32_t keysym = 0)
  {
    TalvoViewEvent e{};
    e.type = type;
    e.modifiers = modifiers;
    e.x = x;
    e.y = y;
    e.dx = dx;
    e.dy = dy;
    e.delta = delta;
    e.keysym = keysym;
    mStatus = mInstance.ViewEvent(e);
    if (type != kTalvoViewEvent_KeyDown && type != kTalvoViewEvent_KeyUp && type != kTalvoViewEvent_MouseOut)
    {
      mX = x;
      mY = y;
    }
    return mStatus == kTalvoNoErr;
  }

  bool Click(float x, float y, uint32_t modifiers)
  {
    return Send(kTalvoViewEvent_MouseMove, modifiers & ~kTalvoViewModifier_Left & ~kTalvoViewModifier_Right,
                x, y) &&
           Send(kTalvoViewEvent_MouseDown, modifiers, x, y) && Send(kTalvoViewEvent_MouseUp, modifiers, x, y);
  }

  bool Key(uint32_t keysym, uint32_t modifiers)
  {
    return Send(kTalvoViewEvent_KeyDown, modifiers, mX, mY, 0, 0, 0, keysym) &&
           Send(kTalvoViewEvent_KeyUp, modifiers, mX, mY, 0, 0, 0, keysym);
  }

  bool TypeCharacter(uint32_t cp)
  {
    // An upper-case letter comes with Shift held, as from a keyboard.
    const bool shifted = cp >= 'A' && cp <= 'Z';
    return Key(KeysymOf(cp), shifted ? kTalvoViewModifier_Shift : 0);
  }

  bool RunStep(const IEditorStep& step, std::string& error, bool& badUse)
  {
    const uint32_t mods = Modifiers(step.flags);
    bool ok = true;
    switch (step.kind)
    {
    case IEditorStep::kMove:
      ok = Send(kTalvoViewEvent_MouseMove, 0, step.x, step.y);
      break;
    case IEditorStep::kClick:
      ok = Click(
          step.x, step.y,
          mods | ((step.flags & IEditorStep::kRight) ? kTalvoViewModifier_Right : kTalvoViewModifier_Left));
      break;
    case IEditorStep::kDoubleClick:
      ok = Click(step.x, step.y, kTalvoViewModifier_Left) &&
           Send(kTalvoViewEvent_DoubleClick, kTalvoViewModifier_Left, step.x, step.y) &&
           Send(kTalvoViewEvent_MouseUp, kTalvoViewModifier_Left, step.x, step.y);
      break;
    case IEditorStep::kDrag:
    {
      ok = Send(kTalvoViewEvent_MouseMove, 0, step.x, step.y) &&
           Send(kTalvoViewEvent_MouseDown, kTalvoViewModifier_Left, step.x, step.y);
      float px = step.x, py = step.y;
      for (int i = 1; ok && i <= step.steps; ++i)
      {
        const float t = static_cast<float>(i) / static_cast<float>(step.steps);
        const float nx = step.x + (step.x1 - step.x) * t;
        const float ny = step.y + (step.y1 - step.y) * t;
        ok = Send(kTalvoViewEvent_MouseDrag, kTalvoViewModifier_Left, nx, ny, nx - px, ny - py);
        px = nx;
        py = ny;
      }
      ok = ok && Send(kTalvoViewEvent_MouseUp, kTalvoViewModifier_Left, step.x1, step.y1);
      break;
    }
    case IEditorStep::kWheel:
      ok = Send(kTalvoViewEvent_MouseMove, 0, step.x, step.y) &&
           Send(kTalvoViewEvent_MouseWheel, mods, step.x, step.y, 0, 0, step.delta);
      break;
    case IEditorStep::kKey:
    case IEditorStep::kType:
      for (uint32_t cp : step.codePoints)
        ok = ok && TypeCharacter(cp);
      break;
    case IEditorStep::kEnter:
      ok = Key(kKeysymReturn, 0);
      break;
    case IEditorStep::kEscape:
      ok = Key(kKeysymEscape, 0);
      break;
    case IEditorStep::kWait:
    {
      // Real time passes (tooltips and the frame rate follow the clock), the ticks on their beat.
      const auto end = Clock::now() + std::chrono::milliseconds(step.ms);
      for (auto now = Clock::now(); now < end; now = Clock::now())
      {
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now, std::chrono::milliseconds(IPluginInstance::kTickMs)));
        if (!Tick(error))
          return false;
      }
      return true;
    }
    case IEditorStep::kChoose:
    {
      float x = 0.0f, y = 0.0f;
      const TalvoStatus status = mInstance.FindViewMenuItem(step.text.c_str(), x, y);
      if (status == kTalvoErr_NoSuchMenuItem)
      {
        badUse = true;
        error =
            "script step '" + step.source + "': the editor shows no menu with the item '" + step.text + "'";
        return false;
      }
      if (status != kTalvoNoErr)
      {
        error = StatusText("the plug-in could not look up a menu item", status);
        return false;
      }
      ok = Click(x, y, kTalvoViewModifier_Left);
      break;
    }
    }
    if (!ok)
      error = "script step '" + step.source + "': " + StatusText("the view refused an event", mStatus);
    return ok;
  }

  IPluginInstance& mInstance;
  TalvoStatus mStatus = kTalvoNoErr;
  float mX = 0.0f;
  float mY = 0.0f;
};

bool ParseScale(const std::string& text, double& out)
{
  double v = 0.0;
  if (!ParseDecimal(text, v) || v < kMinEditorScale || v > kMaxEditorScale)
    return false;
  out = v;
  return true;
}

// One of editor's own options, stored in options; it takes no file names.
bool TakeEditorArgument(const IArgument& argument, IEditorOptions& options, std::string& error)
{
  const std::string& value = argument.value;
  if (!argument.isOption)
  {
    error = "editor takes no file names, got " + iplug::QuotedName(value);
    return false;
  }
  if (argument.name == "--scale")
  {
    if (!ParseScale(value, options.scale))
    {
      error = "--scale accepts 0.5 to 3.0, got '" + value + "'";
      return false;
    }
  }
  else if (argument.name == "--png")
    options.png = value;
  else if (argument.name == "--do")
    options.script = value;
  else if (argument.name == "--do-file")
    options.scriptFile = value;
  return true;
}

std::string NoEditorMessage(TalvoStatus status)
{
  if (status == kTalvoErr_NoEditor)
    return "the plug-in offers no editor (its settings file plugin.ini sets HasUI=0)";
  return StatusText("the plug-in could not open its editor", status);
}

// --state-out (nothing when it is not given): its pending file made, through run when there is
// one, and the state written to it.
bool WriteState(IOfflineHost& host, const std::string& path, iplug::IPendingFile& file, std::string& error,
                IInterruptibleRun* run = nullptr)
{
  if (path.empty())
    return true;
  if (!(run ? run->Create(file, path, error) : file.Create(path, error)))
  {
    error = "cannot write state file: " + error;
    return false;
  }
  return WriteStateOut(host, path, file, error);
}

// No file the command writes may be one it reads or the other one it writes. A state read and
// saved again to the same file is fine: it is read before anything is written. Nor may a file it
// writes be a folder, a device or a pipe. Empty when the files may be written.
std::string NamedFilesRefusal(const IEditorOptions& options)
{
  const INamedFile files[] = {{"--state-in", &options.stateIn, false},
                              {"--do-file", &options.scriptFile, false},
                              {"--png", &options.png, true},
                              {"--state-out", &options.stateOut, true}};
  return ::NamedFilesRefusal(files, std::size(files), &options.stateIn, &options.stateOut);
}

// The editor's picture after the steps, as PNG bytes.
int TakePicture(IPluginInstance& instance, const std::vector<IEditorStep>& steps, std::vector<uint8_t>& png)
{
  uint32_t w = 0, h = 0;
  TalvoStatus status = instance.OpenView(0, w, h);
  if (status != kTalvoNoErr)
    return Failed(NoEditorMessage(status));
  IScriptRunner runner(instance);
  std::string error;
  bool badUse = false;
  if (!runner.Run(steps, error, badUse) || !runner.Tick(error))
    return badUse ? BadUse(error) : Failed(error);

  std::vector<uint32_t> pixels;
  if ((status = instance.ReadViewPixels(pixels, w, h)) != kTalvoNoErr)
    return Failed(StatusText("the plug-in gave no picture of its editor", status));
  instance.CloseView();
  if (!EncodePNG(pixels, static_cast<int>(w), static_cast<int>(h), png))
    return Failed("cannot encode the picture of the editor");
  return 0;
}

int RunPicture(IOfflineHost& host, const IEditorOptions& options, const std::vector<IEditorStep>& steps,
               IInterruptibleRun& run)
{
  std::vector<uint8_t> png;
  if (const int status = TakePicture(host.Instance(), steps, png))
    return status;
  // Both files are written first; they replace the real ones only once both are.
  std::string error;
  iplug::IPendingFile pngFile, stateFile;
  if (!run.Create(pngFile, options.png, error) || !pngFile.Write(png.data(), png.size(), error) ||
      !pngFile.Close(error))
    return Failed("cannot write the picture: " + error);
  if (!WriteState(host, options.stateOut, stateFile, error, &run))
    return Failed(error);
  if (!run.Commit({&pngFile, &stateFile}, error))
    return Failed(error);
  SayWrote(options.png);
  if (!options.stateOut.empty())
    SayWrote(options.stateOut, " (the plug-in's state)");
  return 0;
}

// A signal meanwhile ends the run with nothing written (IInterruptibleRun).
int RunPicture(IOfflineHost& host, const IEditorOptions& options, const std::vector<IEditorStep>& steps)
{
  IInterruptibleRun run;
  return run.Finish(RunPicture(host, options, steps, run));
}

// Until the window is closed, or one of the signals that stop a command comes: either way the view
// closes and the state is written; after a signal the status is 128 + its number.
int RunWindow(IOfflineHost& host, const IEditorOptions& options)
{
  const ISignalWatch signals({SIGINT, SIGTERM, SIGHUP});
  IPluginInstance& instance = host.Instance();
  IEditorWindow window;
  std::string error;
  if (!window.Create(1, 1, error))
    return Failed(error);
  uint32_t w = 0, h = 0;
  TalvoStatus status = instance.OpenView(window.Id(), w, h);
  if (status != kTalvoNoErr)
    return Failed(NoEditorMessage(status));
  window.SetSize(static_cast<int>(w), static_cast<int>(h));
  window.Show();

  // The main loop: the window's events as they come, the tick every 20 ms, the window following
  // the view's size after each tick.
  const auto period = std::chrono::milliseconds(IPluginInstance::kTickMs);
  auto nextTick = Clock::now();
  while (!window.CloseRequested() && ISignalWatch::Received() == 0)
  {
    const auto now = Clock::now();
    if (now >= nextTick)
    {
      if ((status = instance.Idle()) != kTalvoNoErr)
      {
        instance.CloseView();
        return Failed(StatusText("the plug-in failed its main-thread tick", status));
      }
      nextTick += period;
      if (nextTick < now)
        nextTick = now + period;
      uint32_t nw = 0, nh = 0;
      if (instance.GetViewSize(nw, nh) == kTalvoNoErr && (nw != w || nh != h))
      {
        w = nw;
        h = nh;
        window.SetSize(static_cast<int>(w), static_cast<int>(h));
      }
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - now).count();
    window.Wait(static_cast<int>(wait) + 1, ISignalWatch::Fd());
  }
  instance.CloseView();
  iplug::IPendingFile stateFile;
  if (!WriteState(host, options.stateOut, stateFile, error) ||
      (!options.stateOut.empty() && !stateFile.Commit(error)))
    return Failed(error);
  const int signal = ISignalWatch::Received();
  return signal != 0 ? 128 + signal : 0;
}
// The steps of --do or --do-file (none without them).
int ReadScript(const IEditorOptions& options, std::vector<IEditorStep>& steps)
{
  if (!options.hasScript)
    return 0;
  std::string script = options.script;
  std::string error;
  if (!options.scriptFile.empty())
  {
    std::vector<uint8_t> bytes;
    if (!ReadUserFile(options.scriptFile, kMaxScriptFileBytes, "script file",
                      "it is far larger than any script", bytes, error))
      return BadUse(error);
    script.assign(bytes.begin(), bytes.end());
  }
  if (!ParseEditorScript(script, steps, error))
    return BadUse(error);
  return 0;
}

// The instance the editor shows: opened, --state-in restored, then the host's own values and the
// scale, and the instance initialised again so that the plug-in starts from them: the editor's
// scale is one the host cannot change while the instance runs.
int OpenEditorInstance(const IEditorOptions& options, std::unique_ptr<IOfflineHost>& host)
{
  std::vector<IResolvedChange> changes;
  if (const int status = OpenInstance(options, IHostSetup(), host, changes))
    return status;
  int scaleIdx = -1;
  if (options.scale > 0.0 && (scaleIdx = FindParamByName(host->Params(), "GUI Scale")) < 0)
    return Failed("the plug-in has no \"GUI Scale\" parameter");
  if (const int status = RestoreStateIn(*host, options.stateIn))
    return status;

  for (const IResolvedChange& change : changes)
    if (!host->SetParameter(change.paramIdx, change.value))
      return Failed("the plug-in refused a value of \"" +
                    host->Params()[static_cast<size_t>(change.paramIdx)].name + "\"");
  if (scaleIdx >= 0 && !host->SetParameter(scaleIdx, options.scale))
    return Failed("the plug-in refused the scale");
  if ((!changes.empty() || scaleIdx >= 0) && !host->Reinitialize())
    return Failed("the plug-in failed to initialise again");
  return 0;
}
} // namespace

bool ParseEditorOptions(const std::vector<std::string>& args, IEditorOptions& options, std::string& error)
{
  if (!TakeInstanceArguments(
          args, {"--scale", "--png", "--do", "--do-file"}, options,
          [&](const IArgument& argument, std::string& error)
          { return TakeEditorArgument(argument, options, error); },
          error))
    return false;
  // An option's value is never empty: these were given.
  const bool hasDo = !options.script.empty(), hasDoFile = !options.scriptFile.empty();
  if (hasDo && hasDoFile)
  {
    error = "--do and --do-file cannot be given together";
    return false;
  }
  if ((hasDo || hasDoFile) && options.png.empty())
  {
    error = "--do and --do-file drive the headless editor and need --png OUT";
    return false;
  }
  options.hasScript = hasDo || hasDoFile;
  return true;
}

int RunEditor(const std::vector<std::string>& args)
{
  IEditorOptions options;
  std::string error;
  if (!ParseEditorOptions(args, options, error))
    return BadUse(error + " (talvo --help shows the usage)");
  error = NamedFilesRefusal(options);
  if (!error.empty())
    return BadUse(error);
  std::vector<IEditorStep> steps;
  if (const int status = ReadScript(options, steps))
    return status;
  if (!UseDataHome(options.dataHome, error))
    return BadUse(error);

  std::unique_ptr<IOfflineHost> host;
  if (const int status = OpenEditorInstance(options, host))
    return status;
  if (!options.png.empty())
    return RunPicture(*host, options, steps);
  return RunWindow(*host, options);
}
