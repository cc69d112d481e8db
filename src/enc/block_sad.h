// Sum of absolute differences of an 8x8 block (stride 8) against a block of
// a plane: the motion search's inner loop, with an SSE2 version on x86-64
// that must equal the plain one.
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

}  // namespace dova
