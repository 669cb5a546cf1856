#pragma once

#include <string>
#include <vector>

class IPendingFile;

// Whole audio files in memory, one vector of samples per channel.
struct IAudioData
{
  double sampleRate = 0.0;
  std::vector<std::vector<double>> channels;

  int NChannels() const { return static_cast<int>(channels.size()); }
  long NFrames() const { return channels.empty() ? 0 : static_cast<long>(channels[0].size()); }
};

// Reads any file libsndfile reads. On failure returns false and says why in error. A file that
// holds fewer frames than its header says (a WAV cut short, or a header claiming more data than
// follows) is read as the frames it holds; warning, when given, then says so with both counts
// (and is emptied otherwise).
bool ReadAudioFile(const std::string& path, IAudioData& data, std::string& error,
                   std::string* warning = nullptr);

// Writes 32-bit float WAV to a pending file for path (IPendingFile), for the caller to commit. On
// failure returns false and says why in error; path is untouched either way.
bool WriteWavFloat(IPendingFile& file, const std::string& path, const IAudioData& data, std::string& error);

// Writes 32-bit float WAV. The file is written under a temporary name in the
// folder of path and renamed over path only when complete, so a failed write
// never leaves a partial file nor destroys an existing one.
bool WriteWavFloat(const std::string& path, const IAudioData& data, std::string& error);
