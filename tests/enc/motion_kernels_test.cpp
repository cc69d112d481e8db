// The motion search's sweep: the SSE2 routine measures the same vectors in the
// same order as the plain one, on random totals, prices and costs, at the
// saturation edges and for every range of vectors.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "base/cpu.h"
#include "enc/motion_kernels.h"

namespace dova {
namespace {

// The vectors a sweep measured, in order. Each measured vector costs a
// value drawn from its position, and lowers the best when that is lower, as
// the encoder's measurement does.
struct Recorder {
  std::vector<std::pair<int, int>> measured;
  uint32_t best;
  uint32_t seed;
  static void Test(void* context, int mx, int my) {
    auto* r = static_cast<Recorder*>(context);
    r->measured.emplace_back(mx, my);
    const uint32_t cost = (static_cast<uint32_t>(mx * 7919 + my * 104729) ^ r->seed) % 90000;
    if (cost < r->best) r->best = cost;
  }
};

std::vector<std::pair<int, int>> Sweep(void (*search_far)(const FarSearch&), FarSearch f, uint32_t best,
                                       uint32_t seed) {
  Recorder r{{}, best, seed};
  f.test = Recorder::Test;
  f.context = &r;
  f.best = &r.best;
  search_far(f);
  return r.measured;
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
    const uint32_t best = round % 4 == 0 ? 0x20000 + rng() % 0x10000 : rng() % 20000;
    const uint32_t seed = rng();
    ASSERT_EQ(Sweep(sse2.search_far, f, best, seed), Sweep(plain.search_far, f, best, seed))
        << "round " << round << " x " << f.lo_x << ".." << f.hi_x << " y " << f.lo_y << ".." << f.hi_y
        << " best " << best;
  }
}

TEST(MotionKernels, PlainSweepMeasuresTheVectorsBelowTheBest) {
  // The reference's upper quadrants total 10, its lower ones 30, everywhere,
  // so a vector's bound is its price (plus the source's own differences).
  std::vector<uint16_t> totals(16 * 6 + 16, 0);
  for (size_t i = 0; i < 12; ++i) totals[i] = 10, totals[4 * 16 + i] = 30;
  std::vector<uint16_t> prices(40, 0);
  const uint16_t row[8] = {0, 5, 9, 10, 0xFFFF, 3, 8, 100};
  for (int k = 0; k < 8; ++k) prices[k] = row[k];
  FarSearch f{};
  f.totals = totals.data();
  f.stride = 16;
  f.penalties = prices.data();
  f.lo_x = 0, f.hi_x = 7, f.lo_y = 0, f.hi_y = 0;
  MotionKernels plain;
  FillPlainMotionKernels(plain);
  struct Case {
    uint16_t quads[4];
    int hi_x;
    uint32_t best;
    std::vector<std::pair<int, int>> measured;
  } const cases[] = {
      {{10, 10, 30, 30}, 7, 9, {{0, 0}, {1, 0}, {5, 0}, {6, 0}}},  // the bound is the price
      {{12, 10, 30, 30}, 7, 9, {{0, 0}, {1, 0}, {5, 0}}},          // two more in one quadrant
      {{10, 10, 30, 30}, 2, 9, {{0, 0}, {1, 0}}},                  // vectors past the range left out
      {{10, 10, 30, 30}, 7, 0, {}},
  };
  for (const Case& c : cases) {
    for (int q = 0; q < 4; ++q) f.quads[q] = c.quads[q];
    f.hi_x = c.hi_x;
    // A best that no measurement lowers.
    std::vector<std::pair<int, int>> got;
    struct Context {
      std::vector<std::pair<int, int>>* got;
    } context{&got};
    f.test = [](void* p, int mx, int my) { static_cast<Context*>(p)->got->emplace_back(mx, my); };
    f.context = &context;
    f.best = &c.best;
    plain.search_far(f);
    EXPECT_EQ(got, c.measured) << "best " << c.best << " hi_x " << c.hi_x << " first quadrant " << c.quads[0];
  }
  // With the best above 0xFFFF the limit is 0xFFFF: a saturated bound is
  // never measured.
  const uint32_t high = 0x30000;
  std::vector<std::pair<int, int>> got;
  struct Context {
    std::vector<std::pair<int, int>>* got;
  } context{&got};
  f.quads[0] = 10, f.hi_x = 7, f.best = &high, f.context = &context;
  plain.search_far(f);
  EXPECT_EQ(got.size(), 7u);
}

}  // namespace
}  // namespace dova
