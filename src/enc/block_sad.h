// Block distances of the encoder's inner loops: the sum of absolute
// differences of an 8x8 block (stride 8) against a block of a plane (motion
// search), and the squared error between two 8x8 blocks (stride 8). Each has
// an SSE2 version on x86-64 that must equal the plain one.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dova {

inline uint32_t BlockSadPlain(const uint8_t a[64], const uint8_t* b, uint32_t stride) {
  uint32_t sad = 0;
  for (int r = 0; r < 8; ++r, b += stride)
    for (int c = 0; c < 8; ++c) sad += static_cast<uint32_t>(std::abs(a[r * 8 + c] - b[c]));
  return sad;
}

inline uint32_t BlockSad(const uint8_t a[64], const uint8_t* b, uint32_t stride) {
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 8; r += 2, b += 2 * stride) {
    uint64_t lo, hi;
    std::memcpy(&lo, b, 8);
    std::memcpy(&hi, b + stride, 8);
    __m128i rows = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
    __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + r * 8));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(mine, rows));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4));
#else
  return BlockSadPlain(a, b, stride);
#endif
}

inline uint32_t BlockSsePlain(const uint8_t a[64], const uint8_t b[64]) {
  uint32_t sse = 0;
  for (int i = 0; i < 64; ++i) {
    int d = a[i] - b[i];
    sse += static_cast<uint32_t>(d * d);
  }
  return sse;
}

inline uint32_t BlockSse(const uint8_t a[64], const uint8_t b[64]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int i = 0; i < 64; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // |x - y| per byte, widened to 16 bits and squared in pairs.
    __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
#else
  return BlockSsePlain(a, b);
#endif
}

}  // namespace dova
