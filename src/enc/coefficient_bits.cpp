#include "enc/coefficient_bits.h"

#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dova {
namespace {

// Highest set bit of |v|, -1 for zero, without a branch (2|v| + 1 is never
// zero and has one bit more than |v|).
inline int Top(int16_t v) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
  return 30 - __builtin_clz(2 * m + 1);
}

#if defined(__SSE2__)
// Within each group of four 16-bit lanes: lanes 0, 1 swapped with 2, 3, and
// each lane with its neighbour.
inline __m128i SwapPairs(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(1, 0, 3, 2)), _MM_SHUFFLE(1, 0, 3, 2));
}
inline __m128i SwapNeighbours(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

}  // namespace

// Every non-zero coefficient spends its magnitude below the top bit and a
// sign when it becomes significant: top + 1 bits.
CoefficientBitCount::CoefficientBitCount(const int16_t value[64]) {
#if defined(__SSE2__)
  // Eight positions at a time: the top bit of a magnitude is the exponent of
  // its float; each row of eight holds the end of one quad and a whole one.
  const __m128i zero = _mm_setzero_si128(), minus_one = _mm_set1_epi16(-1);
  __m128i bits = _mm_setzero_si128();
  for (int v = 0; v < 8; ++v) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + v * 8));
    if (v == 0) x = _mm_insert_epi16(x, 0, 0);
    __m128i m = _mm_max_epi16(x, _mm_sub_epi16(zero, x));  // |x|, read as unsigned below
    auto tops = [&](__m128i m32) {
      __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(m32)), 23);
      return _mm_sub_epi32(exponent, _mm_set1_epi32(127));
    };
    __m128i t = _mm_max_epi16(_mm_packs_epi32(tops(_mm_unpacklo_epi16(m, zero)), tops(_mm_unpackhi_epi16(m, zero))),
                              minus_one);
    __m128i bytes = _mm_packs_epi16(t, t);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(top_ + v * 8), bytes);
    uint32_t units = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & 0xFF;
    units_ |= uint64_t{units} << (v * 8);
    bits = _mm_add_epi16(bits, _mm_sub_epi16(t, minus_one));
    // Largest top and sum of tops of each half, left in lanes 0 and 4.
    __m128i high = _mm_max_epi16(t, SwapPairs(t));
    high = _mm_max_epi16(high, SwapNeighbours(high));
    __m128i counted = _mm_max_epi16(t, zero);
    __m128i sum = _mm_add_epi16(counted, SwapPairs(counted));
    sum = _mm_add_epi16(sum, SwapNeighbours(sum));
    if (v > 0) {
      quad_top_[2 * v - 1] = static_cast<int8_t>(static_cast<int16_t>(_mm_extract_epi16(high, 0)));
      quad_sum_[2 * v - 1] = static_cast<uint8_t>(_mm_extract_epi16(sum, 0));
    }
    quad_top_[2 * v] = static_cast<int8_t>(static_cast<int16_t>(_mm_extract_epi16(high, 4)));
    quad_sum_[2 * v] = static_cast<uint8_t>(_mm_extract_epi16(sum, 4));
  }
  bits = _mm_madd_epi16(bits, _mm_set1_epi16(1));
  bits = _mm_add_epi32(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)));
  bits = _mm_add_epi32(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
  value_bits_ = static_cast<uint32_t>(_mm_cvtsi128_si32(bits));
#else
  top_[0] = -1;
  int value_bits = 0;
  for (int k = 1; k < 4; ++k) {
    top_[k] = static_cast<int8_t>(Top(value[k]));
    value_bits += top_[k] + 1;
    units_ |= uint64_t{top_[k] == 0} << k;
  }
  for (int i = 0; i < 15; ++i) {
    int m = -1, sum = 0;
    for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
      int top = Top(value[k]);
      top_[k] = static_cast<int8_t>(top);
      value_bits += top + 1;
      units_ |= uint64_t{top == 0} << k;
      m = top > m ? top : m;
      sum += top < 0 ? 0 : top;
    }
    quad_top_[i] = static_cast<int8_t>(m);
    quad_sum_[i] = static_cast<uint8_t>(sum);
  }
  value_bits_ = static_cast<uint32_t>(value_bits);
#endif
}

void CoefficientBitCount::UpdateQuad(int i) {
  int m = -1, sum = 0;
  for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
    m = top_[k] > m ? top_[k] : m;
    sum += top_[k] < 0 ? 0 : top_[k];
  }
  quad_top_[i] = static_cast<int8_t>(m);
  quad_sum_[i] = static_cast<uint8_t>(sum);
}

void CoefficientBitCount::Change(int k, int16_t value) {
  value_bits_ -= static_cast<uint32_t>(top_[k] + 1);
  top_[k] = static_cast<int8_t>(Top(value));
  value_bits_ += static_cast<uint32_t>(top_[k] + 1);
  units_ = (units_ & ~(uint64_t{1} << k)) | uint64_t{top_[k] == 0} << k;
  if (k >= 4) UpdateQuad((k - 4) / 4);
}

// A quad examined in plane p spends a flag per position, and each position
// not yet significant becomes a single visited from plane p - 1 until it is
// coded in its own top plane (or plane 0 passes): p - top flags more.
// Visited from plane s, it first spends a flag per plane until p = its top.
uint32_t CoefficientBitCount::Quad(int i, int s) const {
  if (quad_top_[i] < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - quad_top_[i] + 1 + 4 + 4 * quad_top_[i] - quad_sum_[i]);
}

int CoefficientBitCount::Max(int first, int count) const {
  int m = -1;
  for (int i = first; i < first + count; ++i) m = quad_top_[i] > m ? quad_top_[i] : m;
  return m;
}

// A group of 16 visited from plane s splits, in the plane it becomes
// significant in, into four quads visited from there.
uint32_t CoefficientBitCount::Group16(int first, int s) const {
  int p = Max(first, 4);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  uint32_t bits = static_cast<uint32_t>(s - p + 1);
  for (int i = first; i < first + 4; ++i) bits += Quad(i, p);
  return bits;
}

// A quad and the group of 16 after it, examined together until one of the
// twenty becomes significant; then the quad is coded and the group split
// off, visited from that plane.
uint32_t CoefficientBitCount::QuadThenGroup16(int first, int s) const {
  int p = Max(first, 5);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - p + 1 + 4 + 4 * p - quad_sum_[first]) + Group16(first + 1, p);
}

uint32_t CoefficientBitCount::Bits() const {
  int s = Max(0, 15);
  for (int k = 1; k < 4; ++k) s = top_[k] > s ? top_[k] : s;
  uint32_t bits = 4 + value_bits_;
  if (s < 0) return bits;
  // The first plane coded is the top of the largest magnitude (at most 14).
  for (int k = 1; k < 4; ++k) bits += static_cast<uint32_t>(s + 1 - (top_[k] < 0 ? 0 : top_[k]));
  for (int first : {0, 5, 10}) bits += QuadThenGroup16(first, s);
  return bits;
}

}  // namespace dova
