/*
 * Converts packed RGBA pixels into an already sized picture. Luma goes through the row routine of
 * the detected processor tier, and alpha is copied byte for byte when the picture has it. Each
 * chroma sample comes from the rounded average colour of a 2x2 square; at an odd right or bottom
 * edge, it averages the one or two pixels that exist.
 */
#include "enc/rgb_to_yuv.h"

#include <cstddef>

#include "base/cpu.h"
#include "enc/rgb_kernels.h"

namespace dova {
namespace {

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

uint8_t ChromaU(int32_t r, int32_t g, int32_t b) {
  // Grey maps to 128: the three U factors sum to -9714 - 19070 + 28784 = 0, so r = g = b cancels
  // and (128 << 16) + 32768 >> 16 leaves 128. The V factors also sum to 0.
  return ClampByte((kUr * r + kUg * g + kUb * b + (128 << 16) + 32768) >> 16);
}
uint8_t ChromaV(int32_t r, int32_t g, int32_t b) {
  return ClampByte((kVr * r + kVg * g + kVb * b + (128 << 16) + 32768) >> 16);
}

}  // namespace

void ConvertRgbaToPicture(const uint8_t* rgba, Picture& out) {
  const RgbKernels& k = RgbKernelsFor(CpuFlags());
  const uint32_t w = out.width, h = out.height;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* px = rgba + size_t{row} * w * 4;
    k.luma_row(px, w, out.y.data() + size_t{row} * w);
    if (out.has_alpha) {
      uint8_t* a = out.a.data() + size_t{row} * w;
      for (uint32_t col = 0; col < w; ++col) a[col] = px[col * 4 + 3];
    }
  }
  // Chroma from the average colour of each 2x2 square (edge squares use the
  // pixels that exist).
  const uint32_t full_columns = w / 2;
  for (uint32_t cy = 0; cy < out.chroma_height; ++cy) {
    const uint8_t* top = rgba + size_t{cy * 2} * w * 4;
    // Null only for the last chroma row of an odd height, where the square has no second pixel
    // row.
    const uint8_t* bottom = cy * 2 + 1 < h ? top + size_t{w} * 4 : nullptr;
    uint8_t* u = out.u.data() + size_t{cy} * out.chroma_width;
    uint8_t* v = out.v.data() + size_t{cy} * out.chroma_width;
    if (bottom) {
      for (uint32_t cx = 0; cx < full_columns; ++cx) {
        const uint8_t* a = top + cx * 8;
        const uint8_t* b = bottom + cx * 8;
        // Adding 2 before the shift rounds to nearest: 10 + 11 + 11 + 11 = 43, plus 2 gives 45,
        // and 45 >> 2 = 11.
        int32_t r = (a[0] + a[4] + b[0] + b[4] + 2) >> 2;
        int32_t g = (a[1] + a[5] + b[1] + b[5] + 2) >> 2;
        int32_t bl = (a[2] + a[6] + b[2] + b[6] + 2) >> 2;
        u[cx] = ChromaU(r, g, bl);
        v[cx] = ChromaV(r, g, bl);
      }
    }
    // With two pixel rows, the loop above has already done every whole square, so only an odd
    // width's last column is left here. For w = 5 that is cx = 2, holding only x = 4. Without a
    // bottom row, every column goes through this loop.
    for (uint32_t cx = bottom ? full_columns : 0; cx < out.chroma_width; ++cx) {
      int32_t r = 0, g = 0, b = 0, n = 0;
      for (const uint8_t* line : {top, bottom}) {
        if (!line) continue;
        for (uint32_t x = cx * 2; x < cx * 2 + 2 && x < w; ++x) {
          r += line[x * 4];
          g += line[x * 4 + 1];
          b += line[x * 4 + 2];
          ++n;
        }
      }
      // n is 1, 2 or 4, and adding half rounds to nearest: sums of 21 over n = 2 give (21 + 1) / 2
      // = 11.
      int32_t half = n / 2;
      u[cx] = ChromaU((r + half) / n, (g + half) / n, (b + half) / n);
      v[cx] = ChromaV((r + half) / n, (g + half) / n, (b + half) / n);
    }
  }
}

}  // namespace dova
