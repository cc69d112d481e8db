// Under a bit rate every run of frames as long as the rate window (one
// second unless asked otherwise) must stay within the rate, and the movie
// must come close to it, or report that the top of the quality scale (above
// 100) stays below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "enc/rate_control.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"

namespace dova {
namespace {

// The coded size of each picture in turn.
std::vector<uint32_t> EncodeSizes(VideoEncoder& encoder, const std::vector<Picture>& pictures) {
  std::vector<uint32_t> sizes;
  std::vector<uint8_t> video;
  for (const Picture& picture : pictures) {
    bool key;
    encoder.EncodeFrame(picture, video, key);
    sizes.push_back(static_cast<uint32_t>(video.size()));
  }
  return sizes;
}

TEST(RateControl, WindowsHoldTheRateAndReachIt) {
  struct Case {
    const char* scene;
    uint32_t bitrate;
    uint32_t keyint;
    double window;  // seconds
    bool planned;   // from a first pass at constant quality
    bool tops_out;  // beyond what the top quality spends on the scene
  } cases[] = {{"mix", 300000, 150, 1, false, false},     {"mix", 500000, 20, 1, false, false},
               {"pan", 150000, 150, 1, false, false},     {"gradient", 40000, 150, 1, false, false},
               {"gradient", 800000, 150, 1, false, true}, {"mix", 300000, 150, 3, false, false},
               {"pan", 100000, 150, 2, false, false},     {"mix", 300000, 150, 3, true, false},
               {"cut", 30000, 150, 4, true, false},       {"mix", 400000, 20, 1, true, false},
               {"pan", 100000, 150, 2.5, true, false}};
  constexpr uint32_t kFps = 10, kFrames = 40;
  for (const Case& c : cases) {
    SceneGenerator generator;
    ASSERT_TRUE(generator.Init(c.scene, 160, 120, kFrames));
    EncoderSettings s;
    s.bitrate = c.bitrate;
    s.rate_numerator = kFps;
    s.keyint = c.keyint;
    s.rate_window = c.window;
    Picture picture;
    std::vector<uint8_t> video;
    auto encode = [&](VideoEncoder& encoder, std::vector<uint32_t>& sizes) {
      for (uint32_t n = 0; n < kFrames; ++n) {
        generator.Render(n, false, picture);
        bool key;
        encoder.EncodeFrame(picture, video, key);
        sizes.push_back(static_cast<uint32_t>(video.size()));
      }
    };
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(s, 160, 120));
    std::vector<uint32_t> sizes;
    if (c.planned) {
      EncoderSettings first = s;
      first.bitrate = 0;
      VideoEncoder measure;
      ASSERT_TRUE(measure.Open(first, 160, 120));
      encode(measure, sizes);
      encoder.PlanRate(sizes, first.quality);
      sizes.clear();
    }
    encode(encoder, sizes);
    const size_t span = static_cast<size_t>(std::llround(kFps * c.window));  // frames of a window
    const size_t budget = static_cast<size_t>(c.bitrate / 8 * span / kFps);  // their bytes
    size_t total = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
      total += sizes[n];
      size_t window = 0;
      for (size_t i = n + 1 >= span ? n + 1 - span : 0; i <= n; ++i) window += sizes[i];
      EXPECT_LE(window, budget) << c.scene << " " << c.bitrate << " " << c.window << (c.planned ? " planned" : "")
                                << ": window ending at frame " << n;
    }
    double rate = total * 8.0 * kFps / kFrames;
    if (c.tops_out) {
      EXPECT_GT(encoder.stats().quality_topped, 0u) << c.scene << " " << c.bitrate;
    } else {
      EXPECT_GE(rate, 0.85 * c.bitrate) << c.scene << " " << c.bitrate << " " << c.window
                                        << (c.planned ? " planned" : "") << " reached " << rate;
      EXPECT_EQ(encoder.stats().quality_topped, 0u) << c.scene << " " << c.bitrate;
    }
  }
}

