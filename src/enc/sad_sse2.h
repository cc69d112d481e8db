// SSE2 pieces shared by the encoder's distance and motion kernels: two
// 8-sample rows in one register, and the total of the two sums that
// _mm_sad_epu8 leaves. Include only from files built with the baseline
// flags, so that every copy of these inline functions is plain SSE2.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dova {

// Two 8-sample rows of b (stride apart) in one register.
inline __m128i LoadRowPair(const uint8_t* b, size_t stride) {
  uint64_t lo, hi;
  std::memcpy(&lo, b, 8);
  std::memcpy(&hi, b + stride, 8);
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

inline uint32_t SadTotal(__m128i sum) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4));
}

}  // namespace dova
