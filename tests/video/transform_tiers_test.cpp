// The vector tiers of the inverse transform against the plain routine, byte
// for byte, over ordinary and hostile blocks, with guard bytes around the
// target.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/cpu.h"
#include "video/inverse_transform.h"
#include "video/quant_tables.h"
#include "video/transform_kernels.h"

namespace dova {
namespace {

// Describes one vector tier: a name for failure messages, the CPU flag that must be detected
// before the tier is tried, and a function that overwrites entries of a TransformKernels table
// with that tier's routines.
struct Tier {
  const char* name;
  uint32_t flag;
  void (*fill)(TransformKernels&);
};
// Tiers whose flag is missing from DetectedCpuFlags are skipped, so on a machine with SSE2 but no
// AVX2 only the sse2 entry is compared.
const Tier kTiers[] = {{"sse2", kCpuSse2, FillSse2TransformKernels}, {"avx2", kCpuAvx2, FillAvx2TransformKernels}};

// One input for every kernel form: coefficients and per-position factors for the transform, plus a
// prediction used only by add.
struct Block {
  int16_t coefficients[64];
  int32_t factors[64];
  uint8_t prediction[64];
};

// kKinds is the loop bound in the comparison test, not a kind, so new kinds belong before it.
enum Kind { kRandomHuge, kRandomTable, kSparse, kDcOnly, kZero, kExtreme, kKinds };

// The intra or inter choice and q are drawn for every kind, even those that ignore the table, so
// the random sequence depends only on the seed and the kind.
Block MakeBlock(Kind kind, std::mt19937& rng) {
  Block b{};
  const QuantTables& t = GetQuantTables();
  const bool intra = rng() & 1;
  const uint32_t q = rng() % 16;
  const int32_t* table = intra ? t.intra[q] : t.inter[q];
  for (int i = 0; i < 64; ++i) {
    b.prediction[i] = static_cast<uint8_t>(rng());
    switch (kind) {
      case kRandomHuge:  // the whole int16 range and any 32-bit factor: products and sums overflow
        b.coefficients[i] = static_cast<int16_t>(rng());
        b.factors[i] = static_cast<int32_t>(rng());
        break;
      case kRandomTable:
        b.coefficients[i] = static_cast<int16_t>(static_cast<int>(rng() % 2048) - 1024);
        b.factors[i] = table[i];
        break;
      case kSparse:  // a few coefficients, so some columns take the shortcut of the plain routine
        b.coefficients[i] = rng() % 8 == 0 ? static_cast<int16_t>(rng()) : 0;
        b.factors[i] = table[i];
        break;
      case kDcOnly:
        b.coefficients[i] = i == 0 ? static_cast<int16_t>(rng()) : 0;
        b.factors[i] = i == 0 ? static_cast<int32_t>(rng()) : table[i];
        break;
      // The coefficients stay zero from the value-initialised Block while the factors are random,
      // so the tiers must agree on zero products with any factor.
      case kZero:
        b.factors[i] = static_cast<int32_t>(rng());
        break;
      // Coefficients alternate by bit 0 of the index and factors by bit 1, so each group of four
      // covers every sign pairing: i = 0 max by max, 1 min by max, 2 max by min, 3 min by min.
      case kExtreme:
        b.coefficients[i] = i & 1 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int16_t>::max();
        b.factors[i] = (i >> 1) & 1 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        break;
      default:
        break;
    }
  }
  return b;
}

// A target area of 16 rows of 16 bytes at a stride of 40, inside guard bytes.
constexpr uint32_t kStride = 40;
// 92 bytes: two whole guard rows plus 12 bytes left of the area. Each 16-byte row leaves 12 guard
// bytes before the next stride, and the 18 rows allocated leave two rows below the 16 used.
constexpr size_t kOffset = 2 * kStride + 12;
std::vector<uint8_t> GuardedBuffer() { return std::vector<uint8_t>(kOffset + 18 * kStride, 0xA5); }

TEST(TransformTiers, EqualPlainForEveryFormAndBlock) {
  TransformKernels plain;
  FillPlainTransformKernels(plain);
  for (const Tier& tier : kTiers) {
    if (!(DetectedCpuFlags() & tier.flag)) continue;
    // Starting from a copy of the plain table keeps any entry the tier does not fill as the plain
    // routine. The ASSERT_NE below ensures transform really was replaced, so the test is never
    // plain against plain.
    TransformKernels vec = plain;
    tier.fill(vec);
    ASSERT_NE(vec.transform, plain.transform) << tier.name;
    for (int kind = 0; kind < kKinds; ++kind) {
      // The seed and block number appear in every message, so a failing block can be rebuilt with
      // MakeBlock.
      const uint32_t seed = 100 + kind;
      std::mt19937 rng(seed);
      for (int n = 0; n < 300; ++n) {
        const Block b = MakeBlock(static_cast<Kind>(kind), rng);
        const std::string where = std::string(tier.name) + " kind " + std::to_string(kind) + " seed " +
                                  std::to_string(seed) + " block " + std::to_string(n);
        int32_t want[64], got[64];
        plain.transform(b.coefficients, b.factors, want);
        vec.transform(b.coefficients, b.factors, got);
        ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << "transform " << where;

        // Whole buffers are compared, guard bytes included, so a stray write by the vector form
        // shows up as a mismatch.
        std::vector<uint8_t> p = GuardedBuffer(), v = GuardedBuffer();
        plain.put(p.data() + kOffset, kStride, b.coefficients, b.factors);
        vec.put(v.data() + kOffset, kStride, b.coefficients, b.factors);
        ASSERT_EQ(p, v) << "put " << where;

        // add reuses the buffers left by put, which were just asserted equal, so both forms start
        // from the same target bytes.
        plain.add(p.data() + kOffset, kStride, b.coefficients, b.factors, b.prediction);
        vec.add(v.data() + kOffset, kStride, b.coefficients, b.factors, b.prediction);
        ASSERT_EQ(p, v) << "add " << where;

        // Every cut from 1 to 16 rows is tried on fresh buffers, because put_scaled stops after
        // rows lines.
        for (uint32_t rows = 1; rows <= 16; ++rows) {
          p = GuardedBuffer();
          v = GuardedBuffer();
          plain.put_scaled(p.data() + kOffset, kStride, b.coefficients, b.factors, rows);
          vec.put_scaled(v.data() + kOffset, kStride, b.coefficients, b.factors, rows);
          ASSERT_EQ(p, v) << "put_scaled rows " << rows << " " << where;
        }
      }
    }
  }
}

TEST(TransformTiers, PlainWritesOnlyItsBlock) {
  // The reference for the comparisons above: the plain forms keep inside the
  // block (8x8, or 16 wide and rows high when scaled).
  TransformKernels plain;
  FillPlainTransformKernels(plain);
  std::mt19937 rng(5);
  const Block b = MakeBlock(kRandomHuge, rng);
  for (uint32_t rows : {1u, 7u, 16u}) {
    std::vector<uint8_t> buffer = GuardedBuffer();
    plain.put_scaled(buffer.data() + kOffset, kStride, b.coefficients, b.factors, rows);
    for (size_t i = 0; i < buffer.size(); ++i) {
      // A byte is inside when its offset from the area start falls in a row below rows and a
      // column below 16. With rows = 7, byte 92 + 6 * 40 + 15 is inside, while 92 + 7 * 40 is
      // outside.
      const bool inside = i >= kOffset && (i - kOffset) / kStride < rows && (i - kOffset) % kStride < 16;
      if (!inside) {
        ASSERT_EQ(buffer[i], 0xA5) << "rows " << rows << " byte " << i;
      }
    }
  }
}

TEST(TransformTiers, MaskChoosesThePlainRoutine) {
  // The public entry points follow the mask; every setting gives the same bytes.
  std::mt19937 rng(9);
  const Block b = MakeBlock(kRandomHuge, rng);
  uint8_t want[64], got[64];
  // Mask 0 gives the reference bytes; the loop then allows SSE2 only, then every bit.
  SetCpuMask(0);
  InverseTransformAdd(want, 8, b.coefficients, b.factors, b.prediction);
  for (uint32_t mask : {uint32_t{kCpuSse2}, ~0u}) {
    SetCpuMask(mask);
    InverseTransformAdd(got, 8, b.coefficients, b.factors, b.prediction);
    EXPECT_EQ(0, std::memcmp(want, got, sizeof want)) << "mask " << mask;
  }
}

}  // namespace
}  // namespace dova
