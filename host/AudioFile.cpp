#include "host/AudioFile.h"

#include "host/PipeSource.h"
#include "host/SilencedDescriptor.h"
#include "host/WavHeader.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using iplug::QuotedName;

// The first bytes looked at before libsndfile opens a file: its magic, and a WAV header.
constexpr size_t kHeadBytes = 64;
// A count of frames no file holds (2^40 frames are 260 days at 48 kHz): libsndfile's word for a
// length it does not know, or one it works out from a file length it does not know.
constexpr long long kUnknownFrames = 1LL << 40;

// Bytes of one sample of a subtype, or 0 when it has no fixed size.
int SampleBytes(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
  case SF_FORMAT_PCM_U8:
  case SF_FORMAT_PCM_S8:
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW:
    return 1;
  case SF_FORMAT_PCM_16:
    return 2;
  case SF_FORMAT_PCM_24:
    return 3;
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT:
    return 4;
  case SF_FORMAT_DOUBLE:
    return 8;
  default:
    return 0;
  }
}

// A count that is no promise: one no file holds, or, through a pipe (where libsndfile takes the
// header's word), the one it works out from a data size that a writer into a pipe leaves in a
// header it cannot come back to.
bool IsUnknownLength(const SF_INFO& info, bool throughPipe)
{
  if (info.frames >= kUnknownFrames)
    return true;
  if (!throughPipe)
    return false;
  const long long frameBytes = static_cast<long long>(SampleBytes(info.format)) * info.channels;
  if (frameBytes <= 0)
    return false;
  const bool aiff = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
  for (const uint64_t bytes : {0xFFFFFFFFull, 0x7FFFF000ull, 0x7F000000ull})
    if (IsUnwrittenDataSize(bytes, aiff) && info.frames == static_cast<long long>(bytes / frameBytes))
      return true;
  return false;
}

uint64_t Word64At(const unsigned char* p)
{
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = v << 8 | p[i];
  return v;
}

// The frames a Vorbis file's pages say it holds: the granule position of its last page (libsndfile
// counts what it can decode, skipping damaged pages). -1 when that cannot be told: no pages, or a
// stream whose first audio page does not count from the stream's start (one cut from a longer
// stream counts on from where it was cut).
long long OggStreamFrames(int fd)
{
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size < 27)
    return -1;
  // The first page with a granule position is the first audio page: it counts at most the frames
  // of the packets it ends, far fewer than this.
  constexpr uint64_t kFirstPageFrames = 1u << 20;
  unsigned char page[27 + 255];
  bool fromStart = false;
  for (off_t at = 0; pread(fd, page, 27, at) == 27 && std::memcmp(page, "OggS", 4) == 0;)
  {
    const uint64_t granule = Word64At(page + 6);
    if (granule != 0 && granule != ~0ull)
    {
      fromStart = granule <= kFirstPageFrames;
      break;
    }
    const size_t segments = page[26];
    if (pread(fd, page + 27, segments, at + 27) != static_cast<ssize_t>(segments))
      break;
    off_t body = 0;
    for (size_t i = 0; i < segments; ++i)
      body += page[27 + i];
    at += 27 + static_cast<off_t>(segments) + body;
  }
  if (!fromStart)
    return -1;
  // A page holds at most 27 + 255 + 255 * 255 bytes.
  const off_t from = std::max<off_t>(0, info.st_size - 65536);
  std::vector<unsigned char> tail(static_cast<size_t>(info.st_size - from));
  if (pread(fd, tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size()))
    return -1;
  for (size_t at = tail.size() - 27 + 1; at-- > 0;)
    if (std::memcmp(tail.data() + at, "OggS", 4) == 0 && tail[at + 4] == 0)
    {
      const uint64_t granule = Word64At(tail.data() + at + 6);
      return granule < (1ull << 62) ? static_cast<long long>(granule) : -1;
    }
  return -1;
}