// Camera-like content at low rates: a pan under film grain, where a key
// frame coded without regard to the frames after it takes most of its
// second. Every window must hold, a frame is coded about once, and the
// summary figures must be those of the frames as coded, also where even
// the coarsest coding cannot reach the rate.
TEST(RateControl, GrainyLowRatesKeepEveryWindowAndSayHowTheyCameOut) {
  struct Case {
    uint32_t bitrate;
    uint32_t keyint;
    bool reachable;
  } cases[] = {{40000, 150, true}, {100000, 150, true}, {60000, 10, true}, {1000, 150, false}};
  constexpr uint32_t kFps = 10, kFrames = 40, kWidth = 160, kHeight = 120;
  SceneGenerator generator;
  ASSERT_TRUE(generator.Init("pan", kWidth, kHeight, kFrames));
  std::vector<Picture> pictures(kFrames);
  std::mt19937 rng(7);
  std::normal_distribution<double> grain(0, 2);
  for (uint32_t n = 0; n < kFrames; ++n) {
    generator.Render(n, false, pictures[n]);
    for (uint8_t& v : pictures[n].y) v = static_cast<uint8_t>(std::clamp(std::lround(v + grain(rng)), 0l, 255l));
  }
  for (const Case& c : cases) {
    EncoderSettings s;
    s.bitrate = c.bitrate;
    s.rate_numerator = kFps;
    s.keyint = c.keyint;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(s, kWidth, kHeight));
    const std::vector<uint32_t> sizes = EncodeSizes(encoder, pictures);
    const uint64_t budget = c.bitrate / 8;
    uint64_t fullest = 0, over = 0, total = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
      total += sizes[n];
      uint64_t window = 0;
      for (size_t i = n + 1 >= kFps ? n + 1 - kFps : 0; i <= n; ++i) window += sizes[i];
      fullest = std::max(fullest, window);
      over += window > budget;
      if (c.reachable) {
        EXPECT_LE(window, budget) << c.bitrate << " keyint " << c.keyint << ": window ending at " << n;
      }
    }
    const EncodeStats& stats = encoder.stats();
    EXPECT_EQ(stats.window_bytes, budget);
    EXPECT_EQ(stats.windows.windows, kFrames);
    EXPECT_EQ(stats.windows.windows_over, over) << c.bitrate;
    EXPECT_EQ(stats.windows.fullest, fullest) << c.bitrate;
    EXPECT_EQ(stats.quality_topped, 0u) << c.bitrate;
    EXPECT_LE(stats.codings, 2u * kFrames) << c.bitrate << " keyint " << c.keyint;
    if (c.reachable) {
      EXPECT_GE(total * 8.0 * kFps / kFrames, 0.85 * c.bitrate) << c.bitrate << " keyint " << c.keyint;
    } else {
      EXPECT_GT(over, 0u);
      EXPECT_GT(stats.quality_bottomed, 0u);
    }
  }
}

