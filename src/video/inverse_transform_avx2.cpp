// The inverse transform on AVX2: a 256-bit register holds one row (or, after
// the transpose, one column) of eight 32-bit samples, so each pass is one
// butterfly over eight registers. _mm256_mullo_epi32 gives the low 32 bits
// of each product, the same wrap-around as the plain routine.
#include <immintrin.h>

#include <algorithm>

#include "video/transform_butterfly.h"
#include "video/transform_kernels.h"

namespace dova {
namespace {

struct Avx2Ops {
  static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
  static __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
  // The low 32 bits of each product, then an arithmetic shift by 11, as in ScalarOps::MulShift.
  static __m256i MulShift(__m256i a, int32_t k) {
    return _mm256_srai_epi32(_mm256_mullo_epi32(a, _mm256_set1_epi32(k)), 11);
  }
};

// A 32-bit then a 64-bit interleave inside each 128-bit lane build 4x4 transposes; permute2x128
// then joins the low lanes (0x20) of registers k and k + 4 into v[k] and their high lanes (0x31)
// into v[k + 4].
inline void Transpose8(__m256i v[8]) {
  __m256i t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
    t[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
    u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
    u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
    u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
    v[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
  }
}

// The output samples, one row per register.
inline void Transform(const int16_t* coefficients, const int32_t* factors, __m256i v[8]) {
  for (int r = 0; r < 8; ++r) {
    // The row's eight int16 coefficients are sign-extended to 32 bits before the dequantising
    // multiply.
    __m256i c = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * r)));
    __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors + 8 * r));
    v[r] = _mm256_srai_epi32(_mm256_mullo_epi32(c, f), 11);
  }
  // With one row per register each lane is a column, so this is the column pass; after the
  // transpose the second butterfly is the row pass, and the final transpose restores one row per
  // register.
  TransformButterfly<Avx2Ops>(v);
  Transpose8(v);
  TransformButterfly<Avx2Ops>(v);
  const __m256i round = _mm256_set1_epi32(127);
  for (int k = 0; k < 8; ++k) v[k] = _mm256_srai_epi32(_mm256_add_epi32(v[k], round), 8);
  Transpose8(v);
}

// The low bytes of rows r to r + 3, eight bytes each in order.
inline __m256i RowBytes(const __m256i v[8], int r) {
  const __m256i mask = _mm256_set1_epi32(0xFF);
  // Masking to the low byte keeps samples in 0 to 255, so neither the signed 32-to-16 pack nor the
  // unsigned 16-to-8 pack saturates. Packs work per 128-bit lane, so the dwords come out as
  // samples 0-3 of rows r to r + 3, then samples 4-7 of the same rows; the permute 0,4,1,5,2,6,3,7
  // rejoins whole rows.
  __m256i a = _mm256_packs_epi32(_mm256_and_si256(v[r], mask), _mm256_and_si256(v[r + 1], mask));
  __m256i b = _mm256_packs_epi32(_mm256_and_si256(v[r + 2], mask), _mm256_and_si256(v[r + 3], mask));
  // Each 128-bit half holds four-sample runs of the four rows; put them in order.
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

inline void StoreFourRows(uint8_t* target, uint32_t stride, __m256i bytes) {
  // Rows r and r + 1 sit in the low 128 bits, r + 2 and r + 3 in the high; the 8-byte shift brings
  // each second row down for its store.
  __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target), low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target + stride), _mm_srli_si128(low, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 2 * stride), high);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 3 * stride), _mm_srli_si128(high, 8));
}

void TransformAvx2(const int16_t* coefficients, const int32_t* factors, int32_t* out) {
  __m256i v[8];
  Transform(coefficients, factors, v);
  for (int r = 0; r < 8; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * r), v[r]);
}

void PutAvx2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors) {
  __m256i v[8];
  Transform(coefficients, factors, v);
  StoreFourRows(target, stride, RowBytes(v, 0));
  StoreFourRows(target + 4 * stride, stride, RowBytes(v, 4));
}

void AddAvx2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
             const uint8_t* prediction) {
  __m256i v[8];
  Transform(coefficients, factors, v);
  for (int r = 0; r < 8; r += 4, target += 4 * stride) {
    // Four prediction rows of stride 8 are 32 contiguous bytes; the byte add wraps, giving the
    // same modulo 256 sum as the plain routine.
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prediction + 8 * r));
    StoreFourRows(target, stride, _mm256_add_epi8(p, RowBytes(v, r)));
  }
}

void PutScaledAvx2(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
                   uint32_t rows) {
  __m256i v[8];
  Transform(coefficients, factors, v);
  rows = std::min(rows, 16u);
  // Each pass of 8 output rows uses source rows y / 2 to y / 2 + 3; pairing each byte with itself
  // widens a row to 16 bytes, and doubled[k / 2] writes each widened row twice. E.g. rows = 11:
  // the first pass writes 8 rows, the second rows 8 to 10.
  for (uint32_t y = 0; y < rows; y += 8) {
    __m256i bytes = RowBytes(v, static_cast<int>(y / 2));
    __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
    const __m128i doubled[4] = {_mm_unpacklo_epi8(low, low), _mm_unpackhi_epi8(low, low),
                                _mm_unpacklo_epi8(high, high), _mm_unpackhi_epi8(high, high)};
    for (uint32_t k = 0; k < 8 && y + k < rows; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + (y + k) * stride), doubled[k / 2]);
  }
}

}  // namespace

void FillAvx2TransformKernels(TransformKernels& k) {
  // All four routines are set, so the AVX2 table keeps nothing from the SSE2 tier.
  k.transform = TransformAvx2;
  k.put = PutAvx2;
  k.add = AddAvx2;
  k.put_scaled = PutScaledAvx2;
}

}  // namespace dova
