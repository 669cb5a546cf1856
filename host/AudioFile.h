#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{
class IPendingFile;
}

// Audio in memory, one vector of samples per channel: a whole file, or one piece of it.
struct IAudioData
{
  double sampleRate = 0.0;
  std::vector<std::vector<double>> channels;

  int NChannels() const { return static_cast<int>(channels.size()); }
  long NFrames() const { return channels.empty() ? 0 : static_cast<long>(channels[0].size()); }
};

class IPipeSource;

// Reads any file libsndfile reads, a piece at a time, so that a file of any length is read in the
// same memory: a regular file, a pipe, or "-" for the standard input. A file that holds fewer
// frames than its header says (a WAV cut short, a FLAC file that ends early) is read as the frames
// it holds; TakeShortfall then says so. A decoder's error, or a stream that stops short of its
// own count with more of the file to come, is damage: Read fails there.
class IAudioReader
{
public:
  IAudioReader();
  ~IAudioReader();
  IAudioReader(const IAudioReader&) = delete;
  IAudioReader& operator=(const IAudioReader&) = delete;

  // False, with the reason in error, when the file cannot be opened or is no audio file.
  bool Open(const std::string& path, std::string& error);

  int NChannels() const { return mChannels; }
  double SampleRate() const { return mSampleRate; }
  bool IsRegularFile() const { return mRegular; }
  // The frames the file holds: known on opening for a regular file whose format gives its length;
  // -1 for a pipe, whose length shows only once it is read to its end, or a file that gives none.
  long long KnownFrames() const { return mRegular && !mUnknownLength ? mHeaderFrames : -1; }
  // True when the header says there is nothing to read (a pipe may still be cut short of it).
  bool HeaderSaysEmpty() const { return mHeaderFrames == 0; }

  // The next frames, at most maxFrames, into data (resized to the frames read: 0 at the end).
  // False, with "'<path>': damaged at frame N: why" in error, when the file is damaged there.
  bool Read(long maxFrames, IAudioData& data, std::string& error);
  long long FramesRead() const { return mFramesRead; }
  bool AtEnd() const { return mAtEnd; }

  // "'<path>' holds N of the M frames its header gives ..." once it is known that the file holds
  // fewer frames than its header gives (for a regular file whose header gives a count the file
  // cannot hold, on opening; otherwise once it has been read to its end); empty before that and
  // after it has been said once.
  std::string TakeShortfall();

private:
  // The input has given all it has: what libsndfile read last was at its end.
  bool InputRanOut();
  std::string Damaged(const std::string& why) const;

  std::string mPath;
  SNDFILE* mFile = nullptr;
  std::unique_ptr<IPipeSource> mPipe; // a pipe libsndfile reads as a file
  int mFd = -1;                       // the descriptor libsndfile reads otherwise (it closes it)
  int mFormat = 0;
  int mChannels = 0;
  double mSampleRate = 0.0;
  bool mRegular = false;
  bool mUnknownLength = false;  // the count is none a file has: the stream is read to its end
  bool mCountFromEnd = false;   // the count comes from the file's end (Vorbis): short of it is damage
  long long mHeaderFrames = 0;  // what libsndfile found: for a pipe, what the header claims
  long long mClaimedFrames = 0; // what the header gives, or -1 when it gives no count
  long long mStreamFrames = 0;  // what the stream's own count gives (for Vorbis, its last page)
  long long mFramesRead = 0;
  bool mAtEnd = false;
  bool mShortfallSaid = false;
  std::vector<double> mInterleaved;
};

// Reads a whole file into memory (IAudioReader). warning, when given, gets TakeShortfall.
bool ReadAudioFile(const std::string& path, IAudioData& data, std::string& error,
                   std::string* warning = nullptr);

// Writes a 32-bit float WAV a piece at a time to a pending file (IPendingFile) for the caller to
// commit, or as a stream (the standard output). The file is the plain IEEE-float WAVE every common
// reader takes without complaint: an 18-byte format chunk (WAVEFORMATEX with no extension), the
// fact chunk a non-PCM WAVE carries, the data chunk, and nothing else, so the same samples give
// the same bytes. A stream cannot go back to its header: it gives the sizes a writer that cannot
// seek leaves, as sox does (a data size of 0x7FFFF000), which readers take for "read to the end".
class IWavFloatWriter
{
public:
  // A WAVE file counts its bytes in 32 bits.
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 50;

  IWavFloatWriter() = default;
  IWavFloatWriter(const IWavFloatWriter&) = delete;
  IWavFloatWriter& operator=(const IWavFloatWriter&) = delete;

  // To a pending file already created. False, with the reason in error, when it cannot be
  // written (its path is untouched).
  bool Open(iplug::IPendingFile& file, int nChannels, double sampleRate, std::string& error);
  // To a stream: fd, which messages call name; the header is written at once.
  bool OpenStream(int fd, const std::string& name, int nChannels, double sampleRate, std::string& error);
  // Appends every frame of data (which has the channels given to Open).
  bool Write(const IAudioData& data, std::string& error);
  // Writes the chunk sizes into the header, flushes the file to the disk and closes it (a stream
  // has nothing more to write).
  bool Finish(std::string& error);

  uint64_t FramesWritten() const { return mFrames; }

private:
  bool WriteHeader(std::string& error);
  bool Append(const unsigned char* bytes, size_t size, std::string& error);
  // The output as messages name it.
  std::string Name() const;

  std::string mPath;
  iplug::IPendingFile* mFile = nullptr;
  int mStream = -1;
  int mChannels = 0;
  uint32_t mSampleRate = 0;
  uint64_t mFrames = 0;
  std::vector<unsigned char> mBytes;
};

// Writes a whole 32-bit float WAV (IWavFloatWriter) to a pending file already created, for the
// caller to commit. On failure returns false and says why in error; its path is untouched either
// way.
bool WriteWavFloat(iplug::IPendingFile& file, const IAudioData& data, std::string& error);

// Writes a whole 32-bit float WAV. The file is written under a temporary name in the folder of
// path and renamed over path only when complete, so a failed write never leaves a partial file
// nor destroys an existing one.
bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error);