// A scene cut found by a scan before coding: the frames before it leave
// room in their windows for its key frame, which then comes out well above
// what a cut met unawares gets, and every window still holds.
TEST(RateControl, AScannedCutGetsRoomForItsKeyFrame) {
  constexpr uint32_t kFps = 10, kFrames = 40, kWidth = 160, kHeight = 120, kBitrate = 60000;
  SceneGenerator before, after;
  ASSERT_TRUE(before.Init("pan", kWidth, kHeight, kFrames));
  ASSERT_TRUE(after.Init("mix", kWidth, kHeight, kFrames));
  std::vector<Picture> pictures(kFrames);
  std::mt19937 rng(9);
  std::normal_distribution<double> grain(0, 2);
  for (uint32_t n = 0; n < kFrames; ++n) {
    (n < kFrames / 2 ? before : after).Render(n, false, pictures[n]);
    for (uint8_t& v : pictures[n].y) v = static_cast<uint8_t>(std::clamp(std::lround(v + grain(rng)), 0l, 255l));
  }
  EncoderSettings s;
  s.bitrate = kBitrate;
  s.rate_numerator = kFps;
  uint32_t cut_key[2] = {};
  for (int scanned = 0; scanned < 2; ++scanned) {
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(s, kWidth, kHeight));
    if (scanned) {
      VideoEncoder scan;
      ASSERT_TRUE(scan.Open(s, kWidth, kHeight));
      std::vector<bool> keys;
      for (const Picture& picture : pictures) keys.push_back(scan.ScanKey(picture).key);
      ASSERT_EQ(std::count(keys.begin(), keys.end(), true), 2);
      encoder.PlanKeys(keys);
    }
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> video;
    for (uint32_t n = 0; n < kFrames; ++n) {
      bool key;
      encoder.EncodeFrame(pictures[n], video, key);
      sizes.push_back(static_cast<uint32_t>(video.size()));
      if (key && n > 0) cut_key[scanned] = sizes.back();
    }
    for (size_t n = 0; n < sizes.size(); ++n) {
      uint64_t window = 0;
      for (size_t i = n + 1 >= kFps ? n + 1 - kFps : 0; i <= n; ++i) window += sizes[i];
      EXPECT_LE(window, kBitrate / 8) << (scanned ? "scanned" : "unaware") << ": window ending at " << n;
    }
    EXPECT_EQ(encoder.stats().key_frames, 2u);
  }
  EXPECT_GT(cut_key[1], 3 * cut_key[0] / 2) << "cut key frame unaware " << cut_key[0] << ", scanned " << cut_key[1];
}

// The key scan measures each scene: a new scene's key frame coded as the
// encoder codes it at the settings' quality, and the frame after it as a
// predicted frame from that key frame. A key frame of the interval keeps its
// scene's measure, and other frames are not coded.
TEST(RateControl, TheKeyScanMeasuresEachScene) {
  constexpr uint32_t kFrames = 12, kWidth = 160, kHeight = 120;  // a cut at frame 6
  const std::vector<uint32_t> keys = {0, 5, 6, 11}, measured = {0, 1, 6, 7};
  SceneGenerator before, after;
  ASSERT_TRUE(before.Init("pan", kWidth, kHeight, kFrames));
  ASSERT_TRUE(after.Init("mix", kWidth, kHeight, kFrames));
  EncoderSettings s;
  s.bitrate = 50000;
  s.keyint = 5;
  EncoderSettings constant = s;
  constant.bitrate = 0;
  VideoEncoder scan, coder;
  ASSERT_TRUE(scan.Open(s, kWidth, kHeight));
  ASSERT_TRUE(coder.Open(constant, kWidth, kHeight));
  Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t n = 0; n < kFrames; ++n) {
    (n < 6 ? before : after).Render(n, false, picture);
    const VideoEncoder::Scanned scanned = scan.ScanKey(picture);
    EXPECT_EQ(scanned.key, std::count(keys.begin(), keys.end(), n) == 1) << "frame " << n;
    EXPECT_EQ(scanned.bytes > 0, std::count(measured.begin(), measured.end(), n) == 1) << "frame " << n;
    // The first scene's two frames come out as a constant quality codes them.
    bool key;
    coder.EncodeFrame(picture, video, key);
    if (n < 2) {
      EXPECT_EQ(scanned.bytes, video.size()) << "frame " << n;
    }
  }
}

