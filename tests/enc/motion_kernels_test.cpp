// The motion search's sweep: the SSE2 routine measures the same vectors in the
// same order as the plain one and finds the same best, on random totals,
// prices and samples, at the saturation edges and for every range of vectors;
// the plain routine measures what its bound leaves and costs it right.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "base/cpu.h"
#include "enc/motion_kernels.h"

namespace dova {
namespace {

// A sweep's outcome: the best and its vector, and the stamps it left.
struct Outcome {
  uint32_t best;
  int best_x, best_y;
  std::vector<uint32_t> seen;
  bool operator==(const Outcome& o) const {
    return best == o.best && best_x == o.best_x && best_y == o.best_y && seen == o.seen;
  }
};

Outcome Sweep(void (*search_far)(FarSearch&), FarSearch f, std::vector<uint32_t> seen) {
  f.seen = seen.data();
  search_far(f);
  return {f.best, f.best_x, f.best_y, seen};
}

TEST(MotionKernels, Sse2SweepEqualsPlain) {
  if (!(DetectedCpuFlags() & kCpuSse2)) GTEST_SKIP() << "the processor has no SSE2";
  MotionKernels plain, sse2;
  FillPlainMotionKernels(plain);
  FillPlainMotionKernels(sse2);
  FillSse2MotionKernels(sse2);
  ASSERT_NE(plain.search_far, sse2.search_far);
  std::mt19937 rng(11);
  // Totals of a plane reach 4080 (16 x 255); the edges reach the 16-bit top,
  // where the sums saturate.
  const uint16_t edges[] = {0, 1, 4080, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  for (int round = 0; round < 1500; ++round) {
    const int kind = round % 3;  // random small, random any, edges
    auto pick = [&]() -> uint16_t {
      if (kind == 0) return static_cast<uint16_t>(rng() % 4081);
      if (kind == 1) return static_cast<uint16_t>(rng());
      return edges[rng() % (sizeof edges / sizeof edges[0])];
    };
    FarSearch f{};
    f.lo_x = -static_cast<int>(rng() % 16), f.hi_x = static_cast<int>(rng() % 16);
    f.lo_y = -static_cast<int>(rng() % 16), f.hi_y = static_cast<int>(rng() % 16);
    f.stride = static_cast<size_t>(f.hi_x - f.lo_x) + 8 + 4 + rng() % 20;
    const size_t rows = static_cast<size_t>(f.hi_y - f.lo_y) + 1 + 4;
    std::vector<uint16_t> totals(f.stride * rows + 16), prices(40 * 32);
    for (uint16_t& t : totals) t = pick();
    for (uint16_t& p : prices) p = kind == 2 ? pick() : static_cast<uint16_t>(rng() % 400);
    for (uint16_t& q : f.quads) q = pick();
    f.totals = totals.data();
    f.penalties = prices.data();
    // Samples near one level, so that many vectors come close to the best.
    f.reference_stride = static_cast<size_t>(f.hi_x - f.lo_x) + 8 + rng() % 9;
    std::vector<uint8_t> source(64), reference(f.reference_stride * (static_cast<size_t>(f.hi_y - f.lo_y) + 8));
    const int spread = 1 + static_cast<int>(rng() % 60);
    for (uint8_t& s : source) s = static_cast<uint8_t>(100 + rng() % spread);
    for (uint8_t& s : reference) s = static_cast<uint8_t>(100 + rng() % spread);
    std::vector<uint32_t> full_prices(31 * 31);
    for (uint32_t& p : full_prices) p = rng() % 300;
    f.source = source.data();
    f.reference = reference.data();
    f.prices = full_prices.data();
    f.stamp = 7;
    std::vector<uint32_t> seen(31 * 31);
    for (uint32_t& s : seen) s = rng() % 8 == 0 ? 7 : 6;  // some vectors measured before
    f.best = round % 4 == 0 ? 0x20000 + rng() % 0x10000 : rng() % 4000;
    f.best_x = f.best_y = 0;
    ASSERT_TRUE(Sweep(sse2.search_far, f, seen) == Sweep(plain.search_far, f, seen))
        << "round " << round << " x " << f.lo_x << ".." << f.hi_x << " y " << f.lo_y << ".." << f.hi_y
        << " best " << f.best;
  }
}

// One row of eight vectors over a reference that totals 10 in its upper
// quadrants and 30 in its lower ones everywhere, so that a vector's bound is
// its 16-bit price (plus the source's own differences).
struct Row {
  std::vector<uint16_t> totals = std::vector<uint16_t>(16 * 6 + 16, 0);
  std::vector<uint16_t> penalties = std::vector<uint16_t>(40, 0);
  std::vector<uint32_t> prices = std::vector<uint32_t>(31, 0);
  std::vector<uint8_t> source = std::vector<uint8_t>(64, 0);
  std::vector<uint8_t> reference = std::vector<uint8_t>(16 * 8, 0);
  std::vector<uint32_t> seen = std::vector<uint32_t>(31, 0);
  FarSearch f{};
  Row() {
    for (size_t i = 0; i < 12; ++i) totals[i] = 10, totals[4 * 16 + i] = 30;
    const uint16_t row[8] = {0, 5, 9, 10, 0xFFFF, 3, 8, 100};
    for (int k = 0; k < 8; ++k) penalties[k] = row[k];
    f.totals = totals.data();
    f.stride = 16;
    f.penalties = penalties.data();
    f.lo_x = 0, f.hi_x = 7, f.lo_y = 0, f.hi_y = 0;
    f.source = source.data();
    f.reference = reference.data();
    f.reference_stride = 16;
    f.prices = prices.data();
    f.seen = seen.data();
    f.stamp = 1;
  }
  std::vector<int> Measured() const {
    std::vector<int> out;
    for (int k = 0; k < 8; ++k)
      if (seen[k] == 1) out.push_back(k);
    return out;
  }
};

TEST(MotionKernels, PlainSweepMeasuresTheVectorsBelowTheBest) {
  MotionKernels plain;
  FillPlainMotionKernels(plain);
  struct Case {
    uint16_t quads[4];
    int hi_x;
    uint32_t best;
    std::vector<int> measured;
  } const cases[] = {
      {{10, 10, 30, 30}, 7, 9, {0, 1, 5, 6}},  // the bound is the price
      {{12, 10, 30, 30}, 7, 9, {0, 1, 5}},     // two more in one quadrant
      {{10, 10, 30, 30}, 2, 9, {0, 1}},        // vectors past the range left out
      {{10, 10, 30, 30}, 7, 0, {}},
  };
  for (const Case& c : cases) {
    Row r;
    for (int q = 0; q < 4; ++q) r.f.quads[q] = c.quads[q];
    r.f.hi_x = c.hi_x;
    // Every measurement costs 64 x 255: none lowers the best.
    std::fill(r.source.begin(), r.source.end(), 255);
    r.f.best = c.best;
    plain.search_far(r.f);
    EXPECT_EQ(r.Measured(), c.measured) << "best " << c.best << " hi_x " << c.hi_x << " first quadrant " << c.quads[0];
    EXPECT_EQ(r.f.best, c.best);
  }
  // With the best above 0xFFFF the limit is 0xFFFF: a saturated bound is
  // never measured.
  Row r;
  for (int q = 0; q < 4; ++q) r.f.quads[q] = q < 2 ? 10 : 30;
  std::fill(r.source.begin(), r.source.end(), 255);
  r.f.best = 0x30000;
  plain.search_far(r.f);
  EXPECT_EQ(r.Measured().size(), 7u);
}

TEST(MotionKernels, PlainSweepCostsPriceAndDistance) {
  MotionKernels plain;
  FillPlainMotionKernels(plain);
  // Vector 5 only (bound 3 below a best of 4... raised by the cases): eight
  // samples differ by 3, four of them in the upper half; price 100.
  auto run = [&](uint32_t best, uint32_t stamp_before) {
    Row r;
    for (int q = 0; q < 4; ++q) r.f.quads[q] = q < 2 ? 10 : 30;
    r.f.lo_x = r.f.hi_x = 5;
    r.f.penalties = r.penalties.data() + 5;
    r.f.totals = r.totals.data() + 5;
    r.f.reference = r.reference.data() + 5;
    for (int i = 0; i < 64; ++i) {
      r.source[i] = static_cast<uint8_t>(i);
      r.reference[5 + (i / 8) * 16 + i % 8] = static_cast<uint8_t>(i % 8 == 0 ? i + 3 : i);
    }
    r.prices[0] = 100;
    r.seen[0] = stamp_before;
    r.f.best = best;
    r.f.best_x = r.f.best_y = -1;
    plain.search_far(r.f);
    return std::make_pair(r.f.best, r.f.best_x);
  };
  EXPECT_EQ(run(125, 0), std::make_pair(124u, 5));  // price + SAD of all eight rows
  EXPECT_EQ(run(124, 0), std::make_pair(124u, -1));  // not below the best
  EXPECT_EQ(run(112, 0), std::make_pair(112u, -1));  // the upper rows already reach it
  EXPECT_EQ(run(125, 1), std::make_pair(125u, -1));  // measured before in this search
}

}  // namespace
}  // namespace dova
