// The four crossovers after restores and sets: whatever a saved state, a preset file or the
// default preset holds (any subset of the four, in any order, with the document refused part way
// or not), and whatever the host and the editor set afterwards, the crossovers end ascending and
// at least 1 Hz apart inside 10..22000 Hz, and the copies the engine plays follow them.

#include "tests/core/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace iplug;

using namespace talvo_test;

namespace
{
// A written-back crossover reaches its parameter through the normalised form and the power curve,
// so the parameter may sit a rounding error away from the value worked out.
constexpr double kWriteBackHz = 1e-9;

const char* const kXOverNames[kNumXOvers] = {"XOver1 Freq.", "XOver2 Freq.", "XOver3 Freq.", "XOver4 Freq."};

struct ParamLine
{
  std::string name;
  std::string val;
};

// A preset document of this plug-in whose Parameter element holds these lines in this order; a
// line with an empty name stands for an element that is not a Param (the reading stops there).
std::string Document(const std::vector<ParamLine>& lines)
{
  std::string text = "<?xml version=\"1.0\" ?>\n"
                     "<PresetXMLTree version=\"1\">\n"
                     "    <PluginVendor>Quillmarsh</PluginVendor>\n"
                     "    <PluginName>TALVO</PluginName>\n"
                     "    <PluginVersion>v2.7.7</PluginVersion>\n"
                     "    <Preset name=\"Test\">\n"
                     "        <Parameter>\n";
  for (const ParamLine& line : lines)
    if (line.name.empty())
      text += "            <uaram name=\"Output Volume\" val=\"3.000000\" />\n";
    else
      text += "            <Param name=\"" + line.name + "\" val=\"" + line.val + "\" />\n";
  return text + "        </Parameter>\n"
                "    </Preset>\n"
                "</PresetXMLTree>\n";
}

std::string Fixed(double value)
{
  char text[512];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// The three ways a document reaches the parameters, each followed by what the kit then does.
enum class Restore
{
  kState,        // the host hands back a saved state
  kPresetFile,   // a preset file loaded after start-up
  kDefaultPreset // the default preset of a new instance, which the host then initialises
};

const char* NameOf(Restore how)
{
  switch (how)
  {
  case Restore::kState:
    return "state";
  case Restore::kPresetFile:
    return "preset file";
  case Restore::kDefaultPreset:
    return "default preset";
  }
  return "?";
}

// An instance as a host has it after initialisation, in a data home of its own.
class Session
{
public:
  Session() { NewInstance(); }

  void Apply(Restore how, const std::string& text)
  {
    switch (how)
    {
    case Restore::kState:
      mPlug->UnserializeState(ChunkOf(text), 0);
      break;
    case Restore::kPresetFile:
    {
      mHome.WriteFile("preset.qps", text);
      WDL_String name;
      IXMLPreset::LoadPresetFile(mPlug.get(), WDL_String((mHome.Path() + "/preset.qps").c_str()), name,
                                 false);
      break;
    }
    case Restore::kDefaultPreset:
      mHome.WriteFile("TALVO/AU/default.qps", text);
      NewInstance();
      break;
    }
  }

  // The host sets a value: the kit stores it, then runs the handler.
  void HostSets(int paramIdx, double value)
  {
    mPlug->GetParam(paramIdx)->Set(value);
    mPlug->OnParamChange(paramIdx, kSourceHost, -1);
  }
  // An editor control sends a normalised value through the kit.
  void EditorSends(int paramIdx, double normalized)
  {
    mPlug->SendParameterValueFromUI(paramIdx, normalized, true);
  }

  TALVO& Plug() { return *mPlug; }

private:
  void NewInstance()
  {
    mPlug.reset();
    mPlug = std::make_unique<TALVO>(MakeTALVOInstanceInfo());
    mPlug->SetHost("Reaper", 0);
    mPlug->OnParamReset(kSourceReset); // what the kit's initialisation does
  }

  ScopedDataHome mHome;
  std::unique_ptr<TALVO> mPlug;
};

std::string Describe(const TALVO& plug)
{
  std::ostringstream text;
  text.precision(17);
  text << "parameters";
  for (int k = 0; k < kNumXOvers; ++k)
    text << ' ' << plug.GetParam(kXOver1Freq + k)->Value();
  text << ", copies";
  for (int k = 0; k < kNumXOvers; ++k)
    text << ' ' << plug.mXOverFreq[k].load();
  return text.str();
}

// Ascending and at least 1 Hz apart inside 10..22000 Hz, and each copy where its parameter is.
::testing::AssertionResult InOrder(const TALVO& plug)
{
  double p[kNumXOvers];
  for (int k = 0; k < kNumXOvers; ++k)
  {
    p[k] = plug.GetParam(kXOver1Freq + k)->Value();
    if (!(std::fabs(plug.mXOverFreq[k].load() - p[k]) <= kWriteBackHz))
      return ::testing::AssertionFailure() << "copy " << k + 1 << " is not its parameter: " << Describe(plug);
  }
  if (!(p[0] >= 10.0 && p[kNumXOvers - 1] <= 22000.0))
    return ::testing::AssertionFailure() << "outside 10..22000 Hz: " << Describe(plug);
  for (int k = 0; k + 1 < kNumXOvers; ++k)
    if (!(p[k + 1] - p[k] >= 1.0 - kWriteBackHz))
      return ::testing::AssertionFailure()
             << "f" << k + 1 << " and f" << k + 2 << " less than 1 Hz apart: " << Describe(plug);
  return ::testing::AssertionSuccess();
}

// A value as a document or a host may give it: anywhere in the range, in a cluster (so that
// neighbours cross), at or beyond the ends, or no number at all (read as 0).
std::string RandomValueText(std::mt19937& gen, double centre)
{
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  switch (gen() % 9)
  {
  case 0:
    return Fixed(10.0 + 21990.0 * unit(gen));
  case 1:
    return Fixed(static_cast<double>(10 + gen() % 21991));
  case 2:
  case 3:
    return Fixed(centre + 0.25 * static_cast<double>(static_cast<int>(gen() % 17) - 8));
  case 4:
  {
    static const double kEnds[] = {10.0, 10.5, 11.0, 12.0, 21997.0, 21998.5, 21999.0, 22000.0};
    return Fixed(kEnds[gen() % 8]);
  }
  case 5:
  {
    static const double kBeyond[] = {-100.0, 0.0, 5.0, 9.999, 22000.001, 22001.0, 30000.0, 1e9};
    return Fixed(kBeyond[gen() % 8]);
  }
  case 6:
    return Fixed(10.0 + 190.0 * unit(gen));
  case 7:
  {
    // Digits beyond the six that the plug-in writes.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", 10.0 + 21990.0 * unit(gen) * unit(gen));
    return text;
  }
  default:
    return gen() % 2 ? "abc" : "";
  }
}

double RandomValue(std::mt19937& gen, double centre)
{
  const std::string text = RandomValueText(gen, centre);
  return text.empty() || text == "abc" ? 0.0 : std::stod(text);
}
} // namespace

TEST(CrossoverOrder, RestoredSetsEndAscendingCases)
{
  struct Case
  {
    const char* what;
    std::vector<ParamLine> lines;
    double expected[kNumXOvers];
  };
  const Case kCases[] = {
      {"f1 and f2 only, above f3",
       {{"XOver1 Freq.", "5000"}, {"XOver2 Freq.", "6000"}},
       {5000, 5001, 5002, 8000}},
      {"the other order", {{"XOver2 Freq.", "6000"}, {"XOver1 Freq.", "5000"}}, {5000, 5001, 5002, 8000}},
      {"half a hertz apart",
       {{"XOver1 Freq.", "100"}, {"XOver2 Freq.", "100.5"}, {"XOver3 Freq.", "101"}, {"XOver4 Freq.", "300"}},
       {99.5, 100.5, 101.5, 300}},
      {"f3 unchanged but below the f2 put right",
       {{"XOver1 Freq.", "2499.2"}, {"XOver2 Freq.", "2499.5"}},
       {2498.5, 2499.5, 2500.5, 8000}},
      {"all four at the maximum, backwards",
       {{"XOver4 Freq.", "22000"},
        {"XOver3 Freq.", "22000"},
        {"XOver2 Freq.", "22000"},
        {"XOver1 Freq.", "22000"}},
       {21997, 21998, 21999, 22000}},
      {"all four beyond the maximum",
       {{"XOver1 Freq.", "30000"},
        {"XOver2 Freq.", "30000"},
        {"XOver3 Freq.", "30000"},
        {"XOver4 Freq.", "30000"}},
       {21997, 21998, 21999, 22000}},
      {"all four at the minimum",
       {{"XOver1 Freq.", "10"}, {"XOver2 Freq.", "10"}, {"XOver3 Freq.", "10"}, {"XOver4 Freq.", "10"}},
       {10, 11, 12, 13}},
      {"all four alike, backwards",
       {{"XOver4 Freq.", "100"}, {"XOver3 Freq.", "100"}, {"XOver2 Freq.", "100"}, {"XOver1 Freq.", "100"}},
       {99, 100, 101, 102}},
      {"f4 alone below the minimum", {{"XOver4 Freq.", "5"}}, {200, 700, 2500, 2501}},
      {"f1 alone above f2", {{"XOver1 Freq.", "30000"}}, {699, 700, 2500, 8000}},
      {"one name damaged",
       {{"XOver1 Freq.", "5000"}, {"XOver2 Freq.", "6000"}, {"XOver3 Freq", "7000"}},
       {5000, 5001, 5002, 8000}},
      {"refused after f1 and f2",
       {{"XOver1 Freq.", "5000"}, {"XOver2 Freq.", "6000"}, {"", ""}, {"XOver3 Freq.", "7000"}},
       {5000, 5001, 5002, 8000}},
      {"in order: as given",
       {{"XOver1 Freq.", "10"}, {"XOver2 Freq.", "11"}, {"XOver3 Freq.", "12.5"}, {"XOver4 Freq.", "22000"}},
       {10, 11, 12.5, 22000}},
  };
  for (const Case& c : kCases)
    for (Restore how : {Restore::kState, Restore::kPresetFile, Restore::kDefaultPreset})
    {
      SCOPED_TRACE(std::string(c.what) + " (" + NameOf(how) + ")");
      Session session;
      session.Apply(how, Document(c.lines));
      for (int k = 0; k < kNumXOvers; ++k)
      {
        EXPECT_NEAR(session.Plug().GetParam(kXOver1Freq + k)->Value(), c.expected[k], kWriteBackHz)
            << "f" << k + 1;
        EXPECT_NEAR(session.Plug().mXOverFreq[k].load(), c.expected[k], kWriteBackHz) << "copy " << k + 1;
      }
      // What the restore left is what the next saved state holds, and it reads back as it is.
      IStateChunk saved;
      ASSERT_TRUE(session.Plug().SerializeState(saved));
      Session next;
      next.Plug().UnserializeState(saved, 0);
      for (int k = 0; k < kNumXOvers; ++k)
        EXPECT_NEAR(next.Plug().GetParam(kXOver1Freq + k)->Value(), c.expected[k], 1e-6)
            << "saved f" << k + 1;
    }
}

// Thousands of random documents through the three restores, each followed by a few host and
// editor sets, on a few long-lived sessions; seeded, so every run sees the same ones.
TEST(CrossoverOrder, RandomRestoresAndSetsKeepTheFourInOrder)
{
  std::mt19937 gen(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kRestores = 4000;
  Session session;
  int refusedPartWay = 0, crossedBefore = 0;
  for (int n = 0; n < kRestores; ++n)
  {
    // Any subset of the four crossovers, in any order, among other values, with a name damaged
    // now and then and a foreign element now and then.
    const double centre = 10.0 + 21990.0 * unit(gen) * unit(gen);
    std::vector<ParamLine> lines;
    const unsigned subset = gen() % 16;
    for (int k = 0; k < kNumXOvers; ++k)
      if (subset & (1u << k))
        lines.push_back({kXOverNames[k], RandomValueText(gen, centre)});
    if (gen() % 4 == 0)
      lines.push_back({"Output Volume", Fixed(static_cast<double>(static_cast<int>(gen() % 49) - 24))});
    if (gen() % 8 == 0)
      lines.push_back({"XOver" + std::to_string(1 + gen() % 4) + " Freq", RandomValueText(gen, centre)});
    std::shuffle(lines.begin(), lines.end(), gen);
    if (gen() % 6 == 0)
    {
      lines.insert(lines.begin() + static_cast<long>(gen() % (lines.size() + 1)), ParamLine{"", ""});
      ++refusedPartWay;
    }

    // The values as the document gives them, before any correction: how often they cross.
    double given[kNumXOvers];
    for (int k = 0; k < kNumXOvers; ++k)
      given[k] = session.Plug().GetParam(kXOver1Freq + k)->Value();
    for (const ParamLine& line : lines)
      for (int k = 0; k < kNumXOvers; ++k)
        if (line.name == kXOverNames[k])
          given[k] = session.Plug()
                         .GetParam(kXOver1Freq + k)
                         ->Constrain(line.val.empty() || line.val == "abc" ? 0.0 : std::stod(line.val));
    for (int k = 0; k + 1 < kNumXOvers; ++k)
      if (given[k + 1] - given[k] < 1.0)
      {
        ++crossedBefore;
        break;
      }

    const Restore how = gen() % 8 == 0 ? Restore::kDefaultPreset
                        : gen() % 2    ? Restore::kState
                                       : Restore::kPresetFile;
    session.Apply(how, Document(lines));
    ASSERT_TRUE(InOrder(session.Plug())) << "restore " << n << " (" << NameOf(how) << "):\n"
                                         << Document(lines);

    for (int s = static_cast<int>(gen() % 4); s > 0; --s)
    {
      const int idx = kXOver1Freq + static_cast<int>(gen() % kNumXOvers);
      if (gen() % 2)
        session.HostSets(idx, RandomValue(gen, centre));
      else
        session.EditorSends(idx, unit(gen));
      ASSERT_TRUE(InOrder(session.Plug())) << "set of f" << idx - kXOver1Freq + 1 << " after restore " << n;
    }
  }
  // The documents did what they were meant to: many crossed, some were refused part way.
  EXPECT_GT(crossedBefore, kRestores / 4);
  EXPECT_GT(refusedPartWay, kRestores / 10);
}