// Where the movie's end is known (its pictures scanned before coding), the
// last frames take the room that no frames after them need: the last window
// comes out full and the movie reaches the rate, every window still within
// it. A movie shorter than a window keeps to its share of the window.
TEST(RateControl, TheMovieEndLeavesNoRoomUnused) {
  struct Case {
    const char* scene;
    uint32_t frames;
    uint32_t bitrate;
  } cases[] = {{"pan", 40, 60000}, {"mix", 40, 200000}, {"pan", 6, 60000}};
  constexpr uint32_t kFps = 10, kWidth = 160, kHeight = 120;
  for (const Case& c : cases) {
    SceneGenerator generator;
    ASSERT_TRUE(generator.Init(c.scene, kWidth, kHeight, c.frames));
    std::vector<Picture> pictures(c.frames);
    for (uint32_t n = 0; n < c.frames; ++n) generator.Render(n, false, pictures[n]);
    EncoderSettings s;
    s.bitrate = c.bitrate;
    s.rate_numerator = kFps;
    VideoEncoder scan, encoder;
    ASSERT_TRUE(scan.Open(s, kWidth, kHeight));
    ASSERT_TRUE(encoder.Open(s, kWidth, kHeight));
    std::vector<bool> keys;
    for (const Picture& picture : pictures) keys.push_back(scan.ScanKey(picture).key);
    encoder.PlanKeys(keys);
    const std::vector<uint32_t> sizes = EncodeSizes(encoder, pictures);
    const uint64_t budget = c.bitrate / 8;
    uint64_t window = 0, total = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
      total += sizes[n];
      window += sizes[n];
      if (n >= kFps) window -= sizes[n - kFps];
      EXPECT_LE(window, budget) << c.scene << " " << c.bitrate << ": window ending at " << n;
    }
    const double share = std::min(1.0, double(c.frames) / kFps);
    EXPECT_GE(window, 0.95 * share * budget) << c.scene << " " << c.bitrate << ": the last window";
    EXPECT_LE(window, share * budget) << c.scene << " " << c.bitrate << ": the last window";
    EXPECT_GE(total * 8.0 * kFps / c.frames, 0.95 * c.bitrate) << c.scene << " " << c.bitrate;
  }
}

// At low rates a key frame is planned finer than the predicted frames that
// share its windows (they mostly copy it); at high rates it is not. Either
// way every window holds. Frames here cost exactly what a size curve says.
TEST(RateControl, KeyFramesAreFinerAtLowRates) {
  constexpr uint64_t kWindow = 10, kFrames = 30, kKeyEvery = 20, kPixels = 320 * 240;
  auto bytes = [](bool key, double q) { return 500 * std::exp2(q / 12) * (key ? 4 : 1); };
  double gap[2] = {};
  for (int high = 0; high < 2; ++high) {
    const uint64_t budget = kWindow * kPixels * (high ? 40 : 8) / 100 / 8;  // 0.4 or 0.08 bits per pixel
    RateControl rate;
    rate.Start(kWindow, budget, kPixels, -50, 130);
    std::vector<uint64_t> sizes;
    for (uint64_t n = 0; n < kFrames; ++n) {
      const bool key = n % kKeyEvery == 0;
      FramesAhead ahead;
      for (uint64_t t = 0; t < rate.horizon(); ++t) ahead.keys.push_back((n + t) % kKeyEvery == 0);
      float quality = rate.Choose(key, ahead, 130), retry = quality;
      size_t size = 0;
      for (int attempt = 0;; ++attempt, quality = retry) {
        size = static_cast<size_t>(bytes(key, quality));
        if (rate.Check(key, ahead, 130, quality, size, attempt, retry)) break;
      }
      rate.Commit(key, quality, size);
      sizes.push_back(size);
      if (n == 0) gap[high] += quality;
      if (n >= 1 && n <= 5) gap[high] -= quality / 5;
    }
    EXPECT_EQ(rate.windows().windows_over, 0u) << (high ? "high rate" : "low rate");
    EXPECT_LE(rate.windows().fullest, budget);
  }
  EXPECT_GT(gap[0], gap[1] + 6) << "key frame over the predicted frames after it: low rate " << gap[0] << ", high rate "
                                << gap[1];
}

}  // namespace
}  // namespace dova
