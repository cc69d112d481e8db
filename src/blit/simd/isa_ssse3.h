// The SSSE3 instruction-set description of the row kernels: the SSE2 one
// with the 24-bit pixels packed by byte shuffles, and single-instruction
// magnitudes and signs. Included inside the anonymous namespace of the SSSE3
// file and of the AVX2 file (whose narrower steps it makes), after
// isa_sse2.h. Needs <tmmintrin.h> and blit/simd/pack24.h.

struct Ssse3Isa : Sse2Isa {
  static V Mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const V*>(m)); }
  [[gnu::always_inline]] static V Pack24(const V* q, int o) {
    return _mm_or_si128(_mm_shuffle_epi8(q[o], Mask(kPack24.tail[o])),
                        _mm_shuffle_epi8(q[o + 1], Mask(kPack24.head[o])));
  }
  // Sixteen 32-bit pixels to exactly 48 bytes of their low three bytes.
  [[gnu::always_inline]] static void StoreQuad24(uint8_t* d, int, const V* q) {
    Store(d, Pack24(q, 0));
    Store(d + 16, Pack24(q, 1));
    Store(d + 32, Pack24(q, 2));
  }
  static V Abs16(V a) { return _mm_abs_epi16(a); }
  static V ApplySign(V x, V d) { return _mm_sign_epi16(x, d); }
};
