// The block distances: each tier equals the plain routines on random blocks,
// on the extremes and at every stride and length that matters; the plain
// routines give known figures. Inputs end at the end of their buffers, so a
// read past them shows under the sanitizers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/cpu.h"
#include "enc/distance_kernels.h"

namespace dova {
namespace {

// A block of n samples at the very end of its own buffer.
struct Tail {
  std::vector<uint8_t> buffer;
  explicit Tail(size_t n) : buffer(n) {}
  uint8_t* data() { return buffer.data(); }
};

void FillSamples(std::mt19937& rng, int kind, uint8_t* p, size_t n) {
  // Random, all 0, all 255, the 16/235 corners, random near 128.
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: p[i] = static_cast<uint8_t>(rng()); break;
      case 1: p[i] = 0; break;
      case 2: p[i] = 255; break;
      case 3: p[i] = rng() & 1 ? 16 : 235; break;
      default: p[i] = static_cast<uint8_t>(120 + rng() % 17); break;
    }
  }
}

TEST(DistanceKernels, Sse2EqualsPlain) {
  if (!(DetectedCpuFlags() & kCpuSse2)) GTEST_SKIP() << "the processor has no SSE2";
  DistanceKernels plain, sse2;
  FillPlainDistanceKernels(plain);
  FillPlainDistanceKernels(sse2);
  FillSse2DistanceKernels(sse2);
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    const int kind_a = round % 5, kind_b = (round / 5) % 5;
    // SAD: every stride from 8 to 40, the plane's block ending at its end.
    const uint32_t stride = 8 + round % 33;
    Tail a(64), plane(7 * size_t{stride} + 8), b(64), full(256);
    FillSamples(rng, kind_a, a.data(), 64);
    FillSamples(rng, kind_b, plane.data(), plane.buffer.size());
    FillSamples(rng, kind_b, b.data(), 64);
    FillSamples(rng, kind_b, full.data(), 256);
    ASSERT_EQ(sse2.block_sad(a.data(), plane.data(), stride), plain.block_sad(a.data(), plane.data(), stride))
        << "block_sad round " << round << " stride " << stride;
    ASSERT_EQ(sse2.block_sse(a.data(), b.data()), plain.block_sse(a.data(), b.data())) << "block_sse round " << round;
    ASSERT_EQ(sse2.scaled_sse(full.data(), a.data()), plain.scaled_sse(full.data(), a.data()))
        << "scaled_sse round " << round;
    for (uint32_t threshold : {0u, 1u, 2u, 16u, 32u, 127u, 128u, 254u, 255u, static_cast<uint32_t>(rng() % 256)})
      ASSERT_EQ(sse2.count_far(a.data(), b.data(), threshold), plain.count_far(a.data(), b.data(), threshold))
          << "count_far round " << round << " threshold " << threshold;
  }
  // Rows: lengths around the vector width, and long ones up to the largest.
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 600u, 8191u, 65535u}) {
    for (int kind = 0; kind < 5; ++kind) {
      Tail x(n), y(n);
      FillSamples(rng, kind, x.data(), n);
      FillSamples(rng, (kind + 2) % 5, y.data(), n);
      ASSERT_EQ(sse2.row_sse(x.data(), y.data(), n), plain.row_sse(x.data(), y.data(), n))
          << "row_sse n " << n << " kind " << kind;
    }
  }
  for (uint32_t n = 0; n <= 70; ++n) {  // every length to 70
    Tail x(n), y(n);
    FillSamples(rng, 0, x.data(), n);
    FillSamples(rng, 0, y.data(), n);
    ASSERT_EQ(sse2.row_sse(x.data(), y.data(), n), plain.row_sse(x.data(), y.data(), n)) << "row_sse n " << n;
  }
}

TEST(DistanceKernels, PlainFigures) {
  DistanceKernels k;
  FillPlainDistanceKernels(k);
  uint8_t a[64], b[64], full[256];
  for (int i = 0; i < 64; ++i) a[i] = static_cast<uint8_t>(i), b[i] = static_cast<uint8_t>(i % 8 == 0 ? i + 3 : i);
  // Eight samples differ by 3: SAD 24, SSE 72; four of them in the upper half.
  EXPECT_EQ(k.block_sad(a, b, 8), 24u);
  EXPECT_EQ(k.block_sse(a, b), 72u);
  EXPECT_EQ(k.count_far(a, b, 2), 8u);
  EXPECT_EQ(k.count_far(a, b, 3), 0u);
  // The half block drawn as 2x2 squares is the full block: no error; one
  // square off by 1 adds 4.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) full[y * 16 + x] = a[(y / 2) * 8 + x / 2];
  EXPECT_EQ(k.scaled_sse(full, a), 0u);
  full[0] = full[1] = full[16] = full[17] = 1;
  EXPECT_EQ(k.scaled_sse(full, a), 4u);
  // The largest row: 65535 samples 255 apart.
  std::vector<uint8_t> zeros(65535, 0), tops(65535, 255);
  EXPECT_EQ(k.row_sse(zeros.data(), tops.data(), 65535), 65535u * 255 * 255);
}

}  // namespace
}  // namespace dova
