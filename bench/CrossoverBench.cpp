// Crossover bank: processing and design costs.
//
//   BM_BankProcessSample/slope24, /slope48   five bands, white noise; items = samples
//   BM_BankSetCrossoverFrequencies/...       the bank's design (shortcut); items = designs (calls)
//   BM_BankSetCrossoverFrequenciesNaive/...  the same design through ILinkwitzRileyFilter::Design for
//                                            each of the 18 filters (288 section designs); items = calls
//   BM_BankGlideStereo/..., ...Naive/...     what the engine does per sample while a crossover
//                                            frequency glides: both banks redesigned and run with five
//                                            bands; items = stereo samples
//   BM_BankKernel/slope24, /slope48 + /avx512, /avx2
//                                            the block kernel alone on both banks, steady design, in
//                                            sub-blocks of kKernelSubBlock frames; items = stereo frames, and
//                                            the core's cycles per filter section (CoreClock.h)
//   BM_BankKernelGlide/slope24, /slope48 + /avx512, /avx2
//                                            the same with a design per frame (each frame's slot
//                                            read by its sections), in runs of kKernelGlideBlock
//   BM_GlideSinCos                           what a gliding frame's design starts with: the four
//                                            crossovers' w0 and the C library's sine and cosine of
//                                            each; items = frames, and the core's cycles per frame
//   BM_GlideDesign/avx512, /avx2             the rest of that design: the kernel's vector design of
//                                            a frame's slot from those sines and cosines (slope 48)
//
// A gliding block costs about a steady one plus, per frame, BM_GlideSinCos and BM_GlideDesign:
// both are fixed by the bits the plain path computes (the library's sincos, and the design's
// correctly rounded divisions) and add to the block's time rather than overlap it.
//
// Run: build/bench/talvo_bench --benchmark_filter=Bank

#include "CoreClock.h"
#include "engine/BankLanes.h"
#include "engine/BiquadPassDesign.h"
#include "engine/CrossoverBank.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 4096;

std::vector<double> WhiteNoise(size_t n, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v)
    x = dist(rng);
  return v;
}

std::unique_ptr<ICrossoverBank> MakeBank(uint32_t slope)
{
  auto bank = std::make_unique<ICrossoverBank>();
  bank->SetCrossoverFrequencies(slope, 120.0, 800.0, 3000.0, 9000.0, kRate);
  return bank;
}

// Crossover frequencies that glide up and down by a small step on every call, as the engine's
// smoothers move them.
struct IGlide
{
  double f[4] = {120.0, 800.0, 3000.0, 9000.0};
  double ratio = 1.0001;
  int steps = 0;

  void Step()
  {
    for (double& v : f)
      v *= ratio;
    if (++steps == 2000)
    {
      steps = 0;
      ratio = 1.0 / ratio;
    }
  }
};

