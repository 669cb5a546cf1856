#include "host/Commands.h"

#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/CrossoverLimit.h"
#include "host/FileIdentity.h"
#include "host/Interruption.h"
#include "host/OfflineHost.h"
#include "host/ParamRequests.h"
#include "host/ParamText.h"
#include "host/UserFile.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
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
using Clock = std::chrono::steady_clock;
using iplug::QuotedName;
using iplug::ShownName;

// Frames are counted in a long; a change at a later frame than this is refused.
constexpr double kMaxFrameCount = 9.0e18;
// Frames read, processed and written at a time (a whole number of blocks near this), so that a
// file of any length runs in the same memory.
constexpr long kPieceFrames = 8192;

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PrintSummary(long long frames, double sampleRate, double wallSeconds, double engineSeconds)
{
  const double audioSeconds = static_cast<double>(frames) / sampleRate;
  std::fprintf(
      stderr,
      "talvo: %lld frames, %.3f s of audio in %.3f s (%.3f s of it in the plug-in), %.1f x real time\n",
      frames, audioSeconds, wallSeconds, engineSeconds, wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0);
}

void Warn(const std::string& warning)
{
  if (!warning.empty())
    std::fprintf(stderr, "talvo: warning: %s\n", warning.c_str());
}

// How far a run has come, on one line of the terminal that is rewritten in place: only when
// standard error is a terminal, and only once a run has taken a second, so that short runs and
// logs stay as they were.
class IProgressLine
{
public:
  IProgressLine(double sampleRate, long long totalFrames)
      : mShown(isatty(STDERR_FILENO) == 1), mSampleRate(sampleRate), mTotalFrames(totalFrames)
  {
  }
  ~IProgressLine() { Clear(); }

  void Update(long long frames)
  {
    if (!mShown)
      return;
    const Clock::time_point now = Clock::now();
    if (now - mStart < std::chrono::seconds(1) ||
        (mDrawn && now - mLastDrawn < std::chrono::milliseconds(250)))
      return;
    mLastDrawn = now;
    mDrawn = true;
    const double seconds = static_cast<double>(frames) / mSampleRate;
    if (mTotalFrames > 0)
      std::fprintf(stderr, "\rtalvo: %.1f of %.1f s of audio (%d%%)\033[K", seconds,
                   static_cast<double>(mTotalFrames) / mSampleRate,
                   static_cast<int>(100.0 * static_cast<double>(frames) / static_cast<double>(mTotalFrames)));
    else
      std::fprintf(stderr, "\rtalvo: %.1f s of audio\033[K", seconds);
    std::fflush(stderr);
  }

  // Erases the line, before anything else is said.
  void Clear()
  {
    if (mDrawn)
      std::fputs("\r\033[K", stderr);
    mDrawn = false;
  }

private:
  const bool mShown;
  const double mSampleRate;
  const long long mTotalFrames;
  const Clock::time_point mStart = Clock::now();
  Clock::time_point mLastDrawn;
  bool mDrawn = false;
};

// The name that stands for the standard output, as OUT, as it does for the standard input as IN.
const char* const kStandardOutput = "-";

// No file the job writes may be one it reads or another it writes: the state would replace the
// input, the output the side chain. A state read and saved again to the same file is fine: it is
// read before anything is written. The standard output is no file. Empty when the files are apart.
std::string SameFileConflict(const IProcessOptions& options)
{
  const std::string noFile;
  const INamedFile files[] = {
      {"the input", &options.input, false},
      {"the side chain", &options.sidechain, false},
      {"--state-in", &options.stateIn, false},
      {"the output", options.output == kStandardOutput ? &noFile : &options.output, true},
      {"--state-out", &options.stateOut, true}};
  return ::SameFileConflict(files, std::size(files), &options.stateIn, &options.stateOut);
}

// An extension that names an audio format other than WAV: the output would be a WAV file under a
// name that says otherwise.
bool NamesAnotherAudioFormat(const std::string& path)
{
  static const char* const kOther[] = {"aac", "ac3", "aif", "aifc", "aiff", "alac", "amr",   "ape", "au",
                                       "avr", "caf", "dts", "flac", "htk",  "iff",  "ircam", "m4a", "m4b",
                                       "mat", "mka", "mp2", "mp3",  "mpc",  "mpga", "oga",   "ogg", "opus",
                                       "paf", "pvf", "raw", "rf64", "sd2",  "sds",  "sf",    "snd", "spx",
                                       "svx", "voc", "vox", "w64",  "wma",  "wv",   "wve",   "xi"};
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
    return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return std::find(std::begin(kOther), std::end(kOther), extension) != std::end(kOther);
}