// Formats whose libsndfile pipe readers fail (FLAC, CAF, RF64, VOC, WVE, XI; ID3 tags before MPEG
// or FLAC data): such a pipe is read as a file instead (IPipeSource).
bool ReadsAsAFile(const std::vector<unsigned char>& head)
{
  static const char* const kMagic[] = {
      "fLaC", "ID3", "caff", "RF64", "BW64", "Creative Voice File", "ALawSoundFile", "Extended Instrument: "};
  for (const char* magic : kMagic)
  {
    const size_t n = std::strlen(magic);
    if (head.size() >= n && std::memcmp(head.data(), magic, n) == 0)
      return true;
  }
  return false;
}

bool Contains(const std::string& text, const char* part)
{
  return text.find(part) != std::string::npos;
}

// What libsndfile says (sf_strerror), in talvo's words.
std::string SndfileWords(const std::string& says, bool throughPipe)
{
  if (Contains(says, "not recognised") || Contains(says, "unknown format"))
    return throughPipe ? "not an audio format libsndfile knows through a pipe (some it knows only from a "
                         "file: name the file instead)"
                       : "not in an audio format talvo reads";
  if (Contains(says, "over a pipe"))
    return "libsndfile cannot read its format through a pipe: name the file instead";
  if (Contains(says, "malformed"))
    return "its format is known but its contents do not hold together (damaged or cut short?)";
  if (Contains(says, "lost sync"))
    return "the FLAC data lost its sync";
  if (Contains(says, "bad header"))
    return "a FLAC frame's header is damaged";
  if (Contains(says, "Unspecified internal error") || Contains(says, "unknown error"))
    return "its decoder gave up";
  if (Contains(says, "Illegal seek"))
    return "it cannot be read as a stream";
  // Anything else: its words without their "Error : " and closing period.
  std::string words = says;
  const size_t colon = words.find(" : ");
  if (colon != std::string::npos && colon < 20)
    words.erase(0, colon + 3);
  while (!words.empty() && (words.back() == '.' || words.back() == ' ' || words.back() == '\n'))
    words.pop_back();
  return "libsndfile cannot read it (" + words + ")";
}

// Why libsndfile could not open a file, in talvo's words.
std::string OpenFailure(const std::string& path, const std::string& says, const IWavHeader& header,
                        bool throughPipe)
{
  if (header.hasFormat && header.sampleRate == 0)
    return QuotedName(path) + ": sample rate 0 in its header";
  if (header.hasFormat && header.channels == 0)
    return QuotedName(path) + ": no channels in its header";
  // libsndfile refuses a header without a rate or channels as an incomplete description.
  if (Contains(says, "SF_INFO struct incomplete"))
    return QuotedName(path) + ": its header gives no sample rate or no channels";
  return "cannot read audio file " + QuotedName(path) + ": " + SndfileWords(says, throughPipe);
}

void PutWord16(unsigned char* p, uint32_t v)
{
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutWord32(unsigned char* p, uint32_t v)
{
  PutWord16(p, v);
  PutWord16(p + 2, v >> 16);
}

constexpr size_t kWavHeaderBytes = 58;
// What a writer that cannot seek puts for the data's size (sox's choice; readers then read to
// the end).
constexpr uint32_t kStreamedDataBytes = 0x7FFFF000u;
} // namespace

IAudioReader::IAudioReader() = default;

IAudioReader::~IAudioReader()
{
  if (mFile)
    sf_close(mFile);
}

