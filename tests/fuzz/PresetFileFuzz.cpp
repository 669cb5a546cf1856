// A preset file: the input is the file's content, read as the default preset is at start-up and
// as the preset builders read values. Whatever it holds, the crossovers are in order once the kit's
// reset pass has run. A file the loader takes must save under its preset name to a file that loads
// again, and from then on a saved file reads back byte for byte.

#include "core/TALVO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
TALVO* gPlug = nullptr;
std::string gInput, gSaved, gSavedAgain;

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  TALVO_FUZZ_CHECK(file);
  TALVO_FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  TALVO_FUZZ_CHECK(std::fclose(file) == 0);
}

std::string ReadFile(const std::string& path)
{
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  TALVO_FUZZ_CHECK(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, n);
  std::fclose(file);
  return text;
}

void SetDefaults()
{
  for (int i = 0; i < gPlug->NParams(); ++i)
    gPlug->GetParam(i)->SetToDefault();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  const std::string& home = talvo_fuzz::UsePrivateDataHome();
  gPlug = new TALVO(MakeTALVOInstanceInfo());
  gInput = home + "/input.qps";
  gSaved = home + "/saved.qps";
  gSavedAgain = home + "/saved-again.qps";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  WriteFile(gInput, data, size);
  double values[kNumParams] = {};
  WDL_String valuesName;
  const bool valuesRead =
      IXMLPreset::ReadPresetFileValues(gPlug, WDL_String(gInput.c_str()), values, valuesName);

  SetDefaults();
  WDL_String name;
  const bool loaded = IXMLPreset::LoadPresetFile(gPlug, WDL_String(gInput.c_str()), name, true);
  // Both read the same file by the same rules.
  TALVO_FUZZ_CHECK(loaded == valuesRead);
  // The kit's reset pass at initialisation, after the start-up load, whole or refused part way.
  gPlug->OnParamReset(iplug::kSourceReset);
  double f[4];
  for (int k = 0; k < 4; ++k)
    f[k] = gPlug->GetParam(kXOver1Freq + k)->Value();
  TALVO_FUZZ_CHECK(talvo_fuzz::CrossoversInOrder(f));
  if (!loaded)
    return 0;
  TALVO_FUZZ_CHECK(std::string(name.Get()) == valuesName.Get());

  TALVO_FUZZ_CHECK(IXMLPreset::SavePresetFile(gPlug, WDL_String(gSaved.c_str()), name));
  SetDefaults();
  WDL_String savedName;
  TALVO_FUZZ_CHECK(IXMLPreset::LoadPresetFile(gPlug, WDL_String(gSaved.c_str()), savedName, true));
  TALVO_FUZZ_CHECK(std::string(savedName.Get()) == name.Get());
  TALVO_FUZZ_CHECK(IXMLPreset::SavePresetFile(gPlug, WDL_String(gSavedAgain.c_str()), savedName));
  TALVO_FUZZ_CHECK(ReadFile(gSaved) == ReadFile(gSavedAgain));
  return 0;
}
