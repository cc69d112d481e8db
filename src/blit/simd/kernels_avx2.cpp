// AVX2 tier of the row kernels: 32 pixels per step, a last 16 with the
// SSSE3 kernels (compiled here with the AVX2 encoding), the rest plain.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blit/simd/kernels.h"
#include "blit/simd/pack24.h"

namespace dova {
namespace {

#include "blit/simd/isa_sse2.h"
#include "blit/simd/isa_ssse3.h"

struct Isa {
  using V = __m256i;
  using H = __m128i;
  static constexpr int kBytes = 32;
  using Narrower = Ssse3Isa;

  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static H Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const H*>(p)); }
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
  [[gnu::always_inline]] static void Fix(V lo, V hi, V* out) {
    out[0] = _mm256_permute2x128_si256(lo, hi, 0x20);
    out[1] = _mm256_permute2x128_si256(lo, hi, 0x31);
  }
  [[gnu::always_inline]] static void Zip8(V a, V b, V* out) { Fix(Lo8(a, b), Hi8(a, b), out); }
  [[gnu::always_inline]] static void Zip16(V a, V b, V* out) { Fix(Lo16(a, b), Hi16(a, b), out); }
  // The low 128-bit lane to d, the high one to d + half.
  [[gnu::always_inline]] static void StoreLanes(uint8_t* d, int half, V v) {
    _mm_storeu_si128(reinterpret_cast<H*>(d), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<H*>(d + half), _mm256_extracti128_si256(v, 1));
  }
  // n registers from per-lane unpacks: the low lanes in turn from d, the
  // high lanes from d + half. Pairs of lanes are joined first: whole-register
  // stores keep fewer stores waiting when the destination is not cached.
  template <int n>
  [[gnu::always_inline]] static void StoreBlocks(uint8_t* d, int half, const V* q) {
    static_assert(n % 2 == 0);
    Store(d, _mm256_permute2x128_si256(q[0], q[1], 0x20));
    Store(d + half, _mm256_permute2x128_si256(q[0], q[1], 0x31));
    if constexpr (n > 2) StoreBlocks<n - 2>(d + 32, half, q + 2);
  }
  // For a destination 16 bytes past a 32-byte boundary: the n registers of
  // a step (as for StoreBlocks, half = 16 n) hold 2n blocks of 16 bytes, block
  // j in lane j / n of q[j % n]. Whole-register stores start one block in, so
  // each lands on a boundary; the step's last block waits in its register
  // (the carry) to go out with the next step's first.
  template <int a, int b, int n>
  [[gnu::always_inline]] static V Blocks(const V* q) {
    return _mm256_permute2x128_si256(q[a % n], q[b % n], (a / n) | (2 + b / n) << 4);
  }
  template <int n, int j = 1>
  [[gnu::always_inline]] static void StoreInnerBlocks(uint8_t* d, const V* q) {
    Store(d + 16 * j, Blocks<j, j + 1, n>(q));
    if constexpr (j + 2 < 2 * n - 1) StoreInnerBlocks<n, j + 2>(d, q);
  }
  template <int n>
  [[gnu::always_inline]] static void StoreFirstOffset(uint8_t* d, const V* q) {
    _mm_storeu_si128(reinterpret_cast<H*>(d), _mm256_castsi256_si128(q[0]));
    StoreInnerBlocks<n>(d, q);
  }
  template <int n>
  [[gnu::always_inline]] static void StoreNextOffset(uint8_t* d, V carry, const V* q) {
    Store(d - 16, _mm256_permute2x128_si256(carry, q[0], 0x21));
    StoreInnerBlocks<n>(d, q);
  }
  [[gnu::always_inline]] static void StoreLastOffset(uint8_t* end, V carry) {
    _mm_storeu_si128(reinterpret_cast<H*>(end - 16), _mm256_extracti128_si256(carry, 1));
  }
  static V Mask(const int8_t* m) { return _mm256_load_si256(reinterpret_cast<const V*>(m)); }
  [[gnu::always_inline]] static V Pack24(const V* q, int o) {
    return _mm256_or_si256(_mm256_shuffle_epi8(q[o], Mask(kPack24.tail[o])),
                           _mm256_shuffle_epi8(q[o + 1], Mask(kPack24.head[o])));
  }
  // The same to exactly 48 bytes per lane of the pixels' low three bytes.
  [[gnu::always_inline]] static void StoreQuad24(uint8_t* d, int half, const V* q) {
    const V o0 = Pack24(q, 0), o1 = Pack24(q, 1), o2 = Pack24(q, 2);
    if (half == 48) {  // the lanes are contiguous: three whole registers
      Store(d, _mm256_permute2x128_si256(o0, o1, 0x20));
      Store(d + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
      Store(d + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
      return;
    }
    StoreLanes(d, half, o0);
    StoreLanes(d + 16, half, o1);
    StoreLanes(d + 32, half, o2);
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
  [[gnu::always_inline]] static V ClampBytes(V even, V odd) {
    const V order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,
                                     0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(even, odd), order);
  }
  static V Abs16(V a) { return _mm256_abs_epi16(a); }
  // x with the sign of d (x >= 0; x = 0 where d = 0).
  static V ApplySign(V x, V d) { return _mm256_sign_epi16(x, d); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
};

#include "blit/simd/kernels_x86.h"

}  // namespace

void FillAvx2Kernels(VectorKernels& k) { Kernels<Isa>::Fill(k); }

}  // namespace dova
