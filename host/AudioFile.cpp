#include "host/AudioFile.h"

#include "kit/PendingFile.h"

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
uint32_t Word32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool ReadAt(int fd, void* bytes, size_t size, off_t at)
{
  return pread(fd, bytes, size, at) == static_cast<ssize_t>(size);
}

// The frames a RIFF WAVE file's header gives its data chunk (its size over the block align of its
// format chunk), or -1 for any other file or a header that gives no count (a streamed size). Read
// with pread, so the descriptor's offset stays where libsndfile left it.
long long ClaimedWavFrames(int fd)
{
  unsigned char header[12];
  if (!ReadAt(fd, header, 12, 0) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return -1;
  uint32_t blockAlign = 0;
  unsigned char chunk[8];
  for (off_t at = 12; ReadAt(fd, chunk, 8, at);)
  {
    const uint32_t size = Word32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
    {
      unsigned char format[16];
      if (!ReadAt(fd, format, 16, at + 8))
        return -1;
      blockAlign = static_cast<uint32_t>(format[12]) | static_cast<uint32_t>(format[13]) << 8;
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
      return blockAlign > 0 && size != 0 && size != 0xffffffffu ? static_cast<long long>(size) / blockAlign
                                                                : -1;
    at += 8 + static_cast<off_t>(size) + static_cast<off_t>(size % 2);
  }
  return -1;
}

// Bytes of one sample of a WAVE subtype, or 0 when it has no fixed size.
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
} // namespace

IAudioReader::~IAudioReader()
{
  if (mFile)
    sf_close(mFile);
}

bool IAudioReader::Open(const std::string& path, std::string& error)
{
  mPath = path;
  const std::string what = "cannot read audio file '" + path + "': ";
  // libsndfile's own name for the standard input; the descriptor stays open for the process.
  const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    error = what + std::strerror(errno);
    return false;
  }
  struct stat info;
  const char* refusal = fstat(fd, &info) != 0   ? std::strerror(errno)
                        : S_ISDIR(info.st_mode) ? "it is a folder"
                                                : nullptr;
  if (refusal)
  {
    error = what + refusal;
    close(fd);
    return false;
  }
  mRegular = S_ISREG(info.st_mode);

  SF_INFO format = {};
  mFile = sf_open_fd(fd, SFM_READ, &format, SF_TRUE);
  if (!mFile)
  {
    error = what + sf_strerror(nullptr);
    return false;
  }
  if (format.channels < 1 || format.frames < 0)
  {
    error = "audio file '" + path + "' has no channels";
    return false;
  }
  mChannels = format.channels;
  mSampleRate = format.samplerate;
  mHeaderFrames = format.frames;
  if (mRegular)
    // libsndfile counts the frames the file holds; the header's own count tells a file cut short.
    mClaimedFrames = std::max<long long>(ClaimedWavFrames(fd), mHeaderFrames);
  else
  {
    // Through a pipe libsndfile can only take the header's word, which a writer that does not
    // know the length gives as the largest size there is.
    const int bytes = SampleBytes(format.format);
    const bool streamed = (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && bytes > 0 &&
                          mHeaderFrames == static_cast<long long>(0xffffffffu / (bytes * format.channels));
    mClaimedFrames = streamed ? -1 : mHeaderFrames;
  }
  return true;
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
    while (got < maxFrames)
    {
      const sf_count_t n =
          sf_readf_double(mFile, mInterleaved.data() + static_cast<size_t>(got) * nChannels, maxFrames - got);
      if (n <= 0)
        break;
      got += n;
    }
    if (got < maxFrames)
    {
      mAtEnd = true;
      const int status = sf_error(mFile);
      if (status != SF_ERR_NO_ERROR)
      {
        error = "cannot read the samples of '" + mPath + "': " + sf_error_number(status);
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

std::string IAudioReader::Shortfall() const
{
  const long long held = mRegular && !mAtEnd ? mHeaderFrames : mFramesRead;
  if (held >= mClaimedFrames)
    return std::string();
  return "'" + mPath + "' holds " + std::to_string(held) + " of the " + std::to_string(mClaimedFrames) +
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
    *warning = reader.Shortfall();
  return true;
}

bool IWavFloatWriter::Open(iplug::IPendingFile& file, const std::string& path, int nChannels,
                           double sampleRate, std::string& error)
{
  if (nChannels < 1 || nChannels > 0xffff / 4 || !(sampleRate >= 1.0) || sampleRate > 4.0e9)
  {
    error = "nothing to write to '" + path + "'";
    return false;
  }
  mPath = path;
  mChannels = nChannels;
  mSampleRate = static_cast<uint32_t>(sampleRate);
  mFrames = 0;
  mFile = nullptr;
  if (!file.Create(path, error))
    return false;
  mFile = &file;
  // The header's sizes are written again once they are known; the samples follow it.
  if (!WriteHeader(error))
    return false;
  if (lseek(mFile->Descriptor(), static_cast<off_t>(kWavHeaderBytes), SEEK_SET) < 0)
  {
    error = "cannot write '" + mPath + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

bool IWavFloatWriter::WriteHeader(std::string& error)
{
  const uint32_t blockAlign = static_cast<uint32_t>(mChannels) * 4;
  const uint32_t dataBytes = static_cast<uint32_t>(mFrames * blockAlign);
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
  PutWord32(header + 46, static_cast<uint32_t>(mFrames));
  std::memcpy(header + 50, "data", 4);
  PutWord32(header + 54, dataBytes);
  if (pwrite(mFile->Descriptor(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
  {
    error = "cannot write '" + mPath + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

bool IWavFloatWriter::Write(const IAudioData& data, std::string& error)
{
  const size_t frames = static_cast<size_t>(data.NFrames());
  const size_t nChannels = static_cast<size_t>(mChannels);
  if (!mFile || data.NChannels() != mChannels)
  {
    error = "cannot write '" + mPath + "': the audio has " + std::to_string(data.NChannels()) +
            " channels, not " + std::to_string(mChannels);
    return false;
  }
  if ((mFrames + frames) * nChannels * 4 > kMaxDataBytes)
  {
    error = "cannot write '" + mPath + "': the audio passes the 4 GiB a WAV file can hold";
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
  if (!mFile->Write(mBytes.data(), mBytes.size(), error))
    return false;
  mFrames += frames;
  return true;
}

bool IWavFloatWriter::Finish(std::string& error)
{
  if (!mFile)
  {
    error = "cannot write '" + mPath + "': it is not open";
    return false;
  }
  const bool written = WriteHeader(error) && mFile->Close(error);
  mFile = nullptr;
  return written;
}

bool WriteWavFloat(iplug::IPendingFile& pending, const std::string& path, const IAudioData& data,
                   std::string& error)
{
  IWavFloatWriter writer;
  return writer.Open(pending, path, data.NChannels(), data.sampleRate, error) && writer.Write(data, error) &&
         writer.Finish(error);
}

bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error)
{
  iplug::IPendingFile pending;
  return WriteWavFloat(pending, path, data, error) && pending.Commit(error);
}
