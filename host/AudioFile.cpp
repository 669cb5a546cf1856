#include "host/AudioFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool ReadAudioFile(const std::string& path, IAudioData& data, std::string& error)
{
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

  data.sampleRate = info.samplerate;
  data.channels.assign(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(read)));
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < info.channels; ++c)
      data.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
        interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
  return true;
}

static std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error)
{
  if (data.NChannels() < 1 || data.sampleRate < 1.0)
  {
    error = "nothing to write to '" + path + "'";
    return false;
  }

  std::string temp = FolderOf(path) + "/.talvo-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0)
  {
    error = "cannot create a file next to '" + path + "': " + std::strerror(errno);
    return false;
  }
  temp = name.data();
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  SF_INFO info = {};
  info.samplerate = static_cast<int>(data.sampleRate);
  info.channels = data.NChannels();
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file)
  {
    close(fd);
    unlink(temp.c_str());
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
    unlink(temp.c_str());
    error = "cannot write '" + path + "' (disk full?)";
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0)
  {
    error = "cannot replace '" + path + "': " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}