void BM_BankProcessSample(benchmark::State& state, uint32_t slope)
{
  auto bank = MakeBank(slope);
  const std::vector<double> noise = WhiteNoise(kBlock, 1);
  for (auto _ : state)
  {
    for (double x : noise)
      bank->ProcessSample(slope, 5, x);
    benchmark::DoNotOptimize(bank->mBandOut[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}

void BM_BankSetCrossoverFrequencies(benchmark::State& state, uint32_t slope)
{
  auto bank = MakeBank(slope);
  IGlide g;
  for (auto _ : state)
  {
    g.Step();
    bank->SetCrossoverFrequencies(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_BankSetCrossoverFrequenciesNaive(benchmark::State& state, uint32_t slope)
{
  auto bank = MakeBank(slope);
  IGlide g;
  for (auto _ : state)
  {
    g.Step();
    bank->SetCrossoverFrequenciesNaive(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

template <bool kNaive> void GlideStereo(benchmark::State& state, uint32_t slope)
{
  auto left = MakeBank(slope);
  auto right = MakeBank(slope);
  const std::vector<double> noiseL = WhiteNoise(kBlock, 2), noiseR = WhiteNoise(kBlock, 3);
  IGlide g;
  for (auto _ : state)
  {
    for (size_t i = 0; i < kBlock; ++i)
    {
      g.Step();
      if (kNaive)
      {
        left->SetCrossoverFrequenciesNaive(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
        right->SetCrossoverFrequenciesNaive(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
      }
      else
      {
        left->SetCrossoverFrequencies(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
        right->SetCrossoverFrequencies(slope, g.f[0], g.f[1], g.f[2], g.f[3], kRate);
      }
      left->ProcessSample(slope, 5, noiseL[i]);
      right->ProcessSample(slope, 5, noiseR[i]);
    }
    benchmark::DoNotOptimize(left->mBandOut[0]);
    benchmark::DoNotOptimize(right->mBandOut[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}

void BM_BankGlideStereo(benchmark::State& state, uint32_t slope)
{
  GlideStereo<false>(state, slope);
}

void BM_BankGlideStereoNaive(benchmark::State& state, uint32_t slope)
{
  GlideStereo<true>(state, slope);
}

// The kernels of isa, or null with the benchmark skipped where this machine does not run it.
const IBlockKernels* KernelsOrSkip(benchmark::State& state, EEngineIsa isa)
{
  const IBlockKernels* kern = EngineKernels(isa);
  if (kern == nullptr)
    state.SkipWithError("this machine does not run the instruction set");
  return kern;
}

// A sub-block of the kernel's input rows (main and side-chain inputs of both banks): white noise,
// the same on both inputs of a bank.
std::vector<double> KernelInputRows()
{
  const std::vector<double> noise = WhiteNoise(2 * kKernelSubBlock, 4);
  std::vector<double> in(4 * kKernelSubBlock);
  for (int i = 0; i < kKernelSubBlock; ++i)
  {
    in[4 * i] = in[4 * i + 1] = noise[2 * i];
    in[4 * i + 2] = in[4 * i + 3] = noise[2 * i + 1];
  }
  return in;
}

// The sines and cosines of a frame's four crossovers, as a gliding frame's design starts.
void SetSinCos(IKernelDesign& d, const IGlide& glide)
{
  for (int k = 0; k < 4; ++k)
  {
    const double w0 = talvo_biquad::BiquadW0(LimitToDesignRange(glide.f[k], kRate), kRate);
    const talvo_biquad::ISinCos sc = talvo_biquad::BiquadSinCos(w0);
    d.s[k] = sc.s;
    d.c[k] = sc.c;
  }
}

// The next frame's design of a glide: its sines and cosines and the slope's Qs.
IKernelDesign NextGlideDesign(IGlide& glide, uint32_t slope, int sections)
{
  IKernelDesign d;
  glide.Step();
  SetSinCos(d, glide);
  d.nPairs = sections / 2;
  for (int p = 0; p < d.nPairs; ++p)
    d.q[p] = KernelPairQ(slope, p);
  return d;
}

void BM_BankKernel(benchmark::State& state, uint32_t slope, EEngineIsa isa)
{
  const IBlockKernels* kern = KernelsOrSkip(state, isa);
  if (kern == nullptr)
    return;
  auto left = MakeBank(slope);
  auto right = MakeBank(slope);
  auto kernelState = std::make_unique<IKernelState>();
  auto coeffs = std::make_unique<IKernelCoeffs>();
  LoadKernelState(*left, *right, *kernelState);
  LoadKernelCoeffs(*left, *right, *coeffs);
  const std::vector<double> in = KernelInputRows();
  std::vector<double> out(kKernelBandValues * kKernelSubBlock);
  IKernelJob job;
  job.nFrames = kKernelSubBlock;
  job.nSections = 2 * (static_cast<int>(slope) + 1);
  job.state = kernelState.get();
  job.coeffs = coeffs.get();
  job.in = reinterpret_cast<const double(*)[4]>(in.data());
  job.out = reinterpret_cast<double(*)[kKernelBandValues]>(out.data());
  for (auto _ : state)
  {
    kern->run(job);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKernelSubBlock);
  CountCyclesPerSection(state, static_cast<double>(state.iterations()) * kKernelSubBlock,
                        kKernelLanes * job.nSections);
}

// The core's cycles per frame (a benchmark's items are runs of kKernelGlideBlock frames), as an
// inverted rate.
void CountCyclesPerFrame(benchmark::State& state)
{
  const double hz = CoreClockHz();
  if (hz > 0.0)
    state.counters["cycles_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kKernelGlideBlock / hz,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every frame of a run has its own design; the slots are designed once, from a glide of the
// four crossovers.
void BM_BankKernelGlide(benchmark::State& state, uint32_t slope, EEngineIsa isa)
{
  const IBlockKernels* kern = KernelsOrSkip(state, isa);
  if (kern == nullptr)
    return;
  auto left = MakeBank(slope);
  auto right = MakeBank(slope);
  auto kernelState = std::make_unique<IKernelState>();
  auto slots = std::make_unique<IGlideSlot[]>(kKernelGlideSlots);
  LoadKernelState(*left, *right, *kernelState);
  const int sections = 2 * (static_cast<int>(slope) + 1);
  IGlide glide;
  for (int j = 0; j < kKernelGlideBlock; ++j)
    kern->design(NextGlideDesign(glide, slope, sections), slots.get(), j, sections);
  const std::vector<double> in = KernelInputRows();
  std::vector<double> out(kKernelBandValues * kKernelSubBlock);
  const auto* inRows = reinterpret_cast<const double(*)[4]>(in.data());
  auto* outRows = reinterpret_cast<double(*)[kKernelBandValues]>(out.data());
  for (auto _ : state)
  {
    for (int b = 0; b < kKernelSubBlock; b += kKernelGlideBlock)
    {
      IKernelJob job;
      job.nFrames = kKernelGlideBlock;
      job.nSections = sections;
      job.state = kernelState.get();
      job.slots = slots.get();
      job.in = inRows + b;
      job.out = outRows + b;
      kern->run(job);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKernelSubBlock);
  CountCyclesPerSection(state, static_cast<double>(state.iterations()) * kKernelSubBlock,
                        kKernelLanes * sections);
}

void BM_GlideSinCos(benchmark::State& state)
{
  IGlide glide;
  IKernelDesign d[kKernelGlideBlock];
  for (auto _ : state)
  {
    for (IKernelDesign& frame : d)
    {
      glide.Step();
      SetSinCos(frame, glide);
    }
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKernelGlideBlock);
  CountCyclesPerFrame(state);
}

void BM_GlideDesign(benchmark::State& state, EEngineIsa isa)
{
  const IBlockKernels* kern = KernelsOrSkip(state, isa);
  if (kern == nullptr)
    return;
  constexpr int kSections = 4;
  IGlide glide;
  IKernelDesign d[kKernelGlideBlock];
  for (IKernelDesign& frame : d)
    frame = NextGlideDesign(glide, 1u, kSections);
  auto slots = std::make_unique<IGlideSlot[]>(kKernelGlideSlots);
  for (auto _ : state)
  {
    for (int j = 0; j < kKernelGlideBlock; ++j)
      kern->design(d[j], slots.get(), j, kSections);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKernelGlideBlock);
  CountCyclesPerFrame(state);
}

} // namespace

BENCHMARK_CAPTURE(BM_BankKernel, slope24 / avx512, 0u, kEngineAvx512);
BENCHMARK_CAPTURE(BM_BankKernel, slope48 / avx512, 1u, kEngineAvx512);
BENCHMARK_CAPTURE(BM_BankKernel, slope24 / avx2, 0u, kEngineAvx2);
BENCHMARK_CAPTURE(BM_BankKernel, slope48 / avx2, 1u, kEngineAvx2);
BENCHMARK_CAPTURE(BM_BankKernelGlide, slope24 / avx512, 0u, kEngineAvx512);
BENCHMARK_CAPTURE(BM_BankKernelGlide, slope48 / avx512, 1u, kEngineAvx512);
BENCHMARK_CAPTURE(BM_BankKernelGlide, slope24 / avx2, 0u, kEngineAvx2);
BENCHMARK_CAPTURE(BM_BankKernelGlide, slope48 / avx2, 1u, kEngineAvx2);
BENCHMARK(BM_GlideSinCos);
BENCHMARK_CAPTURE(BM_GlideDesign, avx512, kEngineAvx512);
BENCHMARK_CAPTURE(BM_GlideDesign, avx2, kEngineAvx2);
BENCHMARK_CAPTURE(BM_BankProcessSample, slope24, 0u);
BENCHMARK_CAPTURE(BM_BankProcessSample, slope48, 1u);
BENCHMARK_CAPTURE(BM_BankSetCrossoverFrequencies, slope24, 0u);
BENCHMARK_CAPTURE(BM_BankSetCrossoverFrequencies, slope48, 1u);
BENCHMARK_CAPTURE(BM_BankSetCrossoverFrequenciesNaive, slope24, 0u);
BENCHMARK_CAPTURE(BM_BankSetCrossoverFrequenciesNaive, slope48, 1u);
BENCHMARK_CAPTURE(BM_BankGlideStereo, slope24, 0u);
BENCHMARK_CAPTURE(BM_BankGlideStereo, slope48, 1u);
BENCHMARK_CAPTURE(BM_BankGlideStereoNaive, slope24, 0u);
BENCHMARK_CAPTURE(BM_BankGlideStereoNaive, slope48, 1u);
