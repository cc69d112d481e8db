// SSE2 block distances: SAD by _mm_sad_epu8 two rows at a time, squared
// errors by multiply-adds of 16-bit differences into 32-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "enc/distance_kernels.h"
#include "enc/sad_sse2.h"

namespace dova {
namespace {

// Unaligned 16-byte load.
__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Each 16 bytes of a hold two rows of 8. They are paired with two rows of b starting stride apart,
// so four SADs cover the block.
uint32_t BlockSadSse2(const uint8_t a[64], const uint8_t* b, uint32_t stride) {
  __m128i sum = _mm_sad_epu8(Load(a), LoadRowPair(b, stride));
  sum = _mm_add_epi64(sum, _mm_sad_epu8(Load(a + 16), LoadRowPair(b + 2 * stride, stride)));
  sum = _mm_add_epi64(sum, _mm_sad_epu8(Load(a + 32), LoadRowPair(b + 4 * stride, stride)));
  sum = _mm_add_epi64(sum, _mm_sad_epu8(Load(a + 48), LoadRowPair(b + 6 * stride, stride)));
  return SadTotal(sum);
}

// Squared differences of 16 byte pairs, summed into four 32-bit lanes.
__m128i SquaredDiff16(__m128i x, __m128i y) {
  const __m128i zero = _mm_setzero_si128();
  // Absolute differences are widened to 16 bits. Multiply-add squares them and adds pairs, so each
  // 32-bit lane holds at most 2 * 255^2 = 130050 per call.
  __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
  __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
  return _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
}

uint32_t Lanes(__m128i sum) {
  // 0x4E swaps the 64-bit halves, then 0xB1 swaps neighbouring lanes. Every lane ends up holding
  // the total.
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

uint32_t BlockSseSse2(const uint8_t a[64], const uint8_t b[64]) {
  __m128i sum = SquaredDiff16(Load(a), Load(b));
  for (int i = 16; i < 64; i += 16) sum = _mm_add_epi32(sum, SquaredDiff16(Load(a + i), Load(b + i)));
  return Lanes(sum);
}

// Doubling each of half's 8 samples makes a 16-sample row. It is compared with two full rows, 2r
// and 2r + 1, at r * 32 and r * 32 + 16.
uint32_t ScaledSseSse2(const uint8_t full[256], const uint8_t half[64]) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) {
    uint64_t row;
    std::memcpy(&row, half + r * 8, 8);
    __m128i h = _mm_cvtsi64_si128(static_cast<long long>(row));
    h = _mm_unpacklo_epi8(h, h);  // each sample twice
    sum = _mm_add_epi32(sum, _mm_add_epi32(SquaredDiff16(Load(full + r * 32), h),
                                           SquaredDiff16(Load(full + r * 32 + 16), h)));
  }
  return Lanes(sum);
}

uint32_t RowSseSse2(const uint8_t* a, const uint8_t* b, uint32_t n) {
  __m128i sum = _mm_setzero_si128();
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) sum = _mm_add_epi32(sum, SquaredDiff16(Load(a + i), Load(b + i)));
  uint32_t sse = Lanes(sum);
  // The samples past the last whole 16 are added one by one, as in the plain routine.
  for (; i < n; ++i) {
    int d = a[i] - b[i];
    sse += static_cast<uint32_t>(d * d);
  }
  return sse;
}

uint32_t CountFarSse2(const uint8_t a[64], const uint8_t b[64], uint32_t threshold) {
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold)), zero = _mm_setzero_si128();
  uint32_t near = 0;
  for (int i = 0; i < 64; i += 16) {
    __m128i x = Load(a + i), y = Load(b + i);
    // Subtracting threshold with saturation leaves zero exactly when |a - b| <= threshold. The
    // zero lanes are counted as near, and the rest are far.
    __m128i beyond = _mm_subs_epu8(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)), limit);
    const uint32_t near_mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, zero)));
    near += static_cast<uint32_t>(__builtin_popcount(near_mask));
  }
  return 64 - near;
}

}  // namespace

void FillSse2DistanceKernels(DistanceKernels& k) {
  k.block_sad = BlockSadSse2;
  k.block_sse = BlockSseSse2;
  k.scaled_sse = ScaledSseSse2;
  k.row_sse = RowSseSse2;
  k.count_far = CountFarSse2;
}

}  // namespace dova
