#include "host/Commands.h"

#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/OfflineHost.h"
#include "host/ParamRequests.h"
#include "host/ParamText.h"
#include "host/PendingFile.h"
#include "host/UserFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Frames are counted in a long; a change at a later frame than this is refused.
constexpr double kMaxFrameCount = 9.0e18;
int BadUse(const std::string& message)
{
  std::fprintf(stderr, "talvo: %s\n", message.c_str());
  return 2;
}

int Failed(const std::string& message)
{
  std::fprintf(stderr, "talvo: %s\n", message.c_str());
  return 1;
}

void PrintSummary(long frames, double sampleRate, double wallSeconds)
{
  const double audioSeconds = static_cast<double>(frames) / sampleRate;
  std::fprintf(stderr, "talvo: %ld frames, %.3f s of audio in %.3f s wall time, %.1f x real time\n", frames,
               audioSeconds, wallSeconds, wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0);
}

void Warn(const std::string& warning)
{
  if (!warning.empty())
    std::fprintf(stderr, "talvo: warning: %s\n", warning.c_str());
}

// No file the job writes may be one it reads or another it writes: the state would replace the
// input, the output the side chain. A state read and saved again to the same file is fine: it is
// read before anything is written. Empty when the files are apart.
std::string SameFileConflict(const IProcessOptions& options, bool hasInputFile)
{
  struct Named
  {
    const char* role;
    const std::string* path;
    bool written;
  };
  const Named files[] = {{"the input", hasInputFile ? &options.input : nullptr, false},
                         {"the side chain", &options.sidechain, false},
                         {"--state-in", &options.stateIn, false},
                         {"the output", &options.output, true},
                         {"--state-out", &options.stateOut, true}};
  for (size_t i = 0; i < std::size(files); ++i)
    for (size_t j = i + 1; j < std::size(files); ++j)
    {
      const Named& a = files[i];
      const Named& b = files[j];
      if (!a.path || !b.path || a.path->empty() || b.path->empty() || !(a.written || b.written) ||
          (a.path == &options.stateIn && b.path == &options.stateOut))
        continue;
      if (IFileIdentity::Of(*a.path).SameFileAs(IFileIdentity::Of(*b.path)))
        return std::string(a.role) + " and " + b.role + " name the same file ('" + *a.path + "', '" +
               *b.path + "')";
    }
  return std::string();
}

// Runs the whole job once the options are known. Every check that can fail on bad use runs
// before any output is written, and the outputs are written to temporary files that replace the
// real ones only once all of them are written.
int Process(const IProcessOptions& options, const IAudioData* demoInput)
{
  if (!options.dataHome.empty())
    setenv("XDG_DATA_HOME", options.dataHome.c_str(), 1);

  std::string error = SameFileConflict(options, demoInput == nullptr);
  if (!error.empty())
    return BadUse(error);
  // A folder cannot be replaced by a file: found now, not after the other output is in place.
  for (const std::string* path : {&options.output, &options.stateOut})
  {
    struct stat info;
    if (!path->empty() && stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      return BadUse("'" + *path + "' is a folder; name a file to write");
  }

  IAudioData input;
  std::string warning;
  if (demoInput)
    input = *demoInput;
  else if (!ReadAudioFile(options.input, input, error, &warning))
    return BadUse(error);
  Warn(warning);
  if (input.NChannels() > 2)
    return BadUse("'" + options.input + "' has " + std::to_string(input.NChannels()) +
                  " channels; 1 or 2 are supported");
  if (input.NFrames() < 1)
    return BadUse("'" + options.input + "' holds no frames");

  IAudioData sideChain;
  if (!options.sidechain.empty())
  {
    if (!ReadAudioFile(options.sidechain, sideChain, error, &warning))
      return BadUse(error);
    Warn(warning);
    if (sideChain.NChannels() > 2)
      return BadUse("side chain '" + options.sidechain + "' has " + std::to_string(sideChain.NChannels()) +
                    " channels; 1 or 2 are supported");
    if (sideChain.sampleRate != input.sampleRate)
      return BadUse("side chain '" + options.sidechain + "' runs at " +
                    std::to_string(static_cast<int>(sideChain.sampleRate)) + " Hz, the input at " +
                    std::to_string(static_cast<int>(input.sampleRate)) + " Hz");
    if (sideChain.NFrames() < input.NFrames())
      return BadUse("side chain '" + options.sidechain + "' is shorter than the input (" +
                    std::to_string(sideChain.NFrames()) + " < " + std::to_string(input.NFrames()) +
                    " frames)");
  }

  IHostSetup setup;
  setup.sampleRate = input.sampleRate;
  setup.blockSize = options.block;
  setup.nMainInputs = input.NChannels();
  setup.nSideChain = options.sidechain.empty() ? 0 : sideChain.NChannels();
  setup.nOutputs = options.outputs ? options.outputs : input.NChannels();
  if (!options.host.empty())
    setup.hostName = options.host;
  setup.bundle = options.bundle;
  IOfflineHost host(setup);
  if (!host.IsReady())
    return host.FormatRefused() ? BadUse(host.Error()) : Failed(host.Error());

  std::vector<IResolvedChange> changes;
  if (!ResolveChanges(host.Params(), options.changes, changes, error))
    return BadUse(error);

  if (!options.stateIn.empty())
  {
    std::vector<uint8_t> state;
    if (!ReadStateFile(options.stateIn, state, error))
      return BadUse(error);
    if (!host.RestoreState(state))
      return BadUse("state file '" + options.stateIn +
                    "' is damaged or not a TALVO state; the state was not restored");
  }

  std::vector<IScheduledChange> scheduled;
  for (const IResolvedChange& change : changes)
  {
    if (change.seconds <= 0.0)
    {
      host.SetParameter(change.paramIdx, change.value);
      continue;
    }
    // A frame past the end is never reached; one past what a frame count holds is a mistake.
    const double frame = std::ceil(change.seconds * input.sampleRate);
    if (!(frame < kMaxFrameCount))
    {
      char seconds[64];
      std::snprintf(seconds, sizeof seconds, "%g", change.seconds);
      return BadUse(std::string("--automate time ") + seconds +
                    " s is too large: more frames than can be counted");
    }
    scheduled.push_back({static_cast<long>(frame), change.paramIdx, change.value});
  }
  std::stable_sort(scheduled.begin(), scheduled.end(),
                   [](const IScheduledChange& a, const IScheduledChange& b) { return a.frame < b.frame; });

  const auto started = std::chrono::steady_clock::now();
  const IAudioData output = host.Process(input, options.sidechain.empty() ? nullptr : &sideChain, scheduled);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (output.NChannels() == 0)
    return Failed(host.Error());

  // Everything is written first; the files replace the real ones only once all of them are.
  IPendingFile audioFile, stateFile;
  if (!WriteWavFloat(audioFile, options.output, output, error))
    return Failed(error);
  if (!options.stateOut.empty())
  {
    std::vector<uint8_t> state;
    if (!host.SaveState(state))
      return Failed("the plug-in gave no state to write to '" + options.stateOut + "'");
    if (!WritePending(stateFile, options.stateOut, state.data(), state.size(), error))
      return Failed("cannot write state file: " + error);
  }
  if (!audioFile.Commit(error) || (!options.stateOut.empty() && !stateFile.Commit(error)))
    return Failed(error);
  PrintSummary(input.NFrames(), input.sampleRate, wall);
  return 0;
}
} // namespace

