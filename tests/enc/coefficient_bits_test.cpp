// The closed-form bit count must equal what the coefficient writer emits, for
// blocks from empty to dense and magnitudes from 1 to the largest allowed,
// also after one position of a count is changed, and when one is shrunk;
// with each processor tier's reduction of the block.
#include <gtest/gtest.h>

#include <random>

#include "base/cpu.h"
#include "enc/bit_log.h"
#include "enc/coefficient_bits.h"
#include "enc/coefficient_writer.h"

namespace dova {
namespace {

TEST(CoefficientBits, EqualsWriterCount) {
  for (uint32_t tier : {0u, uint32_t{kCpuSse2}}) {
    if ((DetectedCpuFlags() & tier) != tier) continue;
    SCOPED_TRACE(tier ? "sse2" : "plain");
    const ForwardKernels& k = ForwardKernelsFor(tier);
    std::mt19937 rng(11);
    struct Case {
      int density;        // out of 64: chance a position is non-zero
      uint32_t largest;   // magnitudes 1..largest
    };
    const Case cases[] = {{0, 1}, {1, 1}, {4, 3}, {12, 40}, {32, 255}, {64, 2047}, {64, 32767}, {3, 32767}};
    for (const Case& c : cases) {
      for (int round = 0; round < 300; ++round) {
        int16_t value[64] = {};
        for (int k = 0; k < 64; ++k) {
          if (static_cast<int>(rng() % 64) >= c.density) continue;
          // Small magnitudes most often, as after quantisation.
          uint32_t m = 1 + rng() % (1 + (rng() % c.largest));
          value[k] = static_cast<int16_t>(rng() & 1 ? -static_cast<int32_t>(m) : static_cast<int32_t>(m));
        }
        BitCounter counter;
        WriteCoefficients(counter, value);
        ASSERT_EQ(CoefficientBits(value, k), counter.bits()) << "density " << c.density << " round " << round;
        // Changing one position of a count equals counting the changed block.
        CoefficientBitCount count(value, k);
        for (int u = 1; u < 64; ++u)
          ASSERT_EQ((count.Units() >> u) & 1, uint64_t{value[u] == 1 || value[u] == -1}) << "position " << u;
        // Shrinking any power-of-two magnitude by one, counted without a change.
        const uint32_t bits = count.Bits();
        for (int u = 1; u < 64; ++u) {
          int m = value[u] < 0 ? -value[u] : value[u];
          if (m == 0 || (m & (m - 1)) != 0) continue;
          int16_t shrunk = static_cast<int16_t>(value[u] < 0 ? value[u] + 1 : value[u] - 1);
          CoefficientBitCount changed = count;
          changed.Change(u, shrunk);
          ASSERT_EQ(count.BitsIfShrunk(u, bits), changed.Bits()) << "shrunk " << u << " density " << c.density;
        }
        ASSERT_EQ(count.Bits(), bits);
        int k = 1 + static_cast<int>(rng() % 63);
        value[k] = static_cast<int16_t>(rng() % 3 == 0 ? 0 : static_cast<int>(rng() % 7) - 3);
        count.Change(k, value[k]);
        counter.Reset();
        WriteCoefficients(counter, value);
        ASSERT_EQ(count.Bits(), counter.bits()) << "changed " << k << " density " << c.density << " round " << round;
        ASSERT_EQ((count.Units() >> k) & 1, uint64_t{value[k] == 1 || value[k] == -1}) << "changed " << k;
      }
    }
  }
}

}  // namespace
}  // namespace dova
