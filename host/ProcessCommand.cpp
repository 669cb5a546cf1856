#include "host/ProcessCommand.h"

#include "host/AudioFile.h"
#include "host/CommandInstance.h"
#include "host/CrossoverLimit.h"
#include "host/FileIdentity.h"
#include "host/Interruption.h"
#include "host/OfflineHost.h"
#include "host/ParamRequests.h"
#include "host/ParamText.h"
#include "host/SilencedDescriptor.h"
#include "host/UserFile.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using iplug::QuotedName;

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

// No file the job writes may be one it reads or another it writes: the state would replace the
// input, the output the side chain. A state read and saved again to the same file is fine: it is
// read before anything is written. Nor may an output be a folder, a device or a pipe. The standard
// output is no file. Empty when the files may be written.
std::string NamedFilesRefusal(const IProcessOptions& options)
{
  const std::string noFile;
  const INamedFile files[] = {
      {"the input", &options.input, false},
      {"the side chain", &options.sidechain, false},
      {"--state-in", &options.stateIn, false},
      {"the output", options.output == kStandardOutput ? &noFile : &options.output, true},
      {"--state-out", &options.stateOut, true}};
  return ::NamedFilesRefusal(files, std::size(files), &options.stateIn, &options.stateOut);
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

  bool Streamed() const { return mStreamed; }
  // Makes the pending file, or takes over the standard output.
  bool Open(IInterruptibleRun& run, const std::string& path, int nChannels, double sampleRate,
            std::string& error)
  {
    if (!mStreamed)
      return run.Create(mFile, path, error) && mWriter.Open(mFile, nChannels, sampleRate, error);
    mStandardOutput = std::make_unique<ISilencedDescriptor>(STDOUT_FILENO);
    run.StartedStreaming();
    return mWriter.OpenStream(mStandardOutput->Saved(), "the standard output", nChannels, sampleRate, error);
  }
  IWavFloatWriter& Writer() { return mWriter; }
  iplug::IPendingFile& File() { return mFile; }

private:
  const bool mStreamed;
  std::unique_ptr<ISilencedDescriptor> mStandardOutput;
  iplug::IPendingFile mFile;
  IWavFloatWriter mWriter;
};

// One run of talvo process, step by step. Every check that can fail on bad use runs before any
// output is written, and the outputs are written to temporary files that replace the real ones
// only once all of them are written. Each step answers 0 to go on, or the exit status with the
// reason said.
class IProcessJob
{
public:
  IProcessJob(const IProcessOptions& options, IInterruptibleRun& run)
      : mOptions(options), mRun(run), mToStandardOutput(options.output == kStandardOutput),
        mHasSideChain(!options.sidechain.empty()),
        mPiece(options.block * std::max<long>(1, kPieceFrames / options.block)), mOutput(options.output)
  {
  }

  int Run(const std::string& outputNote)
  {
    if (const int status = CheckJob())
      return status;
    if (const int status = OpenInputs())
      return status;
    if (const int status = OpenPlugin())
      return status;
    if (const int status = CreateOutputs())
      return status;
    if (const int status = RunBlocks())
      return status;
    if (const int status = FinishReading())
      return status;
    SayWhatTheRunMet();
    if (const int status = PutOutputsInPlace())
      return status;
    Report(outputNote);
    return 0;
  }

private:
  double SampleRate() const { return mInput.SampleRate(); }
  int NOutputs() const { return mOptions.outputs ? mOptions.outputs : mInput.NChannels(); }

  // What can be told from the options and the names alone.
  int CheckJob()
  {
    std::string error;
    if (!UseDataHome(mOptions.dataHome, error))
      return BadUse(error);
    if (!mToStandardOutput && NamesAnotherAudioFormat(mOptions.output))
      return BadUse("talvo writes WAV; name the output .wav");
    if (mToStandardOutput && isatty(STDOUT_FILENO) == 1)
      return BadUse("the standard output is a terminal: send it into a file or a pipe");
    error = NamedFilesRefusal(mOptions);
    if (!error.empty())
      return BadUse(error);
    // One pipe cannot be read as two streams.
    if (mOptions.input == "-" && mOptions.sidechain == "-")
      return BadUse("the input and the side chain cannot both be the standard input ('-')");
    return 0;
  }

  // The input and the side chain, as far as they can be checked before they are read.
  int OpenInputs()
  {
    std::string error;
    if (!OpenInput(mInput, mOptions.input, "", error))
      return BadUse(error);
    if (mInput.HeaderSaysEmpty())
      return BadUse(QuotedName(mOptions.input) + " holds no frames");
    if (const int status = OpenSideChain())
      return status;
    if (mInput.KnownFrames() > 0 &&
        static_cast<uint64_t>(mInput.KnownFrames()) * static_cast<uint64_t>(NOutputs()) * 4 >
            IWavFloatWriter::kMaxDataBytes)
      return BadUse(QuotedName(mOptions.input) +
                    " is too long for a WAV output: " + std::to_string(mInput.KnownFrames()) + " frames of " +
                    std::to_string(NOutputs()) + " channels pass the 4 GiB a WAV file can hold");
    return 0;
  }

