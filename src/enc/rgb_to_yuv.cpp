#include "enc/rgb_to_yuv.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dova {
namespace {

// Fixed-point (16.16) BT.601 studio-range coefficients.
constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;        // 0.257, 0.504, 0.098
constexpr int32_t kUr = -9714, kUg = -19070, kUb = 28784;      // -0.148, -0.291, 0.439
constexpr int32_t kVr = 28784, kVg = -24103, kVb = -4681;      // 0.439, -0.368, -0.071

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Luma lies in 16..235 for any RGB, so it needs no clamp.
uint8_t LumaOf(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint8_t>((kYr * r + kYg * g + kYb * b + (16 << 16) + 32768) >> 16);
}
// Luma of the row's pixels in groups of four, the same figures as LumaOf;
// returns how many were done. Green's factor is split in two 16-bit halves
// so that each pixel is two multiply-add pairs (r, g) and (b, g).
uint32_t LumaOfFour(const uint8_t* rgba, uint32_t width, uint8_t* y) {
  uint32_t col = 0;
#if defined(__SSE2__)
  constexpr int16_t kG1 = kYg / 2, kG2 = kYg - kYg / 2;
  const __m128i factors = _mm_setr_epi16(kYr, kG1, kYb, kG2, kYr, kG1, kYb, kG2);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi32((16 << 16) + 32768);
  for (; col + 4 <= width; col += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + col * 4));
    // r g b a of two pixels as 16-bit lanes, reordered to r g b g.
    __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(1, 2, 1, 0)), _MM_SHUFFLE(1, 2, 1, 0));
    hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, _MM_SHUFFLE(1, 2, 1, 0)), _MM_SHUFFLE(1, 2, 1, 0));
    __m128 plo = _mm_castsi128_ps(_mm_madd_epi16(lo, factors));
    __m128 phi = _mm_castsi128_ps(_mm_madd_epi16(hi, factors));
    __m128i rg = _mm_castps_si128(_mm_shuffle_ps(plo, phi, _MM_SHUFFLE(2, 0, 2, 0)));
    __m128i bg = _mm_castps_si128(_mm_shuffle_ps(plo, phi, _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i sum = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(rg, bg), bias), 16);
    sum = _mm_packs_epi32(sum, sum);
    uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    std::memcpy(y + col, &four, 4);
  }
#else
  (void)rgba, (void)width, (void)y;
#endif
  return col;
}

uint8_t ChromaU(int32_t r, int32_t g, int32_t b) {
  return ClampByte((kUr * r + kUg * g + kUb * b + (128 << 16) + 32768) >> 16);
}
uint8_t ChromaV(int32_t r, int32_t g, int32_t b) {
  return ClampByte((kVr * r + kVg * g + kVb * b + (128 << 16) + 32768) >> 16);
}

}  // namespace

void ConvertRgbaToPicture(const uint8_t* rgba, Picture& out) {
  const uint32_t w = out.width, h = out.height;
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* px = rgba + size_t{row} * w * 4;
    uint8_t* y = out.y.data() + size_t{row} * w;
    uint32_t col = LumaOfFour(px, w, y);
    for (; col < w; ++col) {
      const uint8_t* p = px + col * 4;
      y[col] = LumaOf(p[0], p[1], p[2]);
    }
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
    const uint8_t* bottom = cy * 2 + 1 < h ? top + size_t{w} * 4 : nullptr;
    uint8_t* u = out.u.data() + size_t{cy} * out.chroma_width;
    uint8_t* v = out.v.data() + size_t{cy} * out.chroma_width;
    if (bottom) {
      for (uint32_t cx = 0; cx < full_columns; ++cx) {
        const uint8_t* a = top + cx * 8;
        const uint8_t* b = bottom + cx * 8;
        int32_t r = (a[0] + a[4] + b[0] + b[4] + 2) >> 2;
        int32_t g = (a[1] + a[5] + b[1] + b[5] + 2) >> 2;
        int32_t bl = (a[2] + a[6] + b[2] + b[6] + 2) >> 2;
        u[cx] = ChromaU(r, g, bl);
        v[cx] = ChromaV(r, g, bl);
      }
    }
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
      int32_t half = n / 2;
      u[cx] = ChromaU((r + half) / n, (g + half) / n, (b + half) / n);
      v[cx] = ChromaV((r + half) / n, (g + half) / n, (b + half) / n);
    }
  }
}

}  // namespace dova
