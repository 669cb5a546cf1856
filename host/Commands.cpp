/*
 * Carries out the talvo subcommands other than the editor, and holds the usage text. Each Run
 * function first parses its arguments and answers BadUse, status 2, before touching any file.
 * process hands its options to Process under an IInterruptibleRun, whose Finish gives the final
 * status. params starts a host with a default setup and prints its parameters. demo writes a
 * generated signal as its input file, commits it, and then processes it with the LF band soloed,
 * using the same Process path as the process command.
 */
#include "host/Commands.h"

#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/FileIdentity.h"
#include "host/Interruption.h"
#include "host/OfflineHost.h"
#include "host/ParamText.h"
#include "host/ProcessCommand.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <random>

namespace
{
using iplug::QuotedName;

// Four seconds of stereo noise with a 440 Hz tone, at 48 kHz.
IAudioData DemoSignal()
{
  IAudioData demo;
  demo.sampleRate = 48000.0;
  // Four seconds at 48000 Hz is 192000 frames per channel.
  const long frames = 4 * 48000;
  demo.channels.assign(2, std::vector<double>(static_cast<size_t>(frames)));
  // The generator has a fixed seed, so every run writes the same noise.
  std::mt19937 noise(2707);
  std::uniform_real_distribution<double> uniform(-0.25, 0.25);
  for (long i = 0; i < frames; ++i)
  {
    // The tone peaks at 0.25 and the noise stays within 0.25 of it, so samples stay within -0.5 to
    // 0.5.
    const double tone = 0.25 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / demo.sampleRate);
    demo.channels[0][static_cast<size_t>(i)] = tone + uniform(noise);
    demo.channels[1][static_cast<size_t>(i)] = tone + uniform(noise);
  }
  return demo;
}

// The demo's input goes next to its output: "demo-out.wav" gives "demo-in.wav", "x.wav" "x-in.wav".
std::string DemoInputPath(const std::string& output)
{
  std::string stem = output;
  const size_t slash = stem.find_last_of('/');
  const size_t dot = stem.rfind('.');
  // The extension is cut only when the dot is not the first character of the last path part:
  // "dir/.wav" keeps its name and gives "dir/.wav-in.wav".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    stem.erase(dot);
  const std::string out = "-out";
  // "-out" is dropped only when something other than '/' stands before it: "dir/-out.wav" and
  // "-out.wav" keep it and give "dir/-out-in.wav" and "-out-in.wav".
  if (stem.size() > out.size() && stem.compare(stem.size() - out.size(), out.size(), out) == 0 &&
      stem[stem.size() - out.size() - 1] != '/')
    stem.erase(stem.size() - out.size());
  return stem + "-in.wav";
}
// The file names of a command that takes no options; false, with error set, for any option.
bool FileNamesOnly(const std::vector<std::string>& args, std::vector<std::string>& names, std::string& error)
{
  // With an empty list of valued options, TakeArgument refuses any option as unknown, so only file
  // names reach names.
  return TakeArguments(
      args, {},
      [&](const IArgument& argument, std::string&)
      {
        names.push_back(argument.value);
        return true;
      },
      error);
}

} // namespace

std::string Usage()
{
  return "usage:\n"
         "  talvo process IN OUT [options]   run IN (a file, or - for the standard input) through the\n"
         "                                   plug-in, write OUT (32-bit float WAV; - for the standard "
         "output)\n"
         "      --set NAME=VALUE             host parameter change before the first block (repeatable)\n"
         "      --automate SECONDS:NAME=VALUE  the same change at that time (repeatable)\n"
         "      --sidechain FILE             side-chain input (1 or 2 channels, same rate, at least as long\n"
         "                                   as IN), heard with --set \"Enable side chain=On\"\n"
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
         "                                   (default demo-out.wav); the signal goes next to it\n"
         "                                   (demo-in.wav)\n"
         "  talvo --help, -h                 this text (anywhere on the line)\n"
         "  talvo --version                  the version\n"
         "An option's value is the next word or follows '=' (--block 64, --block=64).\n";
}

int RunProcess(const std::vector<std::string>& args)
{
  IProcessOptions options;
  std::string error;
  if (!ParseProcessOptions(args, options, error))
    return BadUse(error + " (talvo --help shows the usage)");
  // A reader of the standard output that goes away is a failed write, said as such.
  std::signal(SIGPIPE, SIG_IGN);
  IInterruptibleRun run;
  // Finish receives Process's status and returns the one the command exits with.
  return run.Finish(Process(options, "", run));
}

int RunParams(const std::vector<std::string>& args)
{
  std::vector<std::string> names;
  std::string error;
  if (!FileNamesOnly(args, names, error))
    return BadUse(error + " (talvo --help shows the usage)");
  // File names are refused here; options were already refused by FileNamesOnly.
  if (!names.empty())
    return BadUse("params takes no arguments");
  IHostSetup setup;
  IOfflineHost host(setup);
  if (!host.IsReady())
    return Failed(host.Error());
  // The index is passed along so each line can show the parameter's position.
  for (size_t i = 0; i < host.Params().size(); ++i)
    std::printf("%s\n", DescribeParam(static_cast<int>(i), host.Params()[i]).c_str());
  return 0;
}

int RunDemo(const std::vector<std::string>& args)
{
  std::vector<std::string> names;
  std::string error;
  if (!FileNamesOnly(args, names, error))
    return BadUse(error + " (talvo --help shows the usage)");
  if (names.size() > 1)
    return BadUse("demo takes at most one file name");
  if (!names.empty() && names[0].empty())
    return BadUse("OUT is empty: name the file to write");

  IProcessOptions options;
  options.output = names.empty() ? "demo-out.wav" : names[0];
  // The input path is derived from the output's name, so writing the output to the standard output
  // would leave the input without a place.
  if (options.output == kStandardOutput)
    return BadUse("the demo writes its input next to its output: name a file for it");
  options.input = DemoInputPath(options.output);
  // LF Solo=On goes in as a --set change at time 0, so it applies before the first block.
  options.changes.push_back({0.0, "LF Solo", "On", false, "LF Solo=On"});
  // The two paths are compared as files, so two different spellings of one file still count as the
  // same file.
  if (IFileIdentity::Of(options.input).SameFileAs(IFileIdentity::Of(options.output)))
    return BadUse("the demo's input " + QuotedName(options.input) + " and its output name the same file");
  // The demo signal is written as the file it is read from, so that the demo can be run again by
  // hand.
  IInterruptibleRun run;
  iplug::IPendingFile input;
  // Create, WriteWavFloat and Commit stop at the first failure, with error set by whichever one
  // failed.
  if (!run.Create(input, options.input, error) || !WriteWavFloat(input, DemoSignal(), error) ||
      !run.Commit({&input}, error, false))
    return run.Finish(Failed(error));
  SayWrote(options.input, " (the demo signal: stereo noise and a 440 Hz tone)");
  return run.Finish(Process(options, " (LF band soloed)", run));
}