// Opens an input file and checks what every input must be; says what it holds short of its header
// when that is known now. False, with the reason in error, for bad use.
bool OpenInput(IAudioReader& reader, const std::string& path, const char* role, std::string& error)
{
  if (!reader.Open(path, error))
    return false;
  Warn(reader.TakeShortfall());
  if (reader.NChannels() > 2)
  {
    error = role + QuotedName(path) + " has " + std::to_string(reader.NChannels()) +
            " channels; 1 or 2 are supported";
    return false;
  }
  return true;
}

// The audio output: a pending file, or the standard output as a stream. Nothing else may write
// to the standard output meanwhile (a library's stray print would land in the middle of the
// samples): for the run, descriptor 1 goes nowhere and the stream has a descriptor of its own.
class IAudioOutput
{
public:
  explicit IAudioOutput(const std::string& path) : mStreamed(path == kStandardOutput) {}
  ~IAudioOutput()
  {
    if (mSavedStdout < 0)
      return;
    dup2(mSavedStdout, STDOUT_FILENO);
    close(mSavedStdout);
  }
  IAudioOutput(const IAudioOutput&) = delete;
  IAudioOutput& operator=(const IAudioOutput&) = delete;

  bool Streamed() const { return mStreamed; }
  // Makes the pending file, or takes over the standard output.
  bool Open(IInterruptibleRun& run, const std::string& path, int nChannels, double sampleRate,
            std::string& error)
  {
    if (!mStreamed)
      return run.Create(mFile, path, error) && mWriter.Open(mFile, nChannels, sampleRate, error);
    mSavedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (mSavedStdout >= 0 && nowhere >= 0)
      dup2(nowhere, STDOUT_FILENO);
    if (nowhere >= 0)
      close(nowhere);
    run.StartedStreaming();
    return mWriter.OpenStream(mSavedStdout, "the standard output", nChannels, sampleRate, error);
  }
  IWavFloatWriter& Writer() { return mWriter; }
  iplug::IPendingFile& File() { return mFile; }

private:
  const bool mStreamed;
  int mSavedStdout = -1;
  iplug::IPendingFile mFile;
  IWavFloatWriter mWriter;
};

