#include "host/Commands.h"

#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/OfflineHost.h"
#include "host/ParamText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Written under a temporary name and renamed, as the audio output is.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string temp = folder + "/.talvo-state-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return false;
  temp = name.data();
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* file = fdopen(fd, "wb");
  if (!file)
  {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0)
  {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

struct IResolvedChange
{
  double seconds;
  int paramIdx;
  double value;
};

bool ResolveChanges(const std::vector<IHostParam>& params, const std::vector<IParamRequest>& requests,
                    std::vector<IResolvedChange>& out, std::string& error)
{
  for (const IParamRequest& request : requests)
  {
    const int idx = FindParamByName(params, request.name);
    if (idx < 0)
    {
      error = "unknown parameter \"" + request.name + "\" (talvo params lists them)";
      return false;
    }
    double value = 0.0;
    if (!ParseParamValue(params[static_cast<size_t>(idx)], request.value, value, error))
      return false;
    out.push_back({request.seconds, idx, value});
  }
  return true;
}

void PrintSummary(long frames, double sampleRate, double wallSeconds)
{
  const double audioSeconds = static_cast<double>(frames) / sampleRate;
  std::fprintf(stderr, "talvo: %ld frames, %.3f s of audio in %.3f s wall time, %.1f x real time\n", frames,
               audioSeconds, wallSeconds, wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0);
}

// Runs the whole job once the options are known. Every check that can fail on bad use runs
// before any output is written.
int Process(const IProcessOptions& options, const IAudioData* demoInput)
{
  if (!options.dataHome.empty())
    setenv("XDG_DATA_HOME", options.dataHome.c_str(), 1);

  IAudioData input;
  std::string error;
  if (demoInput)
    input = *demoInput;
  else if (!ReadAudioFile(options.input, input, error))
    return BadUse(error);
  if (input.NChannels() > 2)
    return BadUse("'" + options.input + "' has " + std::to_string(input.NChannels()) +
                  " channels; 1 or 2 are supported");
  if (input.NFrames() < 1)
    return BadUse("'" + options.input + "' holds no frames");

  IAudioData sideChain;
  if (!options.sidechain.empty())
  {
    if (!ReadAudioFile(options.sidechain, sideChain, error))
      return BadUse(error);
    if (sideChain.NChannels() > 2)
      return BadUse("side chain '" + options.sidechain + "' has " + std::to_string(sideChain.NChannels()) +
                    " channels; 1 or 2 are supported");
    if (sideChain.sampleRate != input.sampleRate)
      return BadUse("side chain '" + options.sidechain + "' runs at " + std::to_string(static_cast<int>(sideChain.sampleRate)) +
                    " Hz, the input at " + std::to_string(static_cast<int>(input.sampleRate)) + " Hz");
    if (sideChain.NFrames() < input.NFrames())
      return BadUse("side chain '" + options.sidechain + "' is shorter than the input (" +
                    std::to_string(sideChain.NFrames()) + " < " + std::to_string(input.NFrames()) + " frames)");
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
    if (!ReadFileBytes(options.stateIn, state))
      return BadUse("cannot read state file '" + options.stateIn + "'");
    if (!host.RestoreState(state))
      return BadUse("state file '" + options.stateIn + "' is damaged or not a TALVO state; the state was not restored");
  }

  std::vector<IScheduledChange> scheduled;
  for (const IResolvedChange& change : changes)
  {
    if (change.seconds <= 0.0)
      host.SetParameter(change.paramIdx, change.value);
    else
      scheduled.push_back({static_cast<long>(std::ceil(change.seconds * input.sampleRate)), change.paramIdx, change.value});
  }
  std::stable_sort(scheduled.begin(), scheduled.end(),
                   [](const IScheduledChange& a, const IScheduledChange& b) { return a.frame < b.frame; });

  const auto started = std::chrono::steady_clock::now();
  const IAudioData output = host.Process(input, options.sidechain.empty() ? nullptr : &sideChain, scheduled);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (output.NChannels() == 0)
    return Failed(host.Error());

  if (!WriteWavFloat(options.output, output, error))
  {
    std::fprintf(stderr, "talvo: %s\n", error.c_str());
    return 1;
  }
  if (!options.stateOut.empty())
  {
    std::vector<uint8_t> state;
    if (!host.SaveState(state) || !WriteFileBytes(options.stateOut, state))
    {
      std::fprintf(stderr, "talvo: cannot write state file '%s'\n", options.stateOut.c_str());
      return 1;
    }
  }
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