  // The side chain, when there is one: at the input's rate and at least as long.
  int OpenSideChain()
  {
    if (!mHasSideChain)
      return 0;
    std::string error;
    if (!OpenInput(mSideChain, mOptions.sidechain, "side chain ", error))
      return BadUse(error);
    if (mSideChain.SampleRate() != mInput.SampleRate())
      return BadUse("side chain " + QuotedName(mOptions.sidechain) + " runs at " +
                    std::to_string(static_cast<int>(mSideChain.SampleRate())) + " Hz, the input at " +
                    std::to_string(static_cast<int>(mInput.SampleRate())) + " Hz");
    // Known now for regular files; through a pipe, once the side chain runs out.
    if (mInput.KnownFrames() >= 0 && mSideChain.KnownFrames() >= 0 &&
        mSideChain.KnownFrames() < mInput.KnownFrames())
      return BadUse("side chain " + QuotedName(mOptions.sidechain) + " is shorter than the input (" +
                    std::to_string(mSideChain.KnownFrames()) + " < " + std::to_string(mInput.KnownFrames()) +
                    " frames)");
    return 0;
  }

  // The instance, connected as the input and the options ask, with the state restored, the --set
  // values sent and the changes of the run scheduled; the crossover limit followed from here on.
  int OpenPlugin()
  {
    IHostSetup setup;
    setup.sampleRate = SampleRate();
    setup.blockSize = mOptions.block;
    setup.nMainInputs = mInput.NChannels();
    setup.nSideChain = mHasSideChain ? mSideChain.NChannels() : 0;
    setup.nOutputs = NOutputs();
    if (const int status = OpenInstance(mOptions, setup, mHost, mChanges))
      return status;
    if (const int status = RestoreStateIn(*mHost, mOptions.stateIn))
      return status;
    if (const int status = ScheduleChanges())
      return status;
    mCrossoverLimit = std::make_unique<ICrossoverLimitNote>(mHost->Params(), SampleRate());
    mCrossoverLimit->Observe(*mHost);
    mHost->SetChangeObserver([this] { mCrossoverLimit->Observe(*mHost); });
    WarnIfTheSideChainIsNotHeard();
    return 0;
  }

  // A change at 0 seconds is sent now, as a --set is; a later one lands on the first frame at or
  // after its time.
  int ScheduleChanges()
  {
    for (const IResolvedChange& change : mChanges)
    {
      if (change.seconds <= 0.0)
      {
        mHost->SetParameter(change.paramIdx, change.value);
        continue;
      }
      // A frame past the end is never reached; one past what a frame count holds is a mistake.
      const double frame = std::ceil(change.seconds * SampleRate());
      if (!(frame < kMaxFrameCount))
      {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%g", change.seconds);
        return BadUse(std::string("--automate time ") + seconds +
                      " s is too large: more frames than can be counted");
      }
      mScheduled.push_back({static_cast<long>(frame), change.paramIdx, change.value});
    }
    std::stable_sort(mScheduled.begin(), mScheduled.end(),
                     [](const IScheduledChange& a, const IScheduledChange& b) { return a.frame < b.frame; });
    return 0;
  }

  // A side chain the plug-in does not listen to is most likely a forgotten switch.
  void WarnIfTheSideChainIsNotHeard()
  {
    const int enableSideChain = FindParamByName(mHost->Params(), "Enable side chain");
    double enabled = 0.0;
    if (mHasSideChain && enableSideChain >= 0 && mHost->GetParameter(enableSideChain, enabled) &&
        enabled < 0.5 &&
        std::none_of(mScheduled.begin(), mScheduled.end(),
                     [&](const IScheduledChange& change)
                     { return change.paramIdx == enableSideChain && change.value >= 0.5; }))
      Warn("the side chain " + QuotedName(mOptions.sidechain) +
           " is not heard: \"Enable side chain\" is Off (--set \"Enable side chain=On\" switches it on)");
  }

  // Both outputs are made before the long part of the job, so that a folder that takes no file
  // shows at once.
  int CreateOutputs()
  {
    std::string error;
    if (!mOptions.stateOut.empty() && !mRun.Create(mStateFile, mOptions.stateOut, error))
      return Failed("cannot write state file: " + error);
    if (!mOutput.Open(mRun, mOptions.output, NOutputs(), SampleRate(), error))
      return Failed(error);
    mProgress = std::make_unique<IProgressLine>(SampleRate(), mInput.KnownFrames());
    return 0;
  }