std::string Usage()
{
  return "usage:\n"
         "  talvo process IN OUT [options]   run IN through the plug-in, write OUT (32-bit float WAV)\n"
         "      --set NAME=VALUE             host parameter change before the first block (repeatable)\n"
         "      --automate SECONDS:NAME=VALUE  the same change at that time (repeatable)\n"
         "      --sidechain FILE             side-chain input (1 or 2 channels, same rate, as long as IN)\n"
         "      --outputs 1|2                connected outputs (default: channels of IN); the plug-in pairs\n"
         "                                   1 input channel with 1 output and 2 with 2\n"
         "      --block N                    block size, 1 to 8192 (default 512)\n"
         "      --host NAME                  host name the plug-in identifies\n"
         "      --state-in FILE              restore a saved state before processing\n"
         "      --state-out FILE             save the state after processing\n"
         "      --data-home DIR              folder used as the user's application data folder\n"
         "      --bundle PATH                the plug-in bundle to load (default: TALVO.so next to talvo)\n"
         "  talvo editor [options]           open the plug-in's editor in a window (X11); closing the\n"
         "                                   window saves the state to --state-out\n"
         "      --state-in FILE, --state-out FILE, --set NAME=VALUE, --host NAME, --data-home DIR,\n"
         "      --bundle PATH                as for process\n"
         "      --scale S                    the editor's scale, 0.5 to 3.0\n"
         "      --png OUT                    headless: a PNG of the editor (548 x 520 x scale) instead\n"
         "      --do SCRIPT | --do-file F    with --png, events first; steps separated by ';': move X,Y;\n"
         "                                   click X,Y [shift] [ctrl] [alt] [right]; dblclick X,Y;\n"
         "                                   drag X0,Y0 X1,Y1 [STEPS]; wheel X,Y DELTA [shift] [ctrl];\n"
         "                                   key C; type TEXT; enter; escape; wait MS; choose ITEM\n"
         "                                   (logical coordinates, 548 x 520)\n"
         "  talvo params                     list the 34 host parameters\n"
         "  talvo demo [OUT]                 process a built-in demo signal (LF band soloed) to OUT\n"
         "                                   (default demo-out.wav)\n";
}

int RunProcess(const std::vector<std::string>& args)
{
  IProcessOptions options;
  std::string error;
  if (!ParseProcessOptions(args, options, error))
    return BadUse(error + "\n" + Usage());
  return Process(options, nullptr);
}

int RunParams(const std::vector<std::string>& args)
{
  if (!args.empty())
    return BadUse("params takes no arguments");
  IHostSetup setup;
  IOfflineHost host(setup);
  if (!host.IsReady())
    return Failed(host.Error());
  for (size_t i = 0; i < host.Params().size(); ++i)
    std::printf("%s\n", DescribeParam(static_cast<int>(i), host.Params()[i]).c_str());
  return 0;
}

int RunDemo(const std::vector<std::string>& args)
{
  if (args.size() > 1)
    return BadUse("demo takes at most one file name");

  // Four seconds of stereo noise with a 440 Hz tone, at 48 kHz.
  IAudioData demo;
  demo.sampleRate = 48000.0;
  const long frames = 4 * 48000;
  demo.channels.assign(2, std::vector<double>(static_cast<size_t>(frames)));
  std::mt19937 noise(2707);
  std::uniform_real_distribution<double> uniform(-0.25, 0.25);
  for (long i = 0; i < frames; ++i)
  {
    const double tone = 0.25 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / demo.sampleRate);
    demo.channels[0][static_cast<size_t>(i)] = tone + uniform(noise);
    demo.channels[1][static_cast<size_t>(i)] = tone + uniform(noise);
  }

  IProcessOptions options;
  options.input = "demo signal";
  options.output = args.empty() ? "demo-out.wav" : args[0];
  options.changes.push_back({0.0, "LF Solo", "On"});
  const int status = Process(options, &demo);
  if (status == 0)
    std::fprintf(stderr, "talvo: wrote %s (LF band soloed)\n", options.output.c_str());
  return status;
}
