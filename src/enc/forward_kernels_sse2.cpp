// SSE2 transform-block arithmetic: the DCT four rows (then four columns)
// side by side, the quantisation eight outputs at a time, and the top bit
// planes from the exponents of the magnitudes converted to float.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <utility>

#include "enc/fast_dct8.h"
#include "enc/forward_kernels.h"

namespace dova {
namespace {

struct Four {
  __m128 v;
};
Four operator+(Four a, Four b) { return {_mm_add_ps(a.v, b.v)}; }
Four operator-(Four a, Four b) { return {_mm_sub_ps(a.v, b.v)}; }
Four operator*(Four a, float k) { return {_mm_mul_ps(a.v, _mm_set1_ps(k))}; }
Four operator*(float k, Four a) { return {_mm_mul_ps(_mm_set1_ps(k), a.v)}; }

// An 8x8 block as m[row * 2 + half], half holding columns 4 * half ...
// 4 * half + 3; transposed in place.
void Transpose(Four m[16]) {
  _MM_TRANSPOSE4_PS(m[0].v, m[2].v, m[4].v, m[6].v);
  _MM_TRANSPOSE4_PS(m[9].v, m[11].v, m[13].v, m[15].v);
  _MM_TRANSPOSE4_PS(m[1].v, m[3].v, m[5].v, m[7].v);
  _MM_TRANSPOSE4_PS(m[8].v, m[10].v, m[12].v, m[14].v);
  for (int r = 0; r < 4; ++r) std::swap(m[r * 2 + 1], m[(r + 4) * 2]);
}

// The rows are transformed as the columns of the transposed block, four
// rows side by side, then the columns four side by side.
void ForwardDctSse2(const int16_t in[64], float out[64]) {
  const float* factor = DctNormalisation();
  Four m[16];
  for (int r = 0; r < 8; ++r) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r * 8));
    m[r * 2].v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    m[r * 2 + 1].v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
  }
  Transpose(m);
  FastDct8(m, 2);
  FastDct8(m + 1, 2);
  Transpose(m);
  FastDct8(m, 2);
  FastDct8(m + 1, 2);
  for (int i = 0; i < 16; ++i) _mm_storeu_ps(out + i * 4, _mm_mul_ps(m[i].v, _mm_loadu_ps(factor + i * 4)));
}

bool QuantiseAcSse2(const float dct[64], const float inverse_step[64], float ac_round, int16_t out[64]) {
  const __m128 round = _mm_set1_ps(ac_round), cap = _mm_set1_ps(32767.0f), sign = _mm_set1_ps(-0.0f);
  auto magnitude = [&](int i) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(dct + i), _mm_loadu_ps(inverse_step + i));
    __m128i m = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_andnot_ps(sign, v), round), cap));
    __m128i negative = _mm_castps_si128(_mm_cmplt_ps(v, _mm_setzero_ps()));
    return _mm_sub_epi32(_mm_xor_si128(m, negative), negative);
  };
  __m128i seen = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    __m128i eight = _mm_packs_epi32(magnitude(i), magnitude(i + 4));
    if (i == 0) eight = _mm_insert_epi16(eight, out[0], 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), eight);
    seen = _mm_or_si128(seen, i == 0 ? _mm_insert_epi16(eight, 0, 0) : eight);
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) != 0xFFFF;
}

// Within each group of four 16-bit lanes: lanes 0, 1 swapped with 2, 3, and
// each lane with its neighbour.
__m128i SwapPairs(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(1, 0, 3, 2)), _MM_SHUFFLE(1, 0, 3, 2));
}
__m128i SwapNeighbours(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}

// Eight positions at a time: the top bit of a magnitude is the exponent of
// its float; each row of eight holds the end of one quad and a whole one.
void CoefficientTopsSse2(const int16_t value[64], CoefficientTops& out) {
  const __m128i zero = _mm_setzero_si128(), minus_one = _mm_set1_epi16(-1);
  __m128i bits = _mm_setzero_si128();
  uint64_t units_mask = 0;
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
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out.top + v * 8), bytes);
    uint32_t units = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & 0xFF;
    units_mask |= uint64_t{units} << (v * 8);
    bits = _mm_add_epi16(bits, _mm_sub_epi16(t, minus_one));
    // Largest top and sum of tops of each half, left in lanes 0 and 4.
    __m128i high = _mm_max_epi16(t, SwapPairs(t));
    high = _mm_max_epi16(high, SwapNeighbours(high));
    __m128i counted = _mm_max_epi16(t, zero);
    __m128i sum = _mm_add_epi16(counted, SwapPairs(counted));
    sum = _mm_add_epi16(sum, SwapNeighbours(sum));
    if (v > 0) {
      out.quad_top[2 * v - 1] = static_cast<int8_t>(static_cast<int16_t>(_mm_extract_epi16(high, 0)));
      out.quad_sum[2 * v - 1] = static_cast<uint8_t>(_mm_extract_epi16(sum, 0));
    }
    out.quad_top[2 * v] = static_cast<int8_t>(static_cast<int16_t>(_mm_extract_epi16(high, 4)));
    out.quad_sum[2 * v] = static_cast<uint8_t>(_mm_extract_epi16(sum, 4));
  }
  bits = _mm_madd_epi16(bits, _mm_set1_epi16(1));
  bits = _mm_add_epi32(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)));
  bits = _mm_add_epi32(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
  out.value_bits = static_cast<uint32_t>(_mm_cvtsi128_si32(bits));
  out.units = units_mask;
}

}  // namespace

void FillSse2ForwardKernels(ForwardKernels& k) {
  k.forward_dct = ForwardDctSse2;
  k.quantise_ac = QuantiseAcSse2;
  k.coefficient_tops = CoefficientTopsSse2;
}

}  // namespace dova