// Runs the whole job once the options are known. Every check that can fail on bad use runs
// before any output is written, and the outputs are written to temporary files that replace the
// real ones only once all of them are written. The audio is read, processed and written a piece
// at a time. outputNote follows the output's name where the job says what it wrote.
int Process(const IProcessOptions& options, const std::string& outputNote, IInterruptibleRun& run)
{
  const Clock::time_point started = Clock::now();
  std::string error;
  if (!UseDataHome(options.dataHome, error))
    return BadUse(error);

  const bool toStandardOutput = options.output == kStandardOutput;
  if (!toStandardOutput && NamesAnotherAudioFormat(options.output))
    return BadUse("talvo writes WAV; name the output .wav");
  if (toStandardOutput && isatty(STDOUT_FILENO) == 1)
    return BadUse("the standard output is a terminal: send it into a file or a pipe");
  error = SameFileConflict(options);
  if (!error.empty())
    return BadUse(error);
  // A folder cannot be replaced by a file: found now, not after the other output is in place. Nor
  // may a device or a pipe be, which the rename would put a file in place of. A symbolic link is
  // written through: what it points to counts.
  for (const std::string* path : {&options.output, &options.stateOut})
  {
    struct stat info;
    if (path->empty() || (path == &options.output && toStandardOutput) || stat(path->c_str(), &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
      return BadUse(QuotedName(*path) + " is a folder; name a file to write");
    if (!S_ISREG(info.st_mode))
      return BadUse(QuotedName(*path) +
                    " is not a regular file; talvo writes a new file and renames it over the name given");
  }

  // One pipe cannot be read as two streams.
  if (options.input == "-" && options.sidechain == "-")
    return BadUse("the input and the side chain cannot both be the standard input ('-')");

  IAudioReader input;
  if (!OpenInput(input, options.input, "", error))
    return BadUse(error);
  if (input.HeaderSaysEmpty())
    return BadUse(QuotedName(options.input) + " holds no frames");

  const bool hasSideChain = !options.sidechain.empty();
  IAudioReader sideChain;
  if (hasSideChain)
  {
    if (!OpenInput(sideChain, options.sidechain, "side chain ", error))
      return BadUse(error);
    if (sideChain.SampleRate() != input.SampleRate())
      return BadUse("side chain " + QuotedName(options.sidechain) + " runs at " +
                    std::to_string(static_cast<int>(sideChain.SampleRate())) + " Hz, the input at " +
                    std::to_string(static_cast<int>(input.SampleRate())) + " Hz");
    // Known now for regular files; through a pipe, once the side chain runs out.
    if (input.KnownFrames() >= 0 && sideChain.KnownFrames() >= 0 &&
        sideChain.KnownFrames() < input.KnownFrames())
      return BadUse("side chain " + QuotedName(options.sidechain) + " is shorter than the input (" +
                    std::to_string(sideChain.KnownFrames()) + " < " + std::to_string(input.KnownFrames()) +
                    " frames)");
  }

  const int nOutputs = options.outputs ? options.outputs : input.NChannels();
  if (input.KnownFrames() > 0 &&
      static_cast<uint64_t>(input.KnownFrames()) * static_cast<uint64_t>(nOutputs) * 4 >
          IWavFloatWriter::kMaxDataBytes)
    return BadUse(QuotedName(options.input) +
                  " is too long for a WAV output: " + std::to_string(input.KnownFrames()) + " frames of " +
                  std::to_string(nOutputs) + " channels pass the 4 GiB a WAV file can hold");

  IHostSetup setup;
  setup.sampleRate = input.SampleRate();
  setup.blockSize = options.block;
  setup.nMainInputs = input.NChannels();
  setup.nSideChain = hasSideChain ? sideChain.NChannels() : 0;
  setup.nOutputs = nOutputs;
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
      return BadUse("state file " + QuotedName(options.stateIn) +
                    " is damaged or not a TALVO state; the state was not restored");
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
    const double frame = std::ceil(change.seconds * input.SampleRate());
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
  ICrossoverLimitNote crossoverLimit(host.Params(), input.SampleRate());
  crossoverLimit.Observe(host);
  host.SetChangeObserver([&] { crossoverLimit.Observe(host); });

  // A side chain the plug-in does not listen to is most likely a forgotten switch.
  const int enableSideChain = FindParamByName(host.Params(), "Enable side chain");
  double enabled = 0.0;
  if (hasSideChain && enableSideChain >= 0 && host.GetParameter(enableSideChain, enabled) && enabled < 0.5 &&
      std::none_of(scheduled.begin(), scheduled.end(),
                   [&](const IScheduledChange& change)
                   { return change.paramIdx == enableSideChain && change.value >= 0.5; }))
    Warn("the side chain " + QuotedName(options.sidechain) +
         " is not heard: \"Enable side chain\" is Off (--set \"Enable side chain=On\" switches it on)");

  // Both outputs are made before the long part of the job, so that a folder that takes no file
  // shows at once.
  IAudioOutput output(options.output);
  iplug::IPendingFile stateFile;
  if (!options.stateOut.empty() && !run.Create(stateFile, options.stateOut, error))
    return Failed("cannot write state file: " + error);
  if (!output.Open(run, options.output, nOutputs, input.SampleRate(), error))
    return Failed(error);
  IWavFloatWriter& writer = output.Writer();

  // What stops the run once the standard output has had some of the audio: a failure whatever
  // the reason, and said to have cut the stream short.
  IProgressLine progress(input.SampleRate(), input.KnownFrames());
  const auto stop = [&](int status, const std::string& message)
  {
    progress.Clear();
    if (output.Streamed())
      return Failed(message + "; what went to the standard output is cut short");
    return status == 2 ? BadUse(message) : Failed(message);
  };

  const long piece = options.block * std::max<long>(1, kPieceFrames / options.block);
  IAudioData in, side, out;
  double engineSeconds = 0.0;
  bool sideChainRanOut = false;
  host.BeginRun(scheduled);
  while (!input.AtEnd())
  {
    if (!input.Read(piece, in, error))
      return stop(1, error);
    if (in.NFrames() == 0)
      break;
    if (hasSideChain)
    {
      if (!sideChain.Read(in.NFrames(), side, error))
        return stop(1, "side chain " + error);
      if (side.NFrames() < in.NFrames())
      {
        sideChainRanOut = true;
        break;
      }
    }
    const Clock::time_point engineStarted = Clock::now();
    if (!host.ProcessNext(in, hasSideChain ? &side : nullptr, out))
      return stop(1, host.Error());
    engineSeconds += SecondsSince(engineStarted);
    if (!writer.Write(out, error))
      return stop(1, error);
    progress.Update(input.FramesRead());
  }
  progress.Clear();

  // What a pipe held shows only now. The input is read to its end, the side chain too, for its
  // count and so that what writes into it is not cut off.
  while (!input.AtEnd())
    if (!input.Read(piece, in, error))
      return stop(1, error);
  Warn(input.TakeShortfall());
  if (hasSideChain && !sideChain.IsRegularFile())
  {
    while (!sideChain.AtEnd())
      if (!sideChain.Read(piece, side, error))
        return stop(1, "side chain " + error);
  }
  if (hasSideChain)
    Warn(sideChain.TakeShortfall());
  if (input.FramesRead() == 0)
    return stop(2, QuotedName(options.input) + " holds no frames");
  if (sideChainRanOut)
    return stop(2, "side chain " + QuotedName(options.sidechain) + " is shorter than the input (" +
                       std::to_string(sideChain.FramesRead()) + " < " + std::to_string(input.FramesRead()) +
                       " frames)");
  Warn(LateChangesWarning(changes, input.SampleRate(), input.FramesRead()));
  for (const std::string& line : crossoverLimit.Lines())
    std::fprintf(stderr, "talvo: %s\n", line.c_str());

  // Everything is written first; the files replace the real ones only once all of them are.
  if (!writer.Finish(error))
    return stop(1, error);
  if (!options.stateOut.empty())
  {
    std::vector<uint8_t> state;
    if (!host.SaveState(state))
      return stop(1, "the plug-in gave no state to write to " + QuotedName(options.stateOut));
    if (!stateFile.Write(state.data(), state.size(), error) || !stateFile.Close(error))
      return stop(1, "cannot write state file: " + error);
  }
  if (!run.Commit({&output.File(), &stateFile}, error))
    return Failed(error);
  PrintSummary(input.FramesRead(), input.SampleRate(), SecondsSince(started), engineSeconds);
  if (toStandardOutput)
    std::fprintf(stderr, "talvo: wrote the WAV to the standard output%s\n", outputNote.c_str());
  else
    std::fprintf(stderr, "talvo: wrote %s%s\n", ShownName(options.output).c_str(), outputNote.c_str());
  if (!options.stateOut.empty())
    std::fprintf(stderr, "talvo: wrote %s (the plug-in's state)\n", ShownName(options.stateOut).c_str());
  return 0;
}

// The demo's input goes next to its output: "demo-out.wav" gives "demo-in.wav", "x.wav" "x-in.wav".
std::string DemoInputPath(const std::string& output)
{
  std::string stem = output;
  const size_t slash = stem.find_last_of('/');
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    stem.erase(dot);
  const std::string out = "-out";
  if (stem.size() > out.size() && stem.compare(stem.size() - out.size(), out.size(), out) == 0 &&
      stem[stem.size() - out.size() - 1] != '/')
    stem.erase(stem.size() - out.size());
  return stem + "-in.wav";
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
  return run.Finish(Process(options, "", run));
}

// The file names of a command that takes no options; false, with error set, for any option.
static bool FileNamesOnly(const std::vector<std::string>& args, std::vector<std::string>& names,
                          std::string& error)
{
  for (size_t i = 0; i < args.size();)
  {
    IArgument argument;
    if (!TakeArgument(args, i, {}, argument, error))
      return false;
    names.push_back(argument.value);
  }
  return true;
}

int RunParams(const std::vector<std::string>& args)
{
  std::vector<std::string> names;
  std::string error;
  if (!FileNamesOnly(args, names, error))
    return BadUse(error + " (talvo --help shows the usage)");
  if (!names.empty())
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
  std::vector<std::string> names;
  std::string error;
  if (!FileNamesOnly(args, names, error))
    return BadUse(error + " (talvo --help shows the usage)");
  if (names.size() > 1)
    return BadUse("demo takes at most one file name");
  if (!names.empty() && names[0].empty())
    return BadUse("OUT is empty: name the file to write");

  // Four seconds of stereo noise with a 440 Hz tone, at 48 kHz, written as the file it is read
  // from, so that the demo can be run again by hand.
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
  options.output = names.empty() ? "demo-out.wav" : names[0];
  if (options.output == kStandardOutput)
    return BadUse("the demo writes its input next to its output: name a file for it");
  options.input = DemoInputPath(options.output);
  options.changes.push_back({0.0, "LF Solo", "On", false, "LF Solo=On"});
  if (IFileIdentity::Of(options.input).SameFileAs(IFileIdentity::Of(options.output)))
    return BadUse("the demo's input " + QuotedName(options.input) + " and its output name the same file");
  IInterruptibleRun run;
  iplug::IPendingFile input;
  if (!run.Create(input, options.input, error) || !WriteWavFloat(input, demo, error) ||
      !run.Commit({&input}, error, false))
    return run.Finish(Failed(error));
  std::fprintf(stderr, "talvo: wrote %s (the demo signal: stereo noise and a 440 Hz tone)\n",
               ShownName(options.input).c_str());
  return run.Finish(Process(options, " (LF band soloed)", run));
}
