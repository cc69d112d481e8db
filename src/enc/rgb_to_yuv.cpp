#include "enc/rgb_to_yuv.h"

namespace dova {
namespace {

// Fixed-point (16.16) BT.601 studio-range coefficients.
constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;        // 0.257, 0.504, 0.098
constexpr int32_t kUr = -9714, kUg = -19070, kUb = 28784;      // -0.148, -0.291, 0.439
constexpr int32_t kVr = 28784, kVg = -24103, kVb = -4681;      // 0.439, -0.368, -0.071

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void ConvertRgbaToPicture(const uint8_t* rgba, Picture& out) {
  const uint32_t w = out.width, h = out.height;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* px = rgba + size_t{row} * w * 4;
    for (uint32_t col = 0; col < w; ++col, px += 4) {
      int32_t y = (kYr * px[0] + kYg * px[1] + kYb * px[2] + (16 << 16) + 32768) >> 16;
      out.y[size_t{row} * w + col] = ClampByte(y);
      if (out.has_alpha) out.a[size_t{row} * w + col] = px[3];
    }
  }
  // Chroma from the average colour of each 2x2 square (edge squares use the
  // pixels that exist).
  for (uint32_t cy = 0; cy < out.chroma_height; ++cy) {
    for (uint32_t cx = 0; cx < out.chroma_width; ++cx) {
      int32_t r = 0, g = 0, b = 0, n = 0;
      for (uint32_t dy = 0; dy < 2; ++dy) {
        for (uint32_t dx = 0; dx < 2; ++dx) {
          uint32_t x = cx * 2 + dx, y = cy * 2 + dy;
          if (x >= w || y >= h) continue;
          const uint8_t* px = rgba + (size_t{y} * w + x) * 4;
          r += px[0];
          g += px[1];
          b += px[2];
          ++n;
        }
      }
      int32_t half = n / 2;
      r = (r + half) / n;
      g = (g + half) / n;
      b = (b + half) / n;
      size_t at = size_t{cy} * out.chroma_width + cx;
      out.u[at] = ClampByte((kUr * r + kUg * g + kUb * b + (128 << 16) + 32768) >> 16);
      out.v[at] = ClampByte((kVr * r + kVg * g + kVb * b + (128 << 16) + 32768) >> 16);
    }
  }
}

}  // namespace dova
