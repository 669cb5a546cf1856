#pragma once

// Everything a host can read back of an instance through the plug-in interface, to show that a
// refused request changed nothing: the state, the formats of the main input, the side chain and
// the output, the maximum frames, bypass, offline, the host name, the latency, every parameter's
// value, and whether the instance is initialised.
//
//   const AUSnapshot before = AUSnapshot::Take(au);
//   EXPECT_EQ(au.SetState(junk), kTalvoErr_InvalidPropertyValue);
//   EXPECT_TRUE(AUSnapshot::Take(au) == before);

#include "kit/IPlugAU.h"
#include "tests/support/AUTestClient.h"

#include <cstdint>
#include <utility>
#include <vector>

struct AUSnapshot
{
  std::vector<uint8_t> state;
  std::vector<uint8_t> formats;
  uint32_t maxFrames, bypass, offline;
  std::vector<uint8_t> hostName;
  double latency;
  std::vector<double> params;
  bool initialized;

  bool operator==(const AUSnapshot& o) const
  {
    return state == o.state && formats == o.formats && maxFrames == o.maxFrames && bypass == o.bypass &&
           offline == o.offline && hostName == o.hostName && latency == o.latency && params == o.params &&
           initialized == o.initialized;
  }

  static AUSnapshot Take(AUTestClient& au)
  {
    AUSnapshot s;
    s.state = au.GetState();
    for (const auto& [scope, bus] : {std::pair<TalvoScope, TalvoElement>{kTalvoScope_Input, 0},
                                     {kTalvoScope_Input, 1},
                                     {kTalvoScope_Output, 0}})
    {
      const std::vector<uint8_t> f = au.GetBytes(kTalvoProperty_StreamFormat, scope, bus);
      s.formats.insert(s.formats.end(), f.begin(), f.end());
    }
    s.maxFrames = au.GetU32(kTalvoProperty_MaximumFramesPerSlice);
    s.bypass = au.GetU32(kTalvoProperty_BypassEffect);
    s.offline = au.GetU32(kTalvoProperty_OfflineRender);
    s.hostName = au.GetBytes(kTalvoProperty_HostName);
    s.latency = au.GetDouble(kTalvoProperty_Latency);
    const size_t nParams = au.GetBytes(kTalvoProperty_ParameterList).size() / sizeof(TalvoParameterID);
    for (size_t i = 0; i < nParams; ++i)
      s.params.push_back(au.GetParam(static_cast<TalvoParameterID>(i)));
    // The instance where the kit's handlers find it in the factory's block.
    auto* plug =
        reinterpret_cast<iplug::IPlugAU*>(static_cast<uint8_t*>(au.Self()) + kTalvoInstanceStorageOffset);
    s.initialized = plug->AUWrapper().IsInitialized();
    return s;
  }
};
