// The transform blocks' arithmetic: each tier's DCT, AC quantisation and
// reduction to top bit planes equal the plain routines bit for bit, on
// seeded random blocks and on the extremes, leaving everything around their
// outputs untouched; the plain routines give known figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/cpu.h"
#include "enc/forward_kernels.h"
#include "enc/forward_transform.h"

namespace dova {
namespace {

// A block of 64 values between guards that must keep their pattern.
template <typename T>
struct Guarded {
  T data[64 + 32];
  Guarded() { std::memset(data, 0xA5, sizeof data); }
  T* block() { return data + 16; }
  bool GuardsIntact() const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < sizeof data; ++i) {
      const bool inside = i >= 16 * sizeof(T) && i < 80 * sizeof(T);
      if (!inside && bytes[i] != 0xA5) return false;
    }
    return true;
  }
};

struct Tiers {
  ForwardKernels plain, sse2;
  Tiers() {
    FillPlainForwardKernels(plain);
    FillPlainForwardKernels(sse2);
    FillSse2ForwardKernels(sse2);
  }
};

// Random samples (0..255), differences (-255..255), the extremes of both, and
// any 16-bit value.
void FillBlock(std::mt19937& rng, int kind, int16_t* v) {
  for (int i = 0; i < 64; ++i) {
    switch (kind) {
      case 0: v[i] = static_cast<int16_t>(rng() % 256); break;
      case 1: v[i] = static_cast<int16_t>(static_cast<int>(rng() % 511) - 255); break;
      case 2: v[i] = rng() & 1 ? 255 : 0; break;
      case 3: v[i] = rng() & 1 ? 255 : -255; break;
      case 4: v[i] = static_cast<int16_t>(rng()); break;
      default: v[i] = static_cast<int16_t>(rng() % 4 ? 0 : static_cast<int>(rng() % 7) - 3); break;
    }
  }
}

TEST(ForwardKernels, Sse2EqualsPlain) {
  if (!(DetectedCpuFlags() & kCpuSse2)) GTEST_SKIP() << "the processor has no SSE2";
  const Tiers t;
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    const int kind = round % 6;
    int16_t in[64];
    FillBlock(rng, kind, in);
    // The DCT, bit for bit.
    Guarded<float> a, b;
    t.plain.forward_dct(in, a.block());
    t.sse2.forward_dct(in, b.block());
    ASSERT_EQ(std::memcmp(a.block(), b.block(), 64 * sizeof(float)), 0)
        << "forward_dct round " << round << " kind " << kind;
    ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact()) << "forward_dct round " << round;
    // Quantisation of that DCT by a table's steps, or by steps that reach
    // the cap; position 0 stays as it was.
    const float* steps = InverseSteps(round & 1, static_cast<int>(rng() % 16));
    float big[64];
    for (float& s : big) s = static_cast<float>(rng() % 1000) * 0.5f;
    const float* step = round % 5 == 0 ? big : steps;
    const float round_by = round % 3 == 0 ? 0.5f : round % 3 == 1 ? 0.45f : 0.0f;
    Guarded<int16_t> qa, qb;
    const bool any_a = t.plain.quantise_ac(a.block(), step, round_by, qa.block());
    const bool any_b = t.sse2.quantise_ac(a.block(), step, round_by, qb.block());
    ASSERT_EQ(any_a, any_b) << "quantise_ac round " << round << " rounding " << round_by;
    ASSERT_EQ(std::memcmp(qa.block(), qb.block(), 64 * sizeof(int16_t)), 0)
        << "quantise_ac round " << round << " rounding " << round_by;
    ASSERT_EQ(qb.block()[0], qa.block()[0]);
    ASSERT_TRUE(qa.GuardsIntact() && qb.GuardsIntact()) << "quantise_ac round " << round;
    // The top bit planes of the input and of the quantised block.
    for (const int16_t* value : {static_cast<const int16_t*>(in), static_cast<const int16_t*>(qa.block())}) {
      CoefficientTops x, y;
      t.plain.coefficient_tops(value, x);
      t.sse2.coefficient_tops(value, y);
      ASSERT_EQ(std::memcmp(x.top, y.top, sizeof x.top), 0) << "coefficient_tops round " << round;
      ASSERT_EQ(std::memcmp(x.quad_top, y.quad_top, sizeof x.quad_top), 0) << "coefficient_tops round " << round;
      ASSERT_EQ(std::memcmp(x.quad_sum, y.quad_sum, sizeof x.quad_sum), 0) << "coefficient_tops round " << round;
      ASSERT_EQ(x.value_bits, y.value_bits) << "coefficient_tops round " << round;
      ASSERT_EQ(x.units, y.units) << "coefficient_tops round " << round;
    }
  }
}

TEST(ForwardKernels, PlainFigures) {
  ForwardKernels k;
  FillPlainForwardKernels(k);
  // A flat block of 100: only the DC, 8 x 100 on the orthonormal scale.
  int16_t flat[64];
  for (int16_t& v : flat) v = 100;
  float dct[64];
  k.forward_dct(flat, dct);
  EXPECT_NEAR(dct[0], 800.0f, 1e-3f);
  for (int i = 1; i < 64; ++i) EXPECT_NEAR(dct[i], 0.0f, 1e-3f) << "output " << i;
  // Rounding away from zero by the offset, truncation, and the cap.
  float values[64] = {}, ones[64];
  for (float& s : ones) s = 1;
  values[1] = 2.5f, values[2] = -2.5f, values[3] = 2.49f, values[4] = 1e9f, values[5] = -1e9f, values[6] = -0.4f;
  int16_t out[64];
  out[0] = 77;
  EXPECT_TRUE(k.quantise_ac(values, ones, 0.5f, out));
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], -3);
  EXPECT_EQ(out[3], 2);
  EXPECT_EQ(out[4], 32767);
  EXPECT_EQ(out[5], -32767);
  EXPECT_EQ(out[6], 0);
  float small[64] = {};
  small[9] = 0.3f;
  EXPECT_FALSE(k.quantise_ac(small, ones, 0.5f, out));
  // Tops: -1 for zero, the highest bit of the magnitude otherwise.
  int16_t value[64] = {};
  value[0] = 1000, value[1] = 1, value[2] = -2, value[5] = -32768, value[6] = 3, value[63] = 32767;
  CoefficientTops tops;
  k.coefficient_tops(value, tops);
  EXPECT_EQ(tops.top[0], -1);
  EXPECT_EQ(tops.top[1], 0);
  EXPECT_EQ(tops.top[2], 1);
  EXPECT_EQ(tops.top[5], 15);
  EXPECT_EQ(tops.top[4], -1);
  EXPECT_EQ(tops.quad_top[0], 15);
  EXPECT_EQ(tops.quad_sum[0], 16);
  EXPECT_EQ(tops.quad_top[14], 14);
  EXPECT_EQ(tops.quad_top[1], -1);
  EXPECT_EQ(tops.value_bits, 1u + 2 + 16 + 2 + 15);
  EXPECT_EQ(tops.units, uint64_t{1} << 1);
}

}  // namespace
}  // namespace dova