bool IAudioReader::Open(const std::string& path, std::string& error)
{
  mPath = path;
  const std::string what = "cannot read audio file " + QuotedName(path) + ": ";
  // libsndfile's own name for the standard input; the descriptor stays open for the process.
  const bool standardInput = path == "-";
  const int fd =
      standardInput ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    error = what + std::strerror(errno);
    return false;
  }
  struct stat info;
  const char* refusal = fstat(fd, &info) != 0   ? std::strerror(errno)
                        : S_ISDIR(info.st_mode) ? "it is a folder"
                        : isatty(fd) == 1       ? "it is a terminal"
                                                : nullptr;
  if (refusal)
  {
    // "-", or a name of it such as /dev/stdin.
    struct stat in;
    const bool isStandardInput =
        standardInput || (fstat(STDIN_FILENO, &in) == 0 && in.st_dev == info.st_dev &&
                          in.st_ino == info.st_ino && in.st_rdev == info.st_rdev);
    error = isatty(fd) == 1 && isStandardInput ? "standard input is a terminal: pipe a file into it"
                                               : what + refusal;
    close(fd);
    return false;
  }
  mRegular = S_ISREG(info.st_mode);

  std::vector<unsigned char> head;
  if (mRegular)
  {
    head.resize(kHeadBytes);
    const ssize_t n = pread(fd, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  else if (S_ISFIFO(info.st_mode))
    PeekPipe(fd, kHeadBytes, head);
  const IWavHeader header = IWavHeader::FromBytes(head.data(), head.size());

  SF_INFO format = {};
  {
    // The MPEG decoder under libsndfile prints its notes ("Trying to resync...") itself.
    const ISilencedDescriptor quiet(STDERR_FILENO);
    if (!mRegular && ReadsAsAFile(head))
    {
      mPipe = std::make_unique<IPipeSource>(fd);
      mFile = sf_open_virtual(mPipe->Io(), SFM_READ, &format, mPipe.get());
    }
    else
    {
      mFd = fd;
      mFile = sf_open_fd(fd, SFM_READ, &format, SF_TRUE);
    }
  }
  if (!mFile)
  {
    error = OpenFailure(path, sf_strerror(nullptr), header, !mRegular);
    return false;
  }
  if (format.channels < 1 || format.frames < 0)
  {
    error = "audio file " + QuotedName(path) + " has no channels";
    return false;
  }
  mFormat = format.format;
  mChannels = format.channels;
  mSampleRate = format.samplerate;
  mHeaderFrames = format.frames;
  mUnknownLength = IsUnknownLength(format, !mRegular);
  // A Vorbis file's length is in its last page, which damage before it does not change.
  mCountFromEnd = mRegular && (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
                  (format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
  if (mCountFromEnd)
    mStreamFrames = std::max(mHeaderFrames, OggStreamFrames(fd));
  else
    mStreamFrames = mHeaderFrames;
  if (mUnknownLength)
    mClaimedFrames = -1;
  else if (mRegular)
    // libsndfile counts the frames the file holds; the header's own count tells a file cut short.
    mClaimedFrames = std::max<long long>(IWavHeader::FromFile(fd).ClaimedFrames(), mHeaderFrames);
  else
    // Through a pipe libsndfile can only take the header's word.
    mClaimedFrames = mHeaderFrames;
  return true;
}

bool IAudioReader::InputRanOut()
{
  if (mPipe)
    return mPipe->AtEnd();
  if (mRegular)
  {
    struct stat info;
    const off_t at = lseek(mFd, 0, SEEK_CUR);
    return at >= 0 && fstat(mFd, &info) == 0 && at >= info.st_size;
  }
  // A pipe libsndfile reads itself: one more byte tells (the run stops reading here either way).
  unsigned char byte;
  ssize_t n;
  do
    n = read(mFd, &byte, 1);
  while (n < 0 && errno == EINTR);
  return n == 0;
}

std::string IAudioReader::Damaged(const std::string& why) const
{
  return QuotedName(mPath) + ": damaged at frame " + std::to_string(mFramesRead) + ": " + why;
}

bool IAudioReader::Read(long maxFrames, IAudioData& data, std::string& error)
{
  data.sampleRate = mSampleRate;
  data.channels.resize(static_cast<size_t>(mChannels));
  const size_t nChannels = static_cast<size_t>(mChannels);
  sf_count_t got = 0;
  if (!mAtEnd && maxFrames > 0)
  {
    mInterleaved.resize(static_cast<size_t>(maxFrames) * nChannels);
    const bool quiet = (mFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    while (got < maxFrames)
    {
      sf_count_t n;
      int status;
      {
        const ISilencedDescriptor quietly(STDERR_FILENO, quiet);
        n = sf_readf_double(mFile, mInterleaved.data() + static_cast<size_t>(got) * nChannels,
                            maxFrames - got);
        // Each read clears the error of the one before: it is looked at after every one.
        status = sf_error(mFile);
      }
      if (n > 0)
        got += n;
      if (status != SF_ERR_NO_ERROR)
      {
        mAtEnd = true;
        // A decoder that fails where the file ends read a file cut short: what came is kept.
        if (InputRanOut())
          break;
        mFramesRead += got;
        error = Damaged(SndfileWords(sf_strerror(mFile), !mRegular));
        return false;
      }
      if (n <= 0)
        break;
    }
    if (got < maxFrames)
    {
      mAtEnd = true;
      // Short of the stream's own count: a file that ends early, unless more of it follows or
      // the count comes from its end.
      if (!mUnknownLength && mFramesRead + got < mStreamFrames && (mCountFromEnd || !InputRanOut()))
      {
        mFramesRead += got;
        error = Damaged("its samples stop there, short of the " + std::to_string(mStreamFrames) +
                        " frames its " + (mCountFromEnd ? "last page gives" : "header gives"));
        return false;
      }
    }
  }
  mFramesRead += got;
  for (size_t c = 0; c < nChannels; ++c)
  {
    std::vector<double>& channel = data.channels[c];
    channel.resize(static_cast<size_t>(got));
    for (size_t i = 0; i < static_cast<size_t>(got); ++i)
      channel[i] = mInterleaved[i * nChannels + c];
  }
  return true;
}

std::string IAudioReader::TakeShortfall()
{
  if (mShortfallSaid || mClaimedFrames < 0 || (!mAtEnd && !mRegular))
    return std::string();
  const long long held = mAtEnd ? mFramesRead : mHeaderFrames;
  if (held >= mClaimedFrames)
    return std::string();
  mShortfallSaid = true;
  return QuotedName(mPath) + " holds " + std::to_string(held) + " of the " + std::to_string(mClaimedFrames) +
         " frames its header gives (cut short?); the " + std::to_string(held) + " frames are processed";
}

bool ReadAudioFile(const std::string& path, IAudioData& data, std::string& error, std::string* warning)
{
  if (warning)
    warning->clear();
  IAudioReader reader;
  if (!reader.Open(path, error))
    return false;
  data.sampleRate = reader.SampleRate();
  data.channels.assign(static_cast<size_t>(reader.NChannels()), std::vector<double>());
  IAudioData piece;
  do
  {
    if (!reader.Read(65536, piece, error))
      return false;
    for (size_t c = 0; c < data.channels.size(); ++c)
      data.channels[c].insert(data.channels[c].end(), piece.channels[c].begin(), piece.channels[c].end());
  } while (!reader.AtEnd());
  if (warning)
    *warning = reader.TakeShortfall();
  return true;
}

bool IWavFloatWriter::Open(iplug::IPendingFile& file, int nChannels, double sampleRate, std::string& error)
{
  mPath = file.Path();
  mFile = nullptr;
  mStream = -1;
  if (nChannels < 1 || nChannels > 0xffff / 4 || !(sampleRate >= 1.0) || sampleRate > 4.0e9 ||
      file.Descriptor() < 0)
  {
    error = "nothing to write to " + QuotedName(mPath);
    return false;
  }
  mChannels = nChannels;
  mSampleRate = static_cast<uint32_t>(sampleRate);
  mFrames = 0;
  mFile = &file;
  // The header's sizes are written again once they are known; the samples follow it.
  if (!WriteHeader(error))
    return false;
  if (lseek(mFile->Descriptor(), static_cast<off_t>(kWavHeaderBytes), SEEK_SET) < 0)
  {
    error = "cannot write " + QuotedName(mPath) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool IWavFloatWriter::OpenStream(int fd, const std::string& name, int nChannels, double sampleRate,
                                 std::string& error)
{
  mPath = name;
  mFile = nullptr;
  mStream = -1;
  if (nChannels < 1 || nChannels > 0xffff / 4 || !(sampleRate >= 1.0) || sampleRate > 4.0e9 || fd < 0)
  {
    error = "nothing to write to " + name;
    return false;
  }
  mChannels = nChannels;
  mSampleRate = static_cast<uint32_t>(sampleRate);
  mFrames = 0;
  mStream = fd;
  return WriteHeader(error);
}

bool IWavFloatWriter::WriteHeader(std::string& error)
{
  const uint32_t blockAlign = static_cast<uint32_t>(mChannels) * 4;
  const bool streamed = mStream >= 0;
  const uint32_t dataBytes = streamed ? kStreamedDataBytes : static_cast<uint32_t>(mFrames * blockAlign);
  const uint32_t frames = streamed ? kStreamedDataBytes / blockAlign : static_cast<uint32_t>(mFrames);
  unsigned char header[kWavHeaderBytes];
  std::memcpy(header, "RIFF", 4);
  PutWord32(header + 4, static_cast<uint32_t>(kWavHeaderBytes - 8) + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutWord32(header + 16, 18);
  PutWord16(header + 20, 3); // WAVE_FORMAT_IEEE_FLOAT
  PutWord16(header + 22, static_cast<uint32_t>(mChannels));
  PutWord32(header + 24, mSampleRate);
  PutWord32(header + 28, mSampleRate * blockAlign);
  PutWord16(header + 32, blockAlign);
  PutWord16(header + 34, 32);
  PutWord16(header + 36, 0); // no extension follows
  std::memcpy(header + 38, "fact", 4);
  PutWord32(header + 42, 4);
  PutWord32(header + 46, frames);
  std::memcpy(header + 50, "data", 4);
  PutWord32(header + 54, dataBytes);
  if (streamed)
    return Append(header, sizeof header, error);
  if (pwrite(mFile->Descriptor(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
  {
    error = "cannot write " + QuotedName(mPath) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string IWavFloatWriter::Name() const
{
  return mStream >= 0 ? mPath : QuotedName(mPath);
}

bool IWavFloatWriter::Append(const unsigned char* bytes, size_t size, std::string& error)
{
  if (mFile)
    return mFile->Write(bytes, size, error);
  while (size > 0)
  {
    const ssize_t n = write(mStream, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      error = "cannot write " + Name() + ": " + (n < 0 ? std::strerror(errno) : "it takes no more");
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool IWavFloatWriter::Write(const IAudioData& data, std::string& error)
{
  const size_t frames = static_cast<size_t>(data.NFrames());
  const size_t nChannels = static_cast<size_t>(mChannels);
  if ((!mFile && mStream < 0) || data.NChannels() != mChannels)
  {
    error = "cannot write " + Name() + ": the audio has " + std::to_string(data.NChannels()) +
            " channels, not " + std::to_string(mChannels);
    return false;
  }
  if ((mFrames + frames) * nChannels * 4 > kMaxDataBytes)
  {
    error = "cannot write " + Name() + ": the audio passes the 4 GiB a WAV file can hold";
    return false;
  }
  mBytes.resize(frames * nChannels * 4);
  unsigned char* to = mBytes.data();
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < nChannels; ++c, to += 4)
    {
      const float sample = static_cast<float>(data.channels[c][i]);
      uint32_t bits;
      std::memcpy(&bits, &sample, 4);
      PutWord32(to, bits);
    }
  if (!Append(mBytes.data(), mBytes.size(), error))
    return false;
  mFrames += frames;
  return true;
}

bool IWavFloatWriter::Finish(std::string& error)
{
  if (mStream >= 0)
  {
    mStream = -1;
    return true;
  }
  if (!mFile)
  {
    error = "cannot write " + QuotedName(mPath) + ": it is not open";
    return false;
  }
  const bool written = WriteHeader(error) && mFile->Close(error);
  mFile = nullptr;
  return written;
}

bool WriteWavFloat(iplug::IPendingFile& pending, const IAudioData& data, std::string& error)
{
  IWavFloatWriter writer;
  return writer.Open(pending, data.NChannels(), data.sampleRate, error) && writer.Write(data, error) &&
         writer.Finish(error);
}

bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error)
{
  iplug::IPendingFile pending;
  return pending.Create(path, error) && WriteWavFloat(pending, data, error) && pending.Commit(error);
}
