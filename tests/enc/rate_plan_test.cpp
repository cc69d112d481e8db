// The first-pass plan: under its own size model no window may overfill, the
// room the windows leave is used, and a window as long as the movie gives
// (nearly) one constant quality, as an average rate should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "enc/rate_plan.h"

namespace dova {
namespace {

TEST(RatePlan, FillsEveryWindowWithoutOverfillingAny) {
  // A key frame, a hard scene, a cut to an easy scene and back.
  std::vector<uint32_t> sizes;
  for (int i = 0; i < 90; ++i) {
    bool key = i == 0 || i == 40 || i == 70;
    sizes.push_back(key ? 20000 : i < 40 ? 4000 : i < 70 ? 800 : 2500);
  }
  constexpr float kFirst = 60, kTop = 130;
  constexpr double kPerDoubling = 16;
  struct Case {
    uint64_t window_frames, window_bytes;
  } cases[] = {{10, 25000}, {30, 60000}, {30, 400000}, {90, 150000}, {200, 150000}, {1, 3000}};
  for (const Case& c : cases) {
    RatePlan plan = PlanQualities(sizes, kFirst, kPerDoubling, c.window_frames, c.window_bytes, kTop);
    ASSERT_EQ(plan.quality.size(), sizes.size());
    double least_room = 1e300;
    for (size_t e = 0; e < sizes.size(); ++e) {
      EXPECT_GE(plan.quality[e], 0);
      EXPECT_LE(plan.quality[e], kTop);
      EXPECT_NEAR(plan.planned_size[e], sizes[e] * std::exp2((plan.quality[e] - kFirst) / kPerDoubling),
                  1e-6 * plan.planned_size[e]);
      double sum = 0;
      for (size_t i = e + 1 >= c.window_frames ? e + 1 - c.window_frames : 0; i <= e; ++i)
        sum += plan.planned_size[i];
      EXPECT_LE(sum, c.window_bytes * (1 + 1e-6)) << "window ending at " << e << ", " << c.window_frames;
      least_room = std::min(least_room, c.window_bytes - sum);
    }
    // Every frame below the top sits in a full window: no room is left
    // that it could have used.
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (plan.quality[i] >= kTop) continue;
      double room = 1e300;
      for (size_t e = i; e < std::min<size_t>(sizes.size(), i + c.window_frames); ++e) {
        double sum = 0;
        for (size_t j = e + 1 >= c.window_frames ? e + 1 - c.window_frames : 0; j <= e; ++j)
          sum += plan.planned_size[j];
        room = std::min(room, c.window_bytes - sum);
      }
      EXPECT_LT(room, 0.02 * plan.planned_size[i] + 1) << "frame " << i << ", window " << c.window_frames;
    }
    if (c.window_frames >= sizes.size()) {
      auto [lo, hi] = std::minmax_element(plan.quality.begin(), plan.quality.end());
      EXPECT_LE(*hi - *lo, 1.01f) << "window " << c.window_frames;
    }
  }
}

}  // namespace
}  // namespace dova
