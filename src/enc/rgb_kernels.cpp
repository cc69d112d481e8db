/*
 * Selects the luma row routine for a processor tier. Each tier's table is built once, on the first
 * call. The SSE2 table starts as a copy of the plain one and then replaces its entries.
 */
#include "enc/rgb_kernels.h"

#include "base/cpu.h"

namespace dova {

void LumaRowPlain(const uint8_t* rgba, uint32_t width, uint8_t* y) {
  for (uint32_t col = 0; col < width; ++col) {
    const uint8_t* p = rgba + col * 4;
    y[col] = static_cast<uint8_t>((kYr * p[0] + kYg * p[1] + kYb * p[2] + (16 << 16) + 32768) >> 16);
  }
}

void FillPlainRgbKernels(RgbKernels& k) { k.luma_row = LumaRowPlain; }

#if !(defined(__x86_64__) || defined(__i386__))
void FillSse2RgbKernels(RgbKernels&) {}
#endif

const RgbKernels& RgbKernelsFor(uint32_t cpu_flags) {
  static const RgbKernels plain = [] {
    RgbKernels k;
    FillPlainRgbKernels(k);
    return k;
  }();
  static const RgbKernels sse2 = [] {
    // Starting from the plain table means any entry the SSE2 tier leaves unset keeps the plain
    // routine. On other processors every entry stays plain.
    RgbKernels k = plain;
    FillSse2RgbKernels(k);
    return k;
  }();
  return cpu_flags & kCpuSse2 ? sse2 : plain;
}

}  // namespace dova
