// The saved state as a host hands it back: the input is set as the state property of an open,
// initialised instance. Whatever it holds, the crossovers end in order. A state the instance takes
// must be one it can save again, and what it saves must read back (after one pass, byte for byte);
// a block rendered with the restored values must be finite.

#include "core/AUFactory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/AUTestClient.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
AUTestClient* gInstance = nullptr;
std::vector<uint8_t> gDefaultState;

bool CrossoversInOrder(AUTestClient& au)
{
  double f[4];
  for (int k = 0; k < 4; ++k)
    f[k] = au.GetParam(static_cast<TalvoParameterID>(kXOver1Freq + k));
  return talvo_fuzz::CrossoversInOrder(f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  talvo_fuzz::UsePrivateDataHome();
  gInstance = new AUTestClient(&TALVO_Factory);
  TALVO_FUZZ_CHECK(gInstance->Open() == kTalvoNoErr);
  TALVO_FUZZ_CHECK(gInstance->SetHostName("Reaper") == kTalvoNoErr);
  TALVO_FUZZ_CHECK(gInstance->Format(2, 2, 2, 48000.0) == kTalvoNoErr);
  TALVO_FUZZ_CHECK(gInstance->SetU32(kTalvoProperty_MaximumFramesPerSlice, 64) == kTalvoNoErr);
  TALVO_FUZZ_CHECK(gInstance->Initialize() == kTalvoNoErr);
  gInstance->input[0].assign(2, std::vector<float>(64, 0.25f));
  gInstance->input[1].assign(2, std::vector<float>(64, -0.25f));
  gDefaultState = gInstance->GetState();
  TALVO_FUZZ_CHECK(!gDefaultState.empty());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  AUTestClient& au = *gInstance;
  // Every input starts from the defaults.
  TALVO_FUZZ_CHECK(au.SetState(gDefaultState) == kTalvoNoErr);
  const bool taken = au.SetState(std::vector<uint8_t>(data, data + size)) == kTalvoNoErr;
  TALVO_FUZZ_CHECK(CrossoversInOrder(au));
  if (!taken)
    return 0;

  const std::vector<uint8_t> first = au.GetState();
  TALVO_FUZZ_CHECK(!first.empty());
  TALVO_FUZZ_CHECK(au.SetState(first) == kTalvoNoErr);
  // Values pass through six decimals once; from then on a state reads back as it was written.
  const std::vector<uint8_t> second = au.GetState();
  TALVO_FUZZ_CHECK(au.SetState(second) == kTalvoNoErr);
  TALVO_FUZZ_CHECK(au.GetState() == second);

  TALVO_FUZZ_CHECK(au.RenderBlock(64) == kTalvoNoErr);
  for (const std::vector<float>& channel : au.output)
    for (const float sample : channel)
      TALVO_FUZZ_CHECK(std::isfinite(sample));
  return 0;
}
