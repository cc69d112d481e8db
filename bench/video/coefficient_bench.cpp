// Speed of the bit-plane coefficient and residue decoders alone, on blocks
// made by the encoder's writers: random values at a chosen share of non-zero
// positions and largest magnitude, written back to back as in a plane.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "enc/bit_writer.h"
#include "enc/coefficient_writer.h"
#include "video/coefficients.h"

namespace dova {
namespace {

constexpr int kBlocks = 1000;

// Coding-order values: each position non-zero with chance percent / 100,
// magnitudes 1 to largest.
template <typename T>
void RandomValues(std::mt19937& rng, T* value, int count, int percent, int largest) {
  std::uniform_int_distribution<int> chance(0, 99), magnitude(1, largest), sign(0, 1);
  for (int k = 0; k < count; ++k) {
    int v = chance(rng) < percent ? magnitude(rng) : 0;
    value[k] = static_cast<T>(sign(rng) ? -v : v);
  }
}

void BM_DecodeCoefficients(benchmark::State& state) {
  std::mt19937 rng(1);
  BitWriter w;
  for (int b = 0; b < kBlocks; ++b) {
    int16_t value[64] = {};
    RandomValues(rng, value + 1, 63, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    WriteCoefficients(w, value);
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  int16_t coefficients[64];
  for (auto _ : state) {
    BitReader r;
    ResetBitReader(r, bytes.data(), bytes.size());
    for (int b = 0; b < kBlocks; ++b) benchmark::DoNotOptimize(DecodeCoefficients(r, 0, coefficients));
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
// Share of non-zero positions in percent, largest magnitude.
BENCHMARK(BM_DecodeCoefficients)->ArgsProduct({{5, 20, 50, 90}, {1, 3, 30}});

void BM_DecodeResidue(benchmark::State& state) {
  std::mt19937 rng(1);
  BitWriter w;
  int blocks = 0;
  while (blocks < kBlocks) {
    int8_t value[64];
    RandomValues(rng, value, 64, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    blocks += WriteResidue(w, value) ? 1 : 0;
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  uint8_t prediction[64] = {};
  for (auto _ : state) {
    BitReader r;
    ResetBitReader(r, bytes.data(), bytes.size());
    for (int b = 0; b < kBlocks; ++b) DecodeResidue(r, ReadBits(r, 7), prediction);
    benchmark::DoNotOptimize(prediction);
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DecodeResidue)->ArgsProduct({{5, 20}, {1, 7}});

}  // namespace
}  // namespace dova
