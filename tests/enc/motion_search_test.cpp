// The motion search must find a displacement that no neighbour's or earlier
// vector predicts: a picture of noise moved far between two frames (noise
// gives a search that follows the distance downhill nothing to follow).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "enc/video_encoder.h"

namespace dova {
namespace {

uint8_t Noise(uint32_t x, uint32_t y) {
  uint32_t h = x * 73856093u ^ y * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return static_cast<uint8_t>(40 + (h >> 24) % 176);
}

// The noise field seen through a window whose corner is at (left, top).
void Window(uint32_t left, uint32_t top, Picture& p) {
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) p.y[size_t{y} * p.width + x] = Noise(left + x, top + y);
  std::fill(p.u.begin(), p.u.end(), 128);
  std::fill(p.v.begin(), p.v.end(), 128);
}

TEST(MotionSearch, FindsALongDisplacementInNoise) {
  struct Case {
    uint32_t dx, dy;  // the window's move between the frames
  } cases[] = {{13, 11}, {0, 15}, {15, 2}};
  for (const Case& c : cases) {
    EncoderSettings s;
    s.quality = 80;
    s.scene_cuts = false;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(s, 128, 96));
    Picture picture;
    ResizePicture(picture, 128, 96, false);
    std::vector<uint8_t> first, second;
    bool key;
    Window(32, 32, picture);
    encoder.EncodeFrame(picture, first, key);
    const uint64_t motion_before = encoder.stats().planes.blocks[kTypeMotion];
    Window(32 + c.dx, 32 + c.dy, picture);
    encoder.EncodeFrame(picture, second, key);
    // The blocks whose source lies inside the first frame (all but the
    // border the move uncovers) are plain moves of the first frame.
    const uint64_t inside = uint64_t{(128 - c.dx) / 8} * ((96 - c.dy) / 8);
    EXPECT_GE(encoder.stats().planes.blocks[kTypeMotion] - motion_before, inside * 9 / 10)
        << "move " << c.dx << "," << c.dy;
    EXPECT_LT(second.size() * 2, first.size()) << "move " << c.dx << "," << c.dy;
  }
}

}  // namespace
}  // namespace dova
