// The SSE2 instruction-set description of the row kernels, included inside
// the anonymous namespace of the SSE2 file and of the tiers that build on it.
// Needs <emmintrin.h> and <cstring>.

struct Sse2Isa {
  using V = __m128i;
  static constexpr int kBytes = 16;
  // The tier that converts what is left after the last whole step: none
  // narrower, the plain kernels.
  using Narrower = void;

  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static V LoadHalf(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const V*>(p)); }
  static V LoadHalfWide(const uint8_t* p) { return _mm_unpacklo_epi8(LoadHalf(p), Zero()); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Set16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }

  static V Lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V Hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V Lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V Hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V Hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static void Zip8(V a, V b, V* out) { out[0] = Lo8(a, b); out[1] = Hi8(a, b); }
  static void Zip16(V a, V b, V* out) { out[0] = Lo16(a, b); out[1] = Hi16(a, b); }
  // n registers in memory order (one 128-bit lane each).
  template <int n>
  [[gnu::always_inline]] static void StoreBlocks(uint8_t* d, int half, const V* q) {
    Store(d, q[0]);
    if constexpr (n > 1) StoreBlocks<n - 1>(d + 16, half, q + 1);
  }
  // Four 32-bit pixels to 12 bytes of their low three bytes. All but the
  // last group of a quad write two bytes of slack after their pixels, which
  // the next group overwrites; the last writes exactly its own bytes.
  [[gnu::always_inline]] static V Pack24Pairs(V p) {
    const V lo = _mm_and_si128(p, _mm_set1_epi64x(0xFFFFFF));
    const V hi = _mm_and_si128(_mm_srli_epi64(p, 8), _mm_set1_epi64x(0xFFFFFF000000));
    return _mm_or_si128(lo, hi);
  }
  [[gnu::always_inline]] static void Store24(uint8_t* d, V p) {
    const V r = Pack24Pairs(p);
    _mm_storel_epi64(reinterpret_cast<V*>(d), r);
    _mm_storel_epi64(reinterpret_cast<V*>(d + 6), _mm_unpackhi_epi64(r, r));
  }
  [[gnu::always_inline]] static void Store24Exact(uint8_t* d, V p) {
    const V r = Pack24Pairs(p);
    _mm_storel_epi64(reinterpret_cast<V*>(d), r);
    const V h = _mm_unpackhi_epi64(r, r);
    const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(h));
    const uint16_t t = static_cast<uint16_t>(_mm_extract_epi16(h, 2));
    std::memcpy(d + 6, &w, 4);
    std::memcpy(d + 10, &t, 2);
  }
  // Sixteen 32-bit pixels to exactly 48 bytes of their low three bytes.
  [[gnu::always_inline]] static void StoreQuad24(uint8_t* d, int, const V* q) {
    Store24(d, q[0]);
    Store24(d + 12, q[1]);
    Store24(d + 24, q[2]);
    Store24Exact(d + 36, q[3]);
  }

  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V SubSatU16(V a, V b) { return _mm_subs_epu16(a, b); }
  static V MulHi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
  static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Srl16(V a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Sll16(V a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Srli8(V a) { return _mm_srli_epi16(a, 8); }
  static V Slli8(V a) { return _mm_slli_epi16(a, 8); }
  static V Slli1(V a) { return _mm_slli_epi16(a, 1); }
  static V Slli2(V a) { return _mm_slli_epi16(a, 2); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  // Even and odd 16-bit lanes, clamped to 0..255, as bytes in memory order.
  [[gnu::always_inline]] static V ClampBytes(V even, V odd) {
    const V zero = Zero(), top = Set16(255);
    return Or(Min16(Max16(even, zero), top), Slli8(Min16(Max16(odd, zero), top)));
  }
  [[gnu::always_inline]] static V Abs16(V a) {
    const V s = _mm_srai_epi16(a, 15);
    return _mm_sub_epi16(_mm_xor_si128(a, s), s);
  }
  // x with the sign of d (x >= 0; x = 0 where d = 0).
  [[gnu::always_inline]] static V ApplySign(V x, V d) {
    const V s = _mm_srai_epi16(d, 15);
    return _mm_sub_epi16(_mm_xor_si128(x, s), s);
  }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
};

