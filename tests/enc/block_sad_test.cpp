// The vector SAD, squared errors and far-sample count must equal the plain
// ones on random blocks and on the extremes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "enc/block_sad.h"

namespace dova {
namespace {

TEST(BlockDistance, VectorEqualsPlain) {
  std::mt19937 rng(7);
  std::vector<uint8_t> plane(40 * 32);
  uint8_t block[64];
  for (int round = 0; round < 200; ++round) {
    int fill = round % 3;  // random, all 0 against 255, all 255 against 0
    for (uint8_t& v : plane) v = fill == 0 ? static_cast<uint8_t>(rng()) : fill == 1 ? 255 : 0;
    for (uint8_t& v : block) v = fill == 0 ? static_cast<uint8_t>(rng()) : fill == 1 ? 0 : 255;
    uint32_t stride = 8 + rng() % 33, x = rng() % (stride - 7), y = rng() % 17;
    const uint8_t* b = plane.data() + y * stride + x;
    ASSERT_EQ(BlockSad(block, b, stride), BlockSadPlain(block, b, stride)) << "round " << round;
    const uint8_t* c = plane.data() + round % 64;
    ASSERT_EQ(BlockSse(block, c), BlockSsePlain(block, c)) << "round " << round;
    ASSERT_EQ(ScaledSse(c + 300, block), ScaledSsePlain(c + 300, block)) << "round " << round;
    uint32_t threshold = round < 3 ? round * 127 : rng() % 64;
    ASSERT_EQ(CountFar(block, c, threshold), CountFarPlain(block, c, threshold)) << "round " << round;
    uint32_t n = rng() % 600;
    ASSERT_EQ(RowSse(c, c + 301, n), RowSsePlain(c, c + 301, n)) << "round " << round;
  }
}

}  // namespace
}  // namespace dova
