// Luma rows: each tier equals the plain routine at every width to 40 and a
// long one, on random colours and the extremes, writing exactly width
// samples; the plain routine gives the studio range's ends.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/cpu.h"
#include "enc/rgb_kernels.h"

namespace dova {
namespace {

TEST(RgbKernels, Sse2EqualsPlain) {
  if (!(DetectedCpuFlags() & kCpuSse2)) GTEST_SKIP() << "the processor has no SSE2";
  RgbKernels plain, sse2;
  FillPlainRgbKernels(plain);
  FillPlainRgbKernels(sse2);
  FillSse2RgbKernels(sse2);
  std::mt19937 rng(9);
  std::vector<uint32_t> widths;
  for (uint32_t w = 0; w <= 40; ++w) widths.push_back(w);
  widths.push_back(1921);
  for (uint32_t w : widths) {
    for (int kind = 0; kind < 3; ++kind) {  // random, black and white, primaries
      std::vector<uint8_t> rgba(size_t{w} * 4);  // exactly sized: a read past it shows under ASan
      for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = kind == 0 ? static_cast<uint8_t>(rng()) : kind == 1 ? (rng() & 1 ? 255 : 0)
                                                                     : (i % 4 == rng() % 3 ? 255 : 0);
      std::vector<uint8_t> a(w + 32, 0xC3), b(w + 32, 0xC3);
      plain.luma_row(rgba.data(), w, a.data() + 16);
      sse2.luma_row(rgba.data(), w, b.data() + 16);
      ASSERT_EQ(a, b) << "luma_row width " << w << " kind " << kind;
      for (uint32_t i = 0; i < 16; ++i)
        ASSERT_TRUE(b[i] == 0xC3 && b[w + 16 + i] == 0xC3) << "luma_row wrote outside, width " << w;
    }
  }
}

TEST(RgbKernels, PlainStudioRange) {
  RgbKernels k;
  FillPlainRgbKernels(k);
  const uint8_t rgba[] = {0, 0, 0, 9, 255, 255, 255, 9, 255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9};
  uint8_t y[5];
  k.luma_row(rgba, 5, y);
  EXPECT_EQ(y[0], 16);
  EXPECT_EQ(y[1], 235);
  EXPECT_EQ(y[2], 81);   // 16 + 0.257 * 255, in 16.16 fixed point
  EXPECT_EQ(y[3], 145);  // 16 + 0.504 * 255
  EXPECT_EQ(y[4], 41);   // 16 + 0.098 * 255
}

}  // namespace
}  // namespace dova
