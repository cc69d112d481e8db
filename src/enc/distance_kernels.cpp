/*
 * Scalar reference distances and the choice of table. DistanceKernelsFor builds two tables once,
 * as function statics. The SSE2 table starts as a copy of the plain one and is then overwritten by
 * FillSse2DistanceKernels. Off x86 that fill does nothing, so both tables hold the plain routines.
 */
#include "enc/distance_kernels.h"

#include <cstddef>
#include <cstdlib>

#include "base/cpu.h"

namespace dova {
namespace {

// a is packed with stride 8, while b moves down by stride after each row.
uint32_t RowsSad(const uint8_t* a, const uint8_t* b, uint32_t stride, int rows) {
  uint32_t sad = 0;
  for (int r = 0; r < rows; ++r, b += stride)
    for (int c = 0; c < 8; ++c) sad += static_cast<uint32_t>(std::abs(a[r * 8 + c] - b[c]));
  return sad;
}

uint32_t BlockSadPlain(const uint8_t a[64], const uint8_t* b, uint32_t stride) { return RowsSad(a, b, stride, 8); }

uint32_t RowSsePlain(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t sse = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int d = a[i] - b[i];
    sse += static_cast<uint32_t>(d * d);
  }
  return sse;
}

uint32_t BlockSsePlain(const uint8_t a[64], const uint8_t b[64]) { return RowSsePlain(a, b, 64); }

// Each half sample stands for a 2x2 square of full. Full sample x = 3, y = 5 is compared with
// half[(5 >> 1) * 8 + (3 >> 1)] = half[17].
uint32_t ScaledSsePlain(const uint8_t full[256], const uint8_t half[64]) {
  uint32_t sse = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int d = full[y * 16 + x] - half[(y >> 1) * 8 + (x >> 1)];
      sse += static_cast<uint32_t>(d * d);
    }
  return sse;
}

uint32_t CountFarPlain(const uint8_t a[64], const uint8_t b[64], uint32_t threshold) {
  uint32_t n = 0;
  // The test is strictly greater, so a difference equal to threshold is not counted.
  for (int i = 0; i < 64; ++i) n += static_cast<uint32_t>(std::abs(a[i] - b[i])) > threshold;
  return n;
}

}  // namespace

void FillPlainDistanceKernels(DistanceKernels& k) {
  k.block_sad = BlockSadPlain;
  k.block_sse = BlockSsePlain;
  k.scaled_sse = ScaledSsePlain;
  k.row_sse = RowSsePlain;
  k.count_far = CountFarPlain;
}

#if !(defined(__x86_64__) || defined(__i386__))
void FillSse2DistanceKernels(DistanceKernels&) {}
#endif

const DistanceKernels& DistanceKernelsFor(uint32_t cpu_flags) {
  static const DistanceKernels plain = [] {
    DistanceKernels k;
    FillPlainDistanceKernels(k);
    return k;
  }();
  static const DistanceKernels sse2 = [] {
    DistanceKernels k = plain;
    FillSse2DistanceKernels(k);
    return k;
  }();
  // Any set kCpuSse2 bit selects the SSE2 table.
  return cpu_flags & kCpuSse2 ? sse2 : plain;
}

}  // namespace dova
