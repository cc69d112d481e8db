// Speed of the inverse transform forms on each processor tier, over a ring of
// blocks of typical coefficients and quantiser tables.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/cpu.h"
#include "video/quant_tables.h"
#include "video/transform_kernels.h"

namespace dova {
namespace {

// The ring has 256 blocks, and each iteration moves on to the next one, so successive calls see
// different coefficients and tables rather than one warm block.
constexpr int kBlocks = 256;

// Built once with seed 1, so every tier and form is timed on the same data. About one coefficient
// in three is non-zero, in -64..63. Odd blocks take an inter table and even blocks an intra table,
// each one of 16.
struct Blocks {
  std::vector<int16_t> coefficients = std::vector<int16_t>(64 * kBlocks);
  std::vector<uint8_t> prediction = std::vector<uint8_t>(64 * kBlocks);
  std::vector<const int32_t*> factors = std::vector<const int32_t*>(kBlocks);
  Blocks() {
    std::mt19937 rng(1);
    const QuantTables& t = GetQuantTables();
    for (int b = 0; b < kBlocks; ++b) {
      factors[b] = (b & 1 ? t.inter : t.intra)[rng() % 16];
      for (int i = 0; i < 64; ++i) {
        coefficients[64 * b + i] = rng() % 3 == 0 ? static_cast<int16_t>(static_cast<int>(rng() % 128) - 64) : 0;
        prediction[64 * b + i] = static_cast<uint8_t>(rng());
      }
    }
  }
};

// range(0): 0 plain, 1 SSE2, 2 AVX2; range(1): 0 int32 out, 1 put, 2 add, 3 put scaled.
void BM_InverseTransform(benchmark::State& state) {
  // Indexed by tier. Tier 0 needs no flags, so the check below always passes for it.
  const uint32_t flags[] = {0, kCpuSse2, kCpuAvx2};
  const int tier = static_cast<int>(state.range(0));
  if ((DetectedCpuFlags() & flags[tier]) != flags[tier]) {
    state.SkipWithError("tier not available on this processor");
    return;
  }
  // The tiers are filled in rising order, starting from the plain set.
  TransformKernels k;
  FillPlainTransformKernels(k);
  if (tier >= 1) FillSse2TransformKernels(k);
  if (tier >= 2) FillAvx2TransformKernels(k);
  // Static, so the ring is built once per process and not once per benchmark run.
  static const Blocks blocks;
  int32_t samples[64];
  uint8_t target[16 * 32];
  int b = 0;
  for (auto _ : state) {
    const int16_t* c = &blocks.coefficients[64 * b];
    switch (state.range(1)) {
      case 0: k.transform(c, blocks.factors[b], samples); benchmark::DoNotOptimize(samples); break;
      case 1: k.put(target, 32, c, blocks.factors[b]); break;
      case 2: k.add(target, 32, c, blocks.factors[b], &blocks.prediction[64 * b]); break;
      default: k.put_scaled(target, 32, c, blocks.factors[b], 16); break;
    }
    benchmark::DoNotOptimize(target);
    // Wraps after block 255 back to block 0.
    b = (b + 1) % kBlocks;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_InverseTransform)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}});

}  // namespace
}  // namespace dova
