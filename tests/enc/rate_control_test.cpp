// Under a bit rate every run of frames as long as the rate window (one
// second unless asked otherwise) must stay within the rate, and the movie
// must come close to it, or report that the top of the quality scale (above
// 100) stays below it.
#include <gtest/gtest.h>

#include <vector>

#include "enc/scene_generator.h"
#include "enc/video_encoder.h"

namespace dova {
namespace {

TEST(RateControl, WindowsHoldTheRateAndReachIt) {
  struct Case {
    const char* scene;
    uint32_t bitrate;
    uint32_t keyint;
    uint32_t window;  // seconds
    bool tops_out;    // beyond what the top quality spends on the scene
  } cases[] = {{"mix", 300000, 150, 1, false},     {"mix", 500000, 20, 1, false},
               {"pan", 150000, 150, 1, false},     {"gradient", 40000, 150, 1, false},
               {"gradient", 800000, 150, 1, true}, {"mix", 300000, 150, 3, false},
               {"pan", 100000, 150, 2, false}};
  constexpr uint32_t kFps = 10, kFrames = 40;
  for (const Case& c : cases) {
    SceneGenerator generator;
    ASSERT_TRUE(generator.Init(c.scene, 160, 120, kFrames));
    EncoderSettings s;
    s.bitrate = c.bitrate;
    s.rate_numerator = kFps;
    s.keyint = c.keyint;
    s.rate_window = c.window;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(s, 160, 120));
    Picture picture;
    std::vector<uint8_t> video;
    std::vector<size_t> sizes;
    for (uint32_t n = 0; n < kFrames; ++n) {
      generator.Render(n, false, picture);
      bool key;
      encoder.EncodeFrame(picture, video, key);
      sizes.push_back(video.size());
    }
    const size_t span = kFps * c.window, budget = size_t{c.bitrate} / 8 * c.window;  // frames, bytes
    size_t total = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
      total += sizes[n];
      size_t window = 0;
      for (size_t i = n + 1 >= span ? n + 1 - span : 0; i <= n; ++i) window += sizes[i];
      EXPECT_LE(window, budget) << c.scene << " " << c.bitrate << ": window ending at frame " << n;
    }
    double rate = total * 8.0 * kFps / kFrames;
    if (c.tops_out) {
      EXPECT_GT(encoder.stats().quality_topped, 0u) << c.scene << " " << c.bitrate;
    } else {
      EXPECT_GE(rate, 0.85 * c.bitrate) << c.scene << " " << c.bitrate << " reached " << rate;
      EXPECT_EQ(encoder.stats().quality_topped, 0u) << c.scene << " " << c.bitrate;
    }
  }
}

}  // namespace
}  // namespace dova
