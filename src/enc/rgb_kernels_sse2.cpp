// SSE2 luma rows, four pixels at a time. Green's factor is split in two
// 16-bit halves so that each pixel is two multiply-add pairs (r, g) and
// (b, g), which sum to the plain routine's exact figures.
#include <emmintrin.h>

#include <cstring>

#include "enc/rgb_kernels.h"

namespace dova {
namespace {

void LumaRowSse2(const uint8_t* rgba, uint32_t width, uint8_t* y) {
  constexpr int16_t kG1 = kYg / 2, kG2 = kYg - kYg / 2;
  const __m128i factors = _mm_setr_epi16(kYr, kG1, kYb, kG2, kYr, kG1, kYb, kG2);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi32((16 << 16) + 32768);
  uint32_t col = 0;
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
  LumaRowPlain(rgba + col * 4, width - col, y + col);
}

}  // namespace

void FillSse2RgbKernels(RgbKernels& k) { k.luma_row = LumaRowSse2; }

}  // namespace dova
