#include "enc/motion_kernels.h"

#include "base/cpu.h"

namespace dova {
namespace {

uint16_t AddSaturated(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a + b > 0xFFFF ? 0xFFFF : a + b); }
uint32_t Distance(uint16_t a, uint16_t b) { return a > b ? a - b : b - a; }

uint16_t Limit(uint32_t best) { return static_cast<uint16_t>(best < 0xFFFF ? best : 0xFFFF); }

void SearchFarPlain(const FarSearch& f) {
  for (int my = f.lo_y; my <= f.hi_y; ++my) {
    const uint16_t* row = f.totals + size_t(my - f.lo_y) * f.stride;
    const uint16_t* prices = f.penalties + (my - f.lo_y) * 40;
    for (int mx = f.lo_x; mx <= f.hi_x; mx += 8) {
      const uint16_t limit = Limit(*f.best);
      uint32_t below = 0;
      for (int k = 0; k < 8 && mx + k <= f.hi_x; ++k) {
        const uint16_t* at = row + (mx - f.lo_x) + k;
        const uint16_t top = AddSaturated(Distance(f.quads[0], at[0]), Distance(f.quads[1], at[4]));
        const uint16_t bottom =
            AddSaturated(Distance(f.quads[2], at[4 * f.stride]), Distance(f.quads[3], at[4 * f.stride + 4]));
        if (AddSaturated(AddSaturated(top, bottom), prices[mx - f.lo_x + k]) < limit) below |= 1u << k;
      }
      for (int k = 0; k < 8; ++k)
        if (below & (1u << k)) f.test(f.context, mx + k, my);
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
