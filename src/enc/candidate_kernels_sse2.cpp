// SSE2 pattern and residue arithmetic, sixteen samples at a time: sums by
// SAD against zero, comparisons of unsigned bytes with the sign bit flipped,
// distances as saturated differences both ways, residues in sign-extended
// 16-bit lanes.
#include <emmintrin.h>

#include "enc/candidate_kernels.h"

namespace dova {
namespace {

// Unaligned load of 16 bytes, so inputs need no alignment.
__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// _mm_sad_epu8 leaves one sum per 64-bit half, each in that half's low 16 bits. Adding the low 32
// bits to 16-bit word 4 gives the total, at most 16 * 255 = 4080.
int SadTotal(__m128i s) { return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4); }

// Splits 64 samples into a lower and an upper class. The threshold starts at the rounded mean. Two
// rounds then take each class's rounded mean as its colour and set the threshold midway. For 32
// samples of 10 and 32 of 50: sum 1920, threshold (1920 + 32) >> 6 = 30, colours 10 and 50,
// threshold 30.
void PatternColoursSse2(const uint8_t in[64], int colours[2]) {
  const __m128i zero = _mm_setzero_si128(), flip = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i rows[4];
  int sum = 0;
  for (int i = 0; i < 4; ++i) {
    rows[i] = Load(in + i * 16);
    sum += SadTotal(_mm_sad_epu8(rows[i], zero));
  }
  int threshold = (sum + 32) >> 6;
  int c1 = threshold, c2 = threshold;
  for (int iteration = 0; iteration < 2; ++iteration) {
    int s1 = 0, n1 = 0;
    // Flipping the sign bit of both sides turns the signed byte compare into an unsigned one.
    // Samples equal to the threshold go to the lower class.
    const __m128i above = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
    for (const __m128i& row : rows) {
      __m128i upper = _mm_cmpgt_epi8(_mm_xor_si128(row, flip), above);
      s1 += SadTotal(_mm_sad_epu8(_mm_and_si128(row, upper), zero));
      n1 += __builtin_popcount(static_cast<uint32_t>(_mm_movemask_epi8(upper)));
    }
    const int s0 = sum - s1, n0 = 64 - n1;
    // An empty class takes the threshold as its colour, so there is no division by zero.
    c1 = n0 ? (s0 + n0 / 2) / n0 : threshold;
    c2 = n1 ? (s1 + n1 / 2) / n1 : threshold;
    threshold = (c1 + c2) / 2;
  }
  colours[0] = c1;
  colours[1] = c2;
}

// Each sample is drawn in the nearer colour, with ties going to first. Each pattern byte holds one
// row of 8 samples, and bit c is set when column c took second.
void DrawPatternSse2(const uint8_t in[64], uint8_t first, uint8_t second, uint8_t pattern[8], uint8_t recon[64]) {
  const __m128i a = _mm_set1_epi8(static_cast<char>(first)), b = _mm_set1_epi8(static_cast<char>(second));
  for (int i = 0; i < 4; ++i) {
    const __m128i row = Load(in + i * 16);
    // One of the two saturated differences is always zero, so OR gives the absolute difference.
    __m128i d0 = _mm_or_si128(_mm_subs_epu8(row, a), _mm_subs_epu8(a, row));
    __m128i d1 = _mm_or_si128(_mm_subs_epu8(row, b), _mm_subs_epu8(b, row));
    __m128i keeps_first = _mm_cmpeq_epi8(_mm_min_epu8(d0, d1), d0);
    __m128i drawn = _mm_or_si128(_mm_and_si128(keeps_first, a), _mm_andnot_si128(keeps_first, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(recon + i * 16), drawn);
    // Inverting makes the set bits mark samples that took second. Only the low 16 bits are stored.
    uint32_t mask = ~static_cast<uint32_t>(_mm_movemask_epi8(keeps_first));
    pattern[i * 2] = static_cast<uint8_t>(mask);
    pattern[i * 2 + 1] = static_cast<uint8_t>(mask >> 8);
  }
}

// Rounds each difference to the nearest multiple of 2^level, capped at top, and rebuilds recon as
// pred plus residue. Returns the count of nonzero residues. For level 2 (step 4, top 124), d = -7
// gives magnitude 7, (7 + 2) >> 2 << 2 = 8, result -8.
int QuantiseResidueSse2(const uint8_t src[64], const uint8_t pred[64], int level, int8_t residue[64],
                        uint8_t recon[64]) {
  // top is the largest multiple of step not above 127: 127 for level 0, 120 for level 3.
  const int step = 1 << level, top = 127 & ~(step - 1);
  const __m128i round = _mm_set1_epi16(static_cast<int16_t>(step / 2)), cap = _mm_set1_epi16(static_cast<int16_t>(top));
  const __m128i shift = _mm_cvtsi32_si128(level), zero = _mm_setzero_si128();
  auto quantise = [&](__m128i d) {
    // negative is all ones in negative lanes. XOR then subtract takes the absolute value, and the
    // same steps at the end restore the sign.
    __m128i negative = _mm_srai_epi16(d, 15);
    __m128i m = _mm_sub_epi16(_mm_xor_si128(d, negative), negative);
    m = _mm_min_epi16(_mm_sll_epi16(_mm_srl_epi16(_mm_add_epi16(m, round), shift), shift), cap);
    return _mm_sub_epi16(_mm_xor_si128(m, negative), negative);
  };
  int nonzero = 0;
  for (int i = 0; i < 64; i += 16) {
    __m128i p = Load(pred + i);
    __m128i d = _mm_sub_epi8(Load(src + i), p);
    // The difference is taken in bytes, then sign-extended to 16 bits by pairing each byte with
    // itself and shifting right by 8. The cap keeps every lane within -127..127, so the signed
    // pack loses nothing.
    __m128i r = _mm_packs_epi16(quantise(_mm_srai_epi16(_mm_unpacklo_epi8(d, d), 8)),
                                quantise(_mm_srai_epi16(_mm_unpackhi_epi8(d, d), 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(residue + i), r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(recon + i), _mm_add_epi8(p, r));
    // The count is 16 minus the bytes equal to zero.
    nonzero += 16 - __builtin_popcount(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(r, zero))));
  }
  return nonzero;
}

}  // namespace

void FillSse2CandidateKernels(CandidateKernels& k) {
  k.pattern_colours = PatternColoursSse2;
  k.draw_pattern = DrawPatternSse2;
  k.quantise_residue = QuantiseResidueSse2;
}

}  // namespace dova
