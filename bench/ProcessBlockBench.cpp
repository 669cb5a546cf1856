// Throughput of the whole engine: one instance rendering 512-frame blocks of white noise at 48 kHz.
// items_per_second counts frames, so items_per_second / 48000 is the multiple of real time;
// cycles_per_section is the core's cycles per filter section a frame runs (32 filters of 2 or 4
// sections), all the engine's work included.
//
//   BM_ProcessBlock/slope48, /slope24, /multichannel   steady crossovers, one band muted
//   BM_ProcessBlockGlide/slope48                       all four crossovers gliding all the time
//   BM_ProcessBlockSize/slope48/N, /slope24/N          steady, as BM_ProcessBlock/slope48 and /slope24,
//                                                      in host blocks of N frames (32 to 4096)
//
// Each runs on the instruction set the engine chooses, and again forced to each one with its name
// added (/avx512, /avx2; /plain is the per-sample reference). A set the machine lacks is skipped.

#include "CoreClock.h"
#include "core/TALVO.h"
// Instances made here use a private data folder, never the user's (the rig sees to it).
#include "tests/support/TalvoRig.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

// The tests' rig, at the benchmark's rate and block size under "Reaper", 2 inputs and nOut outputs
// connected, noise on every input.
struct Rig : talvo_test::TalvoRig
{
  explicit Rig(int nOut, int blockSize = kFrames) : TalvoRig(kRate, blockSize)
  {
    IdentifyHost("Reaper");
    SetLayout(2, nOut, nOut);
    NoiseIn(1);
    // One band muted, so the bands are really weighted and summed (no all-bands-open shortcut).
    plug->mBandGain[kBandMF].store(0.0, std::memory_order_relaxed);
  }

  void Run()
  {
    TalvoRig::Run();
    benchmark::DoNotOptimize(out[0][nFrames - 1]);
  }
};

void SetRate(benchmark::State& state, int blockSize = kFrames)
{
  state.SetItemsProcessed(state.iterations() * blockSize);
}

bool Select(benchmark::State& state, Rig& rig, int isa)
{
  if (isa < 0 || rig.plug->SelectEngineIsa(static_cast<EEngineIsa>(isa)))
    return true;
  state.SkipWithError("this machine does not run the instruction set");
  return false;
}

void BM_ProcessBlock(benchmark::State& state, int slope, int mode, int isa)
{
  Rig rig(2);
  if (!Select(state, rig, isa))
    return;
  rig.plug->mFilterSlope.store(slope, std::memory_order_relaxed);
  rig.plug->mProcessingMode.store(mode, std::memory_order_relaxed);
  if (mode == kProcessingMultiChannel)
    for (int b = 0; b < kNumBands; ++b)
      rig.plug->mCHRoute[b].store(b % 2, std::memory_order_relaxed);
  for (int i = 0; i < 50; ++i) // past the fade-in and the first redesign
    rig.Run();
  for (auto _ : state)
    rig.Run();
  SetRate(state);
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate,
                                                    benchmark::Counter::kIsRate);
  CountCyclesPerSection(state, static_cast<double>(state.iterations()) * kFrames, 32 * 2 * (slope + 1));
}

// BM_ProcessBlock/slope48 or /slope24 in host blocks of blockSize frames: what a block's fixed costs weigh at
// the short blocks of live monitoring.
void BM_ProcessBlockSize(benchmark::State& state, int slope, int blockSize, int isa)
{
  Rig rig(2, blockSize);
  if (!Select(state, rig, isa))
    return;
  rig.plug->mFilterSlope.store(slope, std::memory_order_relaxed);
  // Past the fade-in and the first redesign: 0.5 s of audio.
  for (int i = 0; i < 24000 / blockSize + 1; ++i)
    rig.Run();
  for (auto _ : state)
    rig.Run();
  SetRate(state, blockSize);
  const double frames = static_cast<double>(state.iterations()) * blockSize;
  state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  CountCyclesPerSection(state, frames, 32 * 2 * (slope + 1));
}

// All four crossover frequencies glide the whole time: every block heads for the other end of a
// range wide enough that no smoother comes within 1 Hz before the next flip.
void BM_ProcessBlockGlide(benchmark::State& state, int slope, int isa)
{
  Rig rig(2);
  if (!Select(state, rig, isa))
    return;
  rig.plug->mFilterSlope.store(slope, std::memory_order_relaxed);
  const double lo[4] = {200.0, 700.0, 2500.0, 8000.0};
  const double hi[4] = {400.0, 1400.0, 5000.0, 12000.0};
  for (int i = 0; i < 50; ++i)
    rig.Run();
  bool up = true;
  long gliding = 0, blocks = 0;
  for (auto _ : state)
  {
    for (int i = 0; i < 4; ++i)
      rig.plug->mXOverFreq[i].store(up ? hi[i] : lo[i], std::memory_order_relaxed);
    up = !up;
    rig.Run();
    ++blocks;
    gliding += rig.plug->mXOverSmoother[0].mState == 0 && rig.plug->mXOverSmoother[3].mState == 0;
  }
  SetRate(state);
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate,
                                                    benchmark::Counter::kIsRate);
  state.counters["gliding_blocks"] = blocks ? static_cast<double>(gliding) / blocks : 0.0;
  CountCyclesPerSection(state, static_cast<double>(state.iterations()) * kFrames, 32 * 2 * (slope + 1));
}

// The engine's own choice (-1), then each instruction set forced.
struct IRegister
{
  IRegister()
  {
    const struct
    {
      int isa;
      const char* suffix;
    } isas[] = {{-1, ""}, {kEngineAvx512, "/avx512"}, {kEngineAvx2, "/avx2"}, {kEnginePlain, "/plain"}};
    for (const auto& i : isas)
    {
      const std::string s = i.suffix;
      benchmark::RegisterBenchmark(("BM_ProcessBlock/slope48" + s).c_str(), BM_ProcessBlock, kSlope48dBOct,
                                   kProcessingStereo, i.isa);
      benchmark::RegisterBenchmark(("BM_ProcessBlock/slope24" + s).c_str(), BM_ProcessBlock, kSlope24dBOct,
                                   kProcessingStereo, i.isa);
      benchmark::RegisterBenchmark(("BM_ProcessBlockGlide/slope48" + s).c_str(), BM_ProcessBlockGlide,
                                   kSlope48dBOct, i.isa);
      benchmark::RegisterBenchmark(("BM_ProcessBlock/multichannel" + s).c_str(), BM_ProcessBlock,
                                   kSlope48dBOct, kProcessingMultiChannel, i.isa);
    }
    for (const auto& i : isas)
      for (int slope : {kSlope48dBOct, kSlope24dBOct})
        for (int n : {32, 64, 128, 256, 512, 1024, 4096})
        {
          const std::string name = std::string("BM_ProcessBlockSize/") +
                                   (slope == kSlope48dBOct ? "slope48/" : "slope24/") + std::to_string(n) +
                                   i.suffix;
          benchmark::RegisterBenchmark(name.c_str(), BM_ProcessBlockSize, slope, n, i.isa);
        }
  }
} gRegister;
} // namespace
