// AVX2 tier of the row kernels: 32 pixels per step.
#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "blit/simd/kernels.h"

namespace dova {
namespace {

struct Isa {
  using V = __m256i;
  using H = __m128i;
  static constexpr int kBytes = 32;

  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static H Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const H*>(p)); }
  static V LoadHalf(const uint8_t* p) { return _mm256_zextsi128_si256(Load128(p)); }
  static V LoadHalfWide(const uint8_t* p) { return _mm256_cvtepu8_epi16(Load128(p)); }
  static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }

  static V Lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V Hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V Lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V Hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V Lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V Hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  // Unpacks work per 128-bit lane; put the two results back in memory order.
  static void Fix(V lo, V hi, V* out) {
    out[0] = _mm256_permute2x128_si256(lo, hi, 0x20);
    out[1] = _mm256_permute2x128_si256(lo, hi, 0x31);
  }
  static void Zip8(V a, V b, V* out) { Fix(Lo8(a, b), Hi8(a, b), out); }
  static void Zip16(V a, V b, V* out) { Fix(Lo16(a, b), Hi16(a, b), out); }
  static void Zip32(V a, V b, V* out) { Fix(Lo32(a, b), Hi32(a, b), out); }
  // r0..r3 from two unpack levels: their low lanes go to d, their high
  // lanes to d + half.
  static void StoreQuad(uint8_t* d, int half, V r0, V r1, V r2, V r3) {
    Store(d, _mm256_permute2x128_si256(r0, r1, 0x20));
    Store(d + 32, _mm256_permute2x128_si256(r2, r3, 0x20));
    Store(d + half, _mm256_permute2x128_si256(r0, r1, 0x31));
    Store(d + half + 32, _mm256_permute2x128_si256(r2, r3, 0x31));
  }
  static void Store24Half(uint8_t* d, H p) {
    const H lo = _mm_and_si128(p, _mm_set1_epi64x(0xFFFFFF));
    const H hi = _mm_and_si128(_mm_srli_epi64(p, 8), _mm_set1_epi64x(0xFFFFFF000000));
    const H r = _mm_or_si128(lo, hi);
    _mm_storel_epi64(reinterpret_cast<H*>(d), r);
    _mm_storel_epi64(reinterpret_cast<H*>(d + 6), _mm_unpackhi_epi64(r, r));
  }
  // Eight 32-bit pixels to 24 bytes (and 2 bytes of slack after them).
  static void Store24(uint8_t* d, V p) {
    Store24Half(d, _mm256_castsi256_si128(p));
    Store24Half(d + 12, _mm256_extracti128_si256(p, 1));
  }

  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V SubSatU16(V a, V b) { return _mm256_subs_epu16(a, b); }
  static V MulHi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
  static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Srl16(V a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Sll16(V a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Srli8(V a) { return _mm256_srli_epi16(a, 8); }
  static V Slli8(V a) { return _mm256_slli_epi16(a, 8); }
  static V Slli1(V a) { return _mm256_slli_epi16(a, 1); }
  static V Slli2(V a) { return _mm256_slli_epi16(a, 2); }
  static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
  // Even and odd 16-bit lanes, clamped to 0..255, as bytes in memory order:
  // the saturating pack gives 8 even then 8 odd bytes per 128-bit lane.
  static V ClampBytes(V even, V odd) {
    const V order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                     0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), order);
  }
  static V Abs16(V a) { return _mm256_abs_epi16(a); }
  // x with the sign of d (x >= 0; x = 0 where d = 0).
  static V ApplySign(V x, V d) { return _mm256_sign_epi16(x, d); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
};

#include "blit/simd/kernels_x86.h"

}  // namespace

void FillAvx2Kernels(VectorKernels& k) { Kernels<Isa>::Fill(k); }

}  // namespace dova
