#pragma once

#include "host/OfflineHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The value a state file gives a parameter, read back the way a host would: a new instance of the
// bundle restores the file and is asked for the value (-1 when that fails, with the failure added).
inline double StateFileValue(const std::string& path, int paramIdx)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> state{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  IHostSetup setup;
  setup.bundle = TALVO_BUNDLE;
  IOfflineHost host(setup);
  double value = -1.0;
  EXPECT_TRUE(host.IsReady()) << host.Error();
  EXPECT_TRUE(host.RestoreState(state));
  EXPECT_TRUE(host.GetParameter(paramIdx, value));
  return value;
}
