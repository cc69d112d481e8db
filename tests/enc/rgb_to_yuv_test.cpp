// RGB(A) to YUV 4:2:0: whatever the picture size (the bulk of a row is
// converted several pixels at a time, the rest one by one), each pixel's
// luma and each 2x2 square's chroma equal the conversion of that pixel, or of
// the square's rounded average colour, as a picture of its own.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "enc/rgb_to_yuv.h"

namespace dova {
namespace {

Picture ConvertOne(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t rgba[4] = {r, g, b, a};
  Picture p;
  ResizePicture(p, 1, 1, true);
  ConvertRgbaToPicture(rgba, p);
  return p;
}

TEST(RgbToYuv, EveryPixelAndSquareAsIfAlone) {
  struct Anchor {
    uint8_t r, g, b, y, u, v;
  };
  for (const Anchor& c : {Anchor{0, 0, 0, 16, 128, 128}, Anchor{255, 255, 255, 235, 128, 128}}) {
    Picture p = ConvertOne(c.r, c.g, c.b, 7);
    EXPECT_EQ(p.y[0], c.y);
    EXPECT_EQ(p.u[0], c.u);
    EXPECT_EQ(p.v[0], c.v);
    EXPECT_EQ(p.a[0], 7);
  }
  std::mt19937 rng(5);
  const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {4, 3}, {7, 5}, {13, 4}, {16, 9}, {37, 2}};
  for (const auto& size : sizes) {
    const uint32_t w = size[0], h = size[1];
    std::vector<uint8_t> rgba(size_t{w} * h * 4);
    // Saturated extremes first, then random colours.
    for (size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = i < 32 ? ((i * 7 / 3) & 1 ? 255 : 0) : static_cast<uint8_t>(rng());
    for (bool alpha : {false, true}) {
      Picture p;
      ResizePicture(p, w, h, alpha);
      ConvertRgbaToPicture(rgba.data(), p);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const uint8_t* px = &rgba[(size_t{y} * w + x) * 4];
          Picture one = ConvertOne(px[0], px[1], px[2], px[3]);
          ASSERT_EQ(p.y[y * w + x], one.y[0]) << w << "x" << h << " at " << x << "," << y;
          if (alpha) {
            ASSERT_EQ(p.a[y * w + x], px[3]) << w << "x" << h << " at " << x << "," << y;
          }
        }
      for (uint32_t cy = 0; cy < p.chroma_height; ++cy)
        for (uint32_t cx = 0; cx < p.chroma_width; ++cx) {
          uint32_t sum[3] = {}, n = 0;
          for (uint32_t y = cy * 2; y < cy * 2 + 2 && y < h; ++y)
            for (uint32_t x = cx * 2; x < cx * 2 + 2 && x < w; ++x, ++n)
              for (int k = 0; k < 3; ++k) sum[k] += rgba[(size_t{y} * w + x) * 4 + k];
          auto average = [&](int k) { return static_cast<uint8_t>((sum[k] + n / 2) / n); };
          Picture one = ConvertOne(average(0), average(1), average(2), 0);
          ASSERT_EQ(p.u[cy * p.chroma_width + cx], one.u[0]) << w << "x" << h << " square " << cx << "," << cy;
          ASSERT_EQ(p.v[cy * p.chroma_width + cx], one.v[0]) << w << "x" << h << " square " << cx << "," << cy;
        }
    }
  }
}

}  // namespace
}  // namespace dova
