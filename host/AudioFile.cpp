#include "host/AudioFile.h"

#include "host/PendingFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
uint32_t Word32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The frames a RIFF WAVE file's header gives its data chunk (its size over the block align of its
// format chunk), or -1 for any other file or a header that gives no count (a streamed size).
long long ClaimedWavFrames(const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return -1;
  unsigned char header[12];
  long long frames = -1;
  if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
      std::memcmp(header + 8, "WAVE", 4) == 0)
  {
    uint32_t blockAlign = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, file) == 8)
    {
      const uint32_t size = Word32(chunk + 4);
      if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
      {
        unsigned char format[16];
        if (std::fread(format, 1, 16, file) != 16)
          break;
        blockAlign = static_cast<uint32_t>(format[12]) | static_cast<uint32_t>(format[13]) << 8;
        if (std::fseek(file, static_cast<long>(size - 16 + size % 2), SEEK_CUR) != 0)
          break;
      }
      else if (std::memcmp(chunk, "data", 4) == 0)
      {
        if (blockAlign > 0 && size != 0 && size != 0xffffffffu)
          frames = static_cast<long long>(size) / blockAlign;
        break;
      }
      else if (std::fseek(file, static_cast<long>(size) + static_cast<long>(size % 2), SEEK_CUR) != 0)
        break;
    }
  }
  std::fclose(file);
  return frames;
}
} // namespace

bool ReadAudioFile(const std::string& path, IAudioData& data, std::string& error, std::string* warning)
{
  if (warning)
    warning->clear();
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    error = "cannot read audio file '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.frames < 0)
  {
    sf_close(file);
    error = "audio file '" + path + "' has no channels";
    return false;
  }

  std::vector<double> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t read = sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  if (read < 0)
  {
    error = "cannot read the samples of '" + path + "'";
    return false;
  }

  // libsndfile quietly takes the frames a short file holds; the header's own count tells.
  const long long claimed = std::max<long long>(ClaimedWavFrames(path), info.frames);
  if (warning && read < claimed)
    *warning = "'" + path + "' holds " + std::to_string(read) + " of the " + std::to_string(claimed) +
               " frames its header gives (cut short?); the " + std::to_string(read) + " frames are processed";

  data.sampleRate = info.samplerate;
  data.channels.assign(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(read)));
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < info.channels; ++c)
      data.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
  return true;
}

bool WriteWavFloat(IPendingFile& pending, const std::string& path, const IAudioData& data, std::string& error)
{
  if (data.NChannels() < 1 || data.sampleRate < 1.0)
  {
    error = "nothing to write to '" + path + "'";
    return false;
  }
  const int fd = pending.Create(path, error);
  if (fd < 0)
    return false;

  SF_INFO info = {};
  info.samplerate = static_cast<int>(data.sampleRate);
  info.channels = data.NChannels();
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file)
  {
    close(fd);
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }

  const long frames = data.NFrames();
  std::vector<double> interleaved(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < info.channels; ++c)
      interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(c)] =
          data.channels[static_cast<size_t>(c)][static_cast<size_t>(i)];

  const sf_count_t written = sf_writef_double(file, interleaved.data(), frames);
  const int closeError = sf_close(file);
  if (written != frames || closeError != 0)
  {
    error = "cannot write '" + path + "' (disk full?)";
    return false;
  }
  return true;
}

bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error)
{
  IPendingFile pending;
  return WriteWavFloat(pending, path, data, error) && pending.Commit(error);
}
