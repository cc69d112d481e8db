// The plan: under its own size model no window may overfill (counting the
// frames before the planned ones), the room the windows leave is used (up
// to the last frame, which nothing follows), and a window as long as the
// movie gives (nearly) one constant quality, as an average rate should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "enc/rate_plan.h"

namespace dova {
namespace {

TEST(RatePlan, FillsEveryWindowWithoutOverfillingAny) {
  // A key frame, a hard scene, a cut to an easy scene and back.
  std::vector<double> sizes;
  for (int i = 0; i < 90; ++i) {
    bool key = i == 0 || i == 40 || i == 70;
    sizes.push_back(key ? 20000 : i < 40 ? 4000 : i < 70 ? 800 : 2500);
  }
  constexpr float kFirst = 60, kTop = 130;
  constexpr double kPerDoubling = 16;
  constexpr float kBottom = -20;
  struct Case {
    uint64_t window_frames;
    double window_bytes;
    std::vector<double> past;  // frames before the planned ones, newest last
  } cases[] = {{10, 25000, {}},
               {30, 60000, {}},
               {30, 400000, {}},
               {90, 150000, {}},
               {200, 150000, {}},
               {1, 3000, {}},
               {10, 25000, std::vector<double>(12, 2400)},           // a nearly full window before
               {30, 60000, {30000, 500, 500, 800, 900, 100, 400}}};  // a key frame among them
  for (const Case& c : cases) {
    RatePlan plan = PlanQualities(sizes, kFirst, kPerDoubling, c.window_frames, c.window_bytes, kBottom, kTop, c.past);
    ASSERT_EQ(plan.quality.size(), sizes.size());
    // The bytes of the window ending at planned frame e, the past included.
    auto window = [&](size_t e) {
      double sum = 0;
      for (size_t i = e + 1 >= c.window_frames ? e + 1 - c.window_frames : 0; i <= e; ++i) sum += plan.planned_size[i];
      for (size_t m = 0; m + e + 1 < c.window_frames && m < c.past.size(); ++m) sum += c.past[c.past.size() - 1 - m];
      return sum;
    };
    const char* what = c.past.empty() ? "" : " after past frames";
    for (size_t e = 0; e < sizes.size(); ++e) {
      EXPECT_GE(plan.quality[e], kBottom);
      EXPECT_LE(plan.quality[e], kTop);
      EXPECT_NEAR(plan.planned_size[e], sizes[e] * std::exp2((plan.quality[e] - kFirst) / kPerDoubling),
                  1e-6 * plan.planned_size[e]);
      EXPECT_LE(window(e), c.window_bytes * (1 + 1e-6)) << "window ending at " << e << ", " << c.window_frames << what;
    }
    // Every frame below the top sits in a full window: no room is left
    // that it could have used.
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (plan.quality[i] >= kTop) continue;
      double room = 1e300;
      for (size_t e = i; e < std::min<size_t>(sizes.size(), i + c.window_frames); ++e)
        room = std::min(room, c.window_bytes - window(e));
      EXPECT_LT(room, 0.02 * plan.planned_size[i] + 1) << "frame " << i << ", window " << c.window_frames << what;
    }
    if (c.window_frames >= sizes.size()) {
      auto [lo, hi] = std::minmax_element(plan.quality.begin(), plan.quality.end());
      EXPECT_LE(*hi - *lo, 1.01f) << "window " << c.window_frames;
    }
  }
}

}  // namespace
}  // namespace dova
