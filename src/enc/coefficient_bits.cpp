#include "enc/coefficient_bits.h"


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
  plane_ = TopPlane();
  CountGroups();
}

void CoefficientBitCount::CountGroups() {
  if (plane_ < 0) return;
  for (int g = 0; g < 3; ++g) group_bits_[g] = QuadThenGroup16(5 * g, plane_);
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
  // A new first plane changes every entry's count; otherwise only the
  // entry holding k (the three singles are counted in Bits()).
  const int plane = TopPlane();
  if (plane != plane_) {
    plane_ = plane;
    CountGroups();
  } else if (k >= 4 && plane_ >= 0) {
    const int g = (k - 4) / 20;
    group_bits_[g] = QuadThenGroup16(5 * g, plane_);
  }
}

namespace {

// A quad examined in plane p spends a flag per position, and each position
// not yet significant becomes a single visited from plane p - 1 until it is
// coded in its own top plane (or plane 0 passes): p - top flags more.
// Visited from plane s, it first spends a flag per plane until p = its top.
// top and sum: the quad's largest top and the sum of its tops counted from 0.
uint32_t QuadBits(int top, int sum, int s) {
  if (top < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - top + 1 + 4 + 4 * top - sum);
}

int MaxOf(const int8_t* tops, int count) {
  int m = -1;
  for (int i = 0; i < count; ++i) m = tops[i] > m ? tops[i] : m;
  return m;
}

// A quad and the group of 16 after it (five quads), examined together until
// one of the twenty becomes significant; then the quad is coded and the
// group split off, visited from that plane: in the plane it becomes
// significant in, the group splits into four quads visited from there.
uint32_t QuadThenGroup16Bits(const int8_t tops[5], const uint8_t sums[5], int s) {
  int p = MaxOf(tops, 5);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  uint32_t bits = static_cast<uint32_t>(s - p + 1 + 4 + 4 * p - sums[0]);
  int g = MaxOf(tops + 1, 4);
  if (g < 0) return bits + static_cast<uint32_t>(p + 1);
  bits += static_cast<uint32_t>(p - g + 1);
  for (int i = 1; i < 5; ++i) bits += QuadBits(tops[i], sums[i], g);
  return bits;
}

}  // namespace

int CoefficientBitCount::Max(int first, int count) const { return MaxOf(quad_top_ + first, count); }

uint32_t CoefficientBitCount::QuadThenGroup16(int first, int s) const {
  return QuadThenGroup16Bits(quad_top_ + first, quad_sum_ + first, s);
}

int CoefficientBitCount::TopPlane() const {
  int s = Max(0, 15);
  for (int k = 1; k < 4; ++k) s = top_[k] > s ? top_[k] : s;
  return s;
}

uint32_t CoefficientBitCount::BitsIfShrunk(int k, uint32_t bits) const {
  const int top = top_[k], shrunk = top - 1;
  const int s = plane_;
  // The new top of k's quad, and its sum of tops.
  int q = -1, quad_top = 0, quad_sum = 0;
  if (k >= 4) {
    q = (k - 4) / 4;
    quad_top = -1;
    for (int j = 4 + 4 * q; j < 8 + 4 * q; ++j) {
      int t = j == k ? shrunk : top_[j];
      quad_top = t > quad_top ? t : quad_top;
      quad_sum += t < 0 ? 0 : t;
    }
  }
  if (top == s) {
    // k may have held the first plane alone: the plane count then changes
    // everywhere, and the block is counted in full.
    int ns = k >= 4 ? quad_top : shrunk;
    for (int i = 0; i < 15; ++i)
      if (i != q) ns = quad_top_[i] > ns ? quad_top_[i] : ns;
    for (int j = 1; j < 4; ++j)
      if (j != k) ns = top_[j] > ns ? top_[j] : ns;
    if (ns != s) {
      CoefficientBitCount changed = *this;
      changed.Change(k, static_cast<int16_t>(top == 0 ? 0 : 1 << shrunk));
      return changed.Bits();
    }
  }
  bits -= 1;  // one magnitude bit (or the sign of a unit) fewer
  if (k < 4) return bits + static_cast<uint32_t>((top < 0 ? 0 : top) - (shrunk < 0 ? 0 : shrunk));
  const int g = q / 5, first = 5 * g;
  int8_t tops[5];
  uint8_t sums[5];
  for (int i = 0; i < 5; ++i) {
    tops[i] = quad_top_[first + i];
    sums[i] = quad_sum_[first + i];
  }
  tops[q - first] = static_cast<int8_t>(quad_top);
  sums[q - first] = static_cast<uint8_t>(quad_sum);
  return bits - group_bits_[g] + QuadThenGroup16Bits(tops, sums, s);
}

uint32_t CoefficientBitCount::Bits() const {
  const int s = plane_;
  uint32_t bits = 4 + value_bits_;
  if (s < 0) return bits;
  // The first plane coded is the top of the largest magnitude (at most 14).
  for (int k = 1; k < 4; ++k) bits += static_cast<uint32_t>(s + 1 - (top_[k] < 0 ? 0 : top_[k]));
  return bits + group_bits_[0] + group_bits_[1] + group_bits_[2];
}

}  // namespace dova
