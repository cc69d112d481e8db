// SSE2 version of the motion search's sweep: the bounds of eight vectors at
// a time in saturating 16-bit lanes, the distances by _mm_sad_epu8 two rows
// at a time.
#include <emmintrin.h>

#include <cstddef>

#include "enc/motion_kernels.h"
#include "enc/sad_sse2.h"

namespace dova {
namespace {

__m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Distance(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }
__m128i LoadBytes(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The SAD of four rows of the source block and of the reference.
uint32_t RowsSad(const uint8_t* a, const uint8_t* b, size_t stride) {
  const __m128i sum = _mm_add_epi64(_mm_sad_epu8(LoadBytes(a), LoadRowPair(b, stride)),
                                    _mm_sad_epu8(LoadBytes(a + 16), LoadRowPair(b + 2 * stride, stride)));
  return SadTotal(sum);
}

void SearchFarSse2(FarSearch& f) {
  const __m128i q0 = _mm_set1_epi16(static_cast<int16_t>(f.quads[0]));
  const __m128i q1 = _mm_set1_epi16(static_cast<int16_t>(f.quads[1]));
  const __m128i q2 = _mm_set1_epi16(static_cast<int16_t>(f.quads[2]));
  const __m128i q3 = _mm_set1_epi16(static_cast<int16_t>(f.quads[3]));
  const __m128i zero = _mm_setzero_si128();
  // Held in locals: the stamps written below may alias anything.
  const size_t stride = f.stride, lower = 4 * f.stride, ref_stride = f.reference_stride;
  const int lo_x = f.lo_x, hi_x = f.hi_x, lo_y = f.lo_y, hi_y = f.hi_y;
  const uint16_t* const totals = f.totals;
  const uint16_t* const penalties = f.penalties;
  const uint8_t* const source = f.source;
  const uint8_t* const reference = f.reference;
  const uint32_t* const full_prices = f.prices;
  uint32_t* const seen = f.seen;
  const uint32_t stamp = f.stamp;
  uint32_t best = f.best;
  int best_x = f.best_x, best_y = f.best_y;
  for (int my = lo_y; my <= hi_y; ++my) {
    const uint16_t* row = totals + size_t(my - lo_y) * stride;
    const uint16_t* prices = penalties + (my - lo_y) * 40;
    for (int mx = lo_x; mx <= hi_x; mx += 8) {
      const uint16_t* at = row + (mx - lo_x);
      __m128i bound = _mm_adds_epu16(Distance(q0, Load(at)), Distance(q1, Load(at + 4)));
      bound = _mm_adds_epu16(bound, _mm_adds_epu16(Distance(q2, Load(at + lower)), Distance(q3, Load(at + lower + 4))));
      bound = _mm_adds_epu16(bound, Load(prices + (mx - lo_x)));
      const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(best < 0xFFFF ? best : 0xFFFF));
      // A lane is below the limit when limit - bound does not saturate to 0;
      // packed to bytes, one bit per lane.
      const __m128i not_below = _mm_cmpeq_epi16(_mm_subs_epu16(limit, bound), zero);
      uint32_t below = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(not_below, not_below))) & 0xFFu;
      if (hi_x - mx < 7) below &= (2u << (hi_x - mx)) - 1;  // vectors in range only
      while (below) {
        const int lane = __builtin_ctz(below);
        below &= below - 1;
        const size_t at = size_t(my - lo_y) * 31 + size_t(mx + lane - lo_x);
        if (seen[at] == stamp) continue;
        seen[at] = stamp;
        const uint8_t* ref = reference + size_t(my - lo_y) * ref_stride + (mx + lane - lo_x);
        uint32_t cost = full_prices[at] + RowsSad(source, ref, ref_stride);
        if (cost < best) cost += RowsSad(source + 32, ref + 4 * ref_stride, ref_stride);
        if (cost < best) {
          best = cost;
          best_x = mx + lane;
          best_y = my;
        }
      }
    }
  }
  f.best = best;
  f.best_x = best_x;
  f.best_y = best_y;
}

}  // namespace

void FillSse2MotionKernels(MotionKernels& k) { k.search_far = SearchFarSse2; }

}  // namespace dova
