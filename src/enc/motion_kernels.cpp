/*
 * Holds the plain far motion search and the choice of kernel table by processor flags.
 * SearchFarPlain walks each row of vectors in groups of eight. It bounds each vector cheaply from
 * 4x4 quadrant totals plus a price, then hands those under the limit to Measure. Measure computes
 * the full SAD with an early stop and lowers best in the shared FarSearch. The seen stamps keep a
 * vector from being measured twice in one search.
 */
#include "enc/motion_kernels.h"

#include <cstdlib>

#include "base/cpu.h"

namespace dova {
namespace {

uint16_t AddSaturated(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a + b > 0xFFFF ? 0xFFFF : a + b); }
uint32_t Distance(uint16_t a, uint16_t b) { return a > b ? a - b : b - a; }

uint16_t Limit(uint32_t best) { return static_cast<uint16_t>(best < 0xFFFF ? best : 0xFFFF); }

uint32_t RowsSad(const uint8_t* a, const uint8_t* b, size_t stride) {
  uint32_t sad = 0;
  for (int r = 0; r < 4; ++r, b += stride)
    for (int c = 0; c < 8; ++c) sad += static_cast<uint32_t>(std::abs(a[r * 8 + c] - b[c]));
  return sad;
}

void Measure(FarSearch& f, int mx, int my) {
  // prices and seen rows are 31 apart, so (lo_x + 3, lo_y + 2) sits at 2 * 31 + 3 = 65.
  const size_t at = size_t(my - f.lo_y) * 31 + size_t(mx - f.lo_x);
  if (f.seen[at] == f.stamp) return;
  f.seen[at] = f.stamp;
  const uint8_t* ref = f.reference + size_t(my - f.lo_y) * f.reference_stride + (mx - f.lo_x);
  uint32_t cost = f.prices[at] + RowsSad(f.source, ref, f.reference_stride);
  // The lower four rows (source + 32, reference + 4 rows) are added only while the cost is still
  // below best; otherwise this vector cannot win.
  if (cost < f.best) cost += RowsSad(f.source + 32, ref + 4 * f.reference_stride, f.reference_stride);
  if (cost < f.best) {
    f.best = cost;
    f.best_x = mx;
    f.best_y = my;
  }
}

void SearchFarPlain(FarSearch& f) {
  for (int my = f.lo_y; my <= f.hi_y; ++my) {
    const uint16_t* row = f.totals + size_t(my - f.lo_y) * f.stride;
    const uint16_t* prices = f.penalties + (my - f.lo_y) * 40;
    for (int mx = f.lo_x; mx <= f.hi_x; mx += 8) {
      // Taken once per group, so a best lowered by Measure does not tighten the bounds of the same
      // eight. Capped at 0xFFFF because the bounds saturate at 16 bits.
      const uint16_t limit = Limit(f.best);
      uint32_t below = 0;
      // Vectors past hi_x in the last group get no bound and are never measured.
      for (int k = 0; k < 8 && mx + k <= f.hi_x; ++k) {
        const uint16_t* at = row + (mx - f.lo_x) + k;
        const uint16_t top = AddSaturated(Distance(f.quads[0], at[0]), Distance(f.quads[1], at[4]));
        const uint16_t bottom =
            AddSaturated(Distance(f.quads[2], at[4 * f.stride]), Distance(f.quads[3], at[4 * f.stride + 4]));
        if (AddSaturated(AddSaturated(top, bottom), prices[mx - f.lo_x + k]) < limit) below |= 1u << k;
      }
      for (int k = 0; k < 8; ++k)
        if (below & (1u << k)) Measure(f, mx + k, my);
    }
  }
}

}  // namespace

void FillPlainMotionKernels(MotionKernels& k) { k.search_far = SearchFarPlain; }

#if !(defined(__x86_64__) || defined(__i386__))
void FillSse2MotionKernels(MotionKernels&) {}
#endif

const MotionKernels& MotionKernelsFor(uint32_t cpu_flags) {
  static const MotionKernels plain = [] {
    MotionKernels k;
    FillPlainMotionKernels(k);
    return k;
  }();
  static const MotionKernels sse2 = [] {
    MotionKernels k = plain;
    FillSse2MotionKernels(k);
    return k;
  }();
  return cpu_flags & kCpuSse2 ? sse2 : plain;
}

}  // namespace dova
