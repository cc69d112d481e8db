// Block distances of the encoder's inner loops: the sum of absolute
// differences of an 8x8 block (stride 8) against a block of a plane (motion
// search), the squared error between two 8x8 blocks (stride 8), between a
// 16x16 block and an 8x8 block shown as 2x2 squares, and between two rows;
// and the count of samples of two 8x8 blocks that differ by more than a
// threshold. Each has an SSE2 version on x86-64 that must equal the plain one.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dova {

// SAD of the first rows of an 8-wide block (a: stride 8).
inline uint32_t RowsSadPlain(const uint8_t* a, const uint8_t* b, uint32_t stride, int rows) {
  uint32_t sad = 0;
  for (int r = 0; r < rows; ++r, b += stride)
    for (int c = 0; c < 8; ++c) sad += static_cast<uint32_t>(std::abs(a[r * 8 + c] - b[c]));
  return sad;
}

inline uint32_t BlockSadPlain(const uint8_t a[64], const uint8_t* b, uint32_t stride) {
  return RowsSadPlain(a, b, stride, 8);
}

// The same, kRows (even, 2 to 8) rows, two rows per vector step.
template <int kRows>
inline uint32_t RowsSad(const uint8_t* a, const uint8_t* b, uint32_t stride) {
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < kRows; r += 2, b += 2 * stride) {
    uint64_t lo, hi;
    std::memcpy(&lo, b, 8);
    std::memcpy(&hi, b + stride, 8);
    __m128i pair = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
    __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + r * 8));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(mine, pair));
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4));
#else
  return RowsSadPlain(a, b, stride, kRows);
#endif
}

inline uint32_t BlockSad(const uint8_t a[64], const uint8_t* b, uint32_t stride) { return RowsSad<8>(a, b, stride); }

inline uint32_t BlockSsePlain(const uint8_t a[64], const uint8_t b[64]) {
  uint32_t sse = 0;
  for (int i = 0; i < 64; ++i) {
    int d = a[i] - b[i];
    sse += static_cast<uint32_t>(d * d);
  }
  return sse;
}

#if defined(__SSE2__)
namespace block_sad_detail {
// Squared differences of 16 byte pairs, summed into four 32-bit lanes.
inline __m128i SquaredDiff16(__m128i x, __m128i y) {
  const __m128i zero = _mm_setzero_si128();
  __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
  __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
  return _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
}
inline uint32_t Lanes(__m128i sum) {
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}
}  // namespace block_sad_detail
#endif

inline uint32_t BlockSse(const uint8_t a[64], const uint8_t b[64]) {
#if defined(__SSE2__)
  using namespace block_sad_detail;
  __m128i sum = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16)
    sum = _mm_add_epi32(sum, SquaredDiff16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  return Lanes(sum);
#else
  return BlockSsePlain(a, b);
#endif
}

inline uint32_t ScaledSsePlain(const uint8_t full[256], const uint8_t half[64]) {
  uint32_t sse = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int d = full[y * 16 + x] - half[(y >> 1) * 8 + (x >> 1)];
      sse += static_cast<uint32_t>(d * d);
    }
  return sse;
}

inline uint32_t ScaledSse(const uint8_t full[256], const uint8_t half[64]) {
#if defined(__SSE2__)
  using namespace block_sad_detail;
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) {
    uint64_t row;
    std::memcpy(&row, half + r * 8, 8);
    __m128i h = _mm_cvtsi64_si128(static_cast<long long>(row));
    h = _mm_unpacklo_epi8(h, h);  // each sample twice
    __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(full + r * 32));
    __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(full + r * 32 + 16));
    sum = _mm_add_epi32(sum, _mm_add_epi32(SquaredDiff16(top, h), SquaredDiff16(bottom, h)));
  }
  return Lanes(sum);
#else
  return ScaledSsePlain(full, half);
#endif
}

inline uint32_t RowSsePlain(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t sse = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int d = a[i] - b[i];
    sse += static_cast<uint32_t>(d * d);
  }
  return sse;
}

// n up to 65535 (the sum stays within 32 bits).
inline uint32_t RowSse(const uint8_t* a, const uint8_t* b, uint32_t n) {
#if defined(__SSE2__)
  using namespace block_sad_detail;
  __m128i sum = _mm_setzero_si128();
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16)
    sum = _mm_add_epi32(sum, SquaredDiff16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  return Lanes(sum) + RowSsePlain(a + i, b + i, n - i);
#else
  return RowSsePlain(a, b, n);
#endif
}

inline uint32_t CountFarPlain(const uint8_t a[64], const uint8_t b[64], uint32_t threshold) {
  uint32_t n = 0;
  for (int i = 0; i < 64; ++i) n += static_cast<uint32_t>(std::abs(a[i] - b[i])) > threshold;
  return n;
}

// Samples with |a - b| > threshold (threshold below 256).
inline uint32_t CountFar(const uint8_t a[64], const uint8_t b[64], uint32_t threshold) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold)), zero = _mm_setzero_si128();
  uint32_t near = 0;
  for (int i = 0; i < 64; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i beyond = _mm_subs_epu8(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)), limit);
    uint32_t near_mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, zero)));
    near += static_cast<uint32_t>(__builtin_popcount(near_mask));
  }
  return 64 - near;
#else
  return CountFarPlain(a, b, threshold);
#endif
}

}  // namespace dova
