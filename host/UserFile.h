#pragma once

#include "kit/AUInterface.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Files the user names for the talvo command to read: any path at all, so a folder, a missing
// file, a pipe or a file far too large is told apart from content the plug-in refuses.

// The whole of a regular file of at most maxBytes. False, with "cannot read <kind> '<path>': why"
// in error, otherwise; tooLarge says why for a file beyond maxBytes.
bool ReadUserFile(const std::string& path, off_t maxBytes, const char* kind, const char* tooLarge,
                  std::vector<uint8_t>& bytes, std::string& error);

// A state file: a state is a few kilobytes (the host hands a state property at most 4 GiB); the
// plug-in's own limit for its files.
constexpr off_t kMaxStateFileBytes = kTalvoMaxStateFileBytes;
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Makes dir the data folder's parent for this run ($XDG_DATA_HOME): a relative dir is taken from
// the current folder. Nothing when dir is empty. False, with the reason in error, when dir is not
// a folder that exists (nothing is created).
bool UseDataHome(const std::string& dir, std::string& error);
