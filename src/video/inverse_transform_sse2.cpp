// The inverse transform on SSE2: four 32-bit lanes, each block as two
// halves of four columns. SSE2 has no low 32-bit lane product, so it is made
// from two 32x32->64 products (the low half of an unsigned product is that
// of the signed one), which keeps the wrap-around of the plain routine.
#include <emmintrin.h>

#include <algorithm>

#include "video/transform_butterfly.h"
#include "video/transform_kernels.h"

namespace dova {
namespace {

inline __m128i MulLow(__m128i a, __m128i b) {
  __m128i even = _mm_mul_epu32(a, b);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

struct Sse2Ops {
  static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
  static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
  static __m128i MulShift(__m128i a, int32_t k) {
    // The constant sits in every lane, so the odd lanes need no shift of it.
    __m128i kk = _mm_set1_epi32(k);
    __m128i even = _mm_mul_epu32(a, kk);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), kk);
    __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                         _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    return _mm_srai_epi32(product, 11);
  }
};

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
  __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab0, cd0);
  b = _mm_unpackhi_epi64(ab0, cd0);
  c = _mm_unpacklo_epi64(ab1, cd1);
  d = _mm_unpackhi_epi64(ab1, cd1);
}

// Transposes the 8x8 block held as lo[r] (columns 0-3) and hi[r] (columns 4-7).
inline void Transpose8(__m128i lo[8], __m128i hi[8]) {
  Transpose4(lo[0], lo[1], lo[2], lo[3]);
  Transpose4(hi[0], hi[1], hi[2], hi[3]);
  Transpose4(lo[4], lo[5], lo[6], lo[7]);
  Transpose4(hi[4], hi[5], hi[6], hi[7]);
  for (int k = 0; k < 4; ++k) std::swap(hi[k], lo[4 + k]);
}

// The output samples as rows: lo[r] columns 0-3, hi[r] columns 4-7.
inline void Transform(const int16_t* coefficients, const int32_t* factors, __m128i lo[8], __m128i hi[8]) {
  for (int r = 0; r < 8; ++r) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * r));
    __m128i c_lo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
    __m128i c_hi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
    __m128i f_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + 8 * r));
    __m128i f_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + 8 * r + 4));
    lo[r] = _mm_srai_epi32(MulLow(c_lo, f_lo), 11);
    hi[r] = _mm_srai_epi32(MulLow(c_hi, f_hi), 11);
  }
  TransformButterfly<Sse2Ops>(lo);
  TransformButterfly<Sse2Ops>(hi);
  Transpose8(lo, hi);
  // Now lo[k] is column k of rows 0-3 and hi[k] of rows 4-7.
  TransformButterfly<Sse2Ops>(lo);
  TransformButterfly<Sse2Ops>(hi);
  const __m128i round = _mm_set1_epi32(127);
  for (int k = 0; k < 8; ++k) {
    lo[k] = _mm_srai_epi32(_mm_add_epi32(lo[k], round), 8);
    hi[k] = _mm_srai_epi32(_mm_add_epi32(hi[k], round), 8);
  }
  Transpose8(lo, hi);
}

// The low bytes of rows r and r + 1, row r in the low eight bytes.
inline __m128i RowBytes(const __m128i lo[8], const __m128i hi[8], int r) {
  const __m128i mask = _mm_set1_epi32(0xFF);
  __m128i a = _mm_packs_epi32(_mm_and_si128(lo[r], mask), _mm_and_si128(hi[r], mask));
  __m128i b = _mm_packs_epi32(_mm_and_si128(lo[r + 1], mask), _mm_and_si128(hi[r + 1], mask));
  return _mm_packus_epi16(a, b);
}

inline void StoreTwoRows(uint8_t* target, uint32_t stride, __m128i bytes) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target), bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target + stride), _mm_srli_si128(bytes, 8));
}

void TransformSse2(const int16_t* coefficients, const int32_t* factors, int32_t* out) {
  __m128i lo[8], hi[8];
  Transform(coefficients, factors, lo, hi);
  for (int r = 0; r < 8; ++r) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * r), lo[r]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * r + 4), hi[r]);
  }
}

void PutSse2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors) {
  __m128i lo[8], hi[8];
  Transform(coefficients, factors, lo, hi);
  for (int r = 0; r < 8; r += 2, target += 2 * stride) StoreTwoRows(target, stride, RowBytes(lo, hi, r));
}

void AddSse2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
             const uint8_t* prediction) {
  __m128i lo[8], hi[8];
  Transform(coefficients, factors, lo, hi);
  for (int r = 0; r < 8; r += 2, target += 2 * stride) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prediction + 8 * r));
    StoreTwoRows(target, stride, _mm_add_epi8(p, RowBytes(lo, hi, r)));
  }
}

void PutScaledSse2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
                   uint32_t rows) {
  __m128i lo[8], hi[8];
  Transform(coefficients, factors, lo, hi);
  rows = std::min(rows, 16u);
  for (uint32_t y = 0; y < rows; y += 4) {
    __m128i bytes = RowBytes(lo, hi, static_cast<int>(y / 2));
    const __m128i doubled[2] = {_mm_unpacklo_epi8(bytes, bytes), _mm_unpackhi_epi8(bytes, bytes)};
    for (uint32_t k = 0; k < 4 && y + k < rows; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + (y + k) * stride), doubled[k / 2]);
  }
}

}  // namespace

void FillSse2TransformKernels(TransformKernels& k) {
  k.transform = TransformSse2;
  k.put = PutSse2;
  k.add = AddSse2;
  k.put_scaled = PutScaledSse2;
}

}  // namespace dova