  // The audio, read, processed and written a piece at a time, until the input or the side chain
  // runs out.
  int RunBlocks()
  {
    std::string error;
    IAudioData in, side, out;
    mHost->BeginRun(mScheduled);
    while (!mInput.AtEnd())
    {
      if (!mInput.Read(mPiece, in, error))
        return Stop(1, error);
      if (in.NFrames() == 0)
        break;
      if (mHasSideChain)
      {
        if (!mSideChain.Read(in.NFrames(), side, error))
          return Stop(1, "side chain " + error);
        if (side.NFrames() < in.NFrames())
        {
          mSideChainRanOut = true;
          break;
        }
      }
      const Clock::time_point engineStarted = Clock::now();
      if (!mHost->ProcessNext(in, mHasSideChain ? &side : nullptr, out))
        return Stop(1, mHost->Error());
      mEngineSeconds += SecondsSince(engineStarted);
      if (!mOutput.Writer().Write(out, error))
        return Stop(1, error);
      mProgress->Update(mInput.FramesRead());
    }
    mProgress->Clear();
    return 0;
  }

  // What a pipe held shows only now. The input is read to its end, the side chain too, for its
  // count and so that what writes into it is not cut off.
  int FinishReading()
  {
    std::string error;
    IAudioData rest;
    while (!mInput.AtEnd())
      if (!mInput.Read(mPiece, rest, error))
        return Stop(1, error);
    Warn(mInput.TakeShortfall());
    if (mHasSideChain && !mSideChain.IsRegularFile())
    {
      while (!mSideChain.AtEnd())
        if (!mSideChain.Read(mPiece, rest, error))
          return Stop(1, "side chain " + error);
    }
    if (mHasSideChain)
      Warn(mSideChain.TakeShortfall());
    if (mInput.FramesRead() == 0)
      return Stop(2, QuotedName(mOptions.input) + " holds no frames");
    if (mSideChainRanOut)
      return Stop(2, "side chain " + QuotedName(mOptions.sidechain) + " is shorter than the input (" +
                         std::to_string(mSideChain.FramesRead()) + " < " +
                         std::to_string(mInput.FramesRead()) + " frames)");
    return 0;
  }

  // Changes the input ended before, and crossovers the sample rate held lower than they were set.
  void SayWhatTheRunMet() const
  {
    Warn(LateChangesWarning(mChanges, SampleRate(), mInput.FramesRead()));
    for (const std::string& line : mCrossoverLimit->Lines())
      std::fprintf(stderr, "talvo: %s\n", line.c_str());
  }

  // Everything is written first; the files replace the real ones only once all of them are.
  int PutOutputsInPlace()
  {
    std::string error;
    if (!mOutput.Writer().Finish(error))
      return Stop(1, error);
    if (!mOptions.stateOut.empty() && !WriteStateOut(*mHost, mOptions.stateOut, mStateFile, error))
      return Stop(1, error);
    if (!mRun.Commit({&mOutput.File(), &mStateFile}, error))
      return Failed(error);
    return 0;
  }

  void Report(const std::string& outputNote) const
  {
    PrintSummary(mInput.FramesRead(), SampleRate(), SecondsSince(mStarted), mEngineSeconds);
    if (mToStandardOutput)
      std::fprintf(stderr, "talvo: wrote the WAV to the standard output%s\n", outputNote.c_str());
    else
      SayWrote(mOptions.output, outputNote);
    if (!mOptions.stateOut.empty())
      SayWrote(mOptions.stateOut, " (the plug-in's state)");
  }

  // What stops the run once the outputs are made. Once the standard output has had some of the
  // audio it is a failure whatever the reason, and said to have cut the stream short.
  int Stop(int status, const std::string& message)
  {
    mProgress->Clear();
    if (mOutput.Streamed())
      return Failed(message + "; what went to the standard output is cut short");
    return status == 2 ? BadUse(message) : Failed(message);
  }

  const IProcessOptions& mOptions;
  IInterruptibleRun& mRun;
  const Clock::time_point mStarted = Clock::now();
  const bool mToStandardOutput;
  const bool mHasSideChain;
  const long mPiece;
  // They go in the reverse of this order: the progress line is erased first, then the files not
  // put in place are removed and the standard output given back, and the plug-in closes before
  // the inputs it read.
  IAudioReader mInput;
  IAudioReader mSideChain;
  std::unique_ptr<IOfflineHost> mHost;
  std::vector<IResolvedChange> mChanges;
  std::vector<IScheduledChange> mScheduled;
  std::unique_ptr<ICrossoverLimitNote> mCrossoverLimit;
  IAudioOutput mOutput;
  iplug::IPendingFile mStateFile;
  std::unique_ptr<IProgressLine> mProgress;
  double mEngineSeconds = 0.0;
  bool mSideChainRanOut = false;
};
} // namespace

int Process(const IProcessOptions& options, const std::string& outputNote, IInterruptibleRun& run)
{
  IProcessJob job(options, run);
  return job.Run(outputNote);
}
