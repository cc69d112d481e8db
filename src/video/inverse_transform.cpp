/*
 * Runs the 8x8 inverse transform through one of three kernel tables (plain, SSE2, AVX2). Each
 * table holds four routines: the raw transform, a put, an add onto a prediction and a 2x2-scaled
 * put. The plain routines dequantise with a wrapping multiply and a shift by 11, pass columns then
 * rows through TransformButterfly with ScalarOps, and round. Every public entry point calls
 * through Kernels(), which picks a table from the CPU flags on first use and again after the CPU
 * mask listener clears the cached pointer.
 */
#include "video/inverse_transform.h"

#include <algorithm>
#include <atomic>

#include "base/cpu.h"
#include "video/transform_butterfly.h"
#include "video/transform_kernels.h"

namespace dova {
namespace {

// Signed 32-bit operations that wrap instead of overflowing.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

struct ScalarOps {
  static int32_t Add(int32_t a, int32_t b) { return dova::Add(a, b); }
  static int32_t Sub(int32_t a, int32_t b) { return dova::Sub(a, b); }
  static int32_t MulShift(int32_t a, int32_t k) { return Mul(a, k) >> 11; }
};

void TransformPlain(const int16_t* coefficients, const int32_t* factors, int32_t* out) {
  // Dequantise: the coefficient times its factor, wrapped to 32 bits, then shifted right by 11;
  // e.g. coefficient 64 with factor 8192 gives 524288 >> 11 = 256.
  for (int i = 0; i < 64; ++i) out[i] = Mul(coefficients[i], factors[i]) >> 11;
  int32_t t[8];
  for (int c = 0; c < 8; ++c) {
    int32_t* column = out + c;
    // A column with nothing below row 0 becomes eight copies of row 0 (what
    // the butterfly gives too).
    if ((column[8] | column[16] | column[24] | column[32] | column[40] | column[48] | column[56]) == 0) {
      for (int r = 1; r < 8; ++r) column[8 * r] = column[0];
      continue;
    }
    for (int r = 0; r < 8; ++r) t[r] = column[8 * r];
    TransformButterfly<ScalarOps>(t);
    for (int r = 0; r < 8; ++r) column[8 * r] = t[r];
  }
  for (int r = 0; r < 8; ++r) {
    int32_t* row = out + 8 * r;
    // Rows are contiguous and are transformed in place only after every column is done; the AVX2
    // kernel keeps the same order.
    TransformButterfly<ScalarOps>(row);
    // An exact half rounds down: y = 128 gives 255 >> 8 = 0, while y = 129 gives 1.
    for (int k = 0; k < 8; ++k) row[k] = Add(row[k], 127) >> 8;
  }
}

void PutPlain(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors) {
  int32_t out[64];
  TransformPlain(coefficients, factors, out);
  // Only the low 8 bits survive the cast, so out-of-range samples wrap rather than clamp.
  for (int r = 0; r < 8; ++r, target += stride)
    for (int k = 0; k < 8; ++k) target[k] = static_cast<uint8_t>(out[8 * r + k]);
}

void AddPlain(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
              const uint8_t* prediction) {
  int32_t out[64];
  TransformPlain(coefficients, factors, out);
  // The sum is taken in unsigned 32 bits and truncated, giving (prediction + output) modulo 256.
  for (int r = 0; r < 8; ++r, target += stride)
    for (int k = 0; k < 8; ++k)
      target[k] = static_cast<uint8_t>(static_cast<uint32_t>(prediction[8 * r + k]) + static_cast<uint32_t>(out[8 * r + k]));
}

void PutScaledPlain(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
                    uint32_t rows) {
  int32_t out[64];
  TransformPlain(coefficients, factors, out);
  // Output row y, column k takes sample (y / 2, k / 2), so each sample fills a 2x2 square; rows
  // above 16 are capped and rows 0 writes nothing.
  rows = std::min(rows, 16u);
  for (uint32_t y = 0; y < rows; ++y, target += stride)
    for (int k = 0; k < 16; ++k) target[k] = static_cast<uint8_t>(out[8 * (y / 2) + k / 2]);
}

// The tables for: plain only, up to SSE2, up to AVX2.
struct TierTables {
  TransformKernels plain, sse2, avx2;
  // Each tier starts as a copy of the one below, so a routine its fill leaves unset stays the
  // lower tier's; without DOVA_VIDEO_SIMD both fills are empty and all three tables are plain.
  TierTables() {
    FillPlainTransformKernels(plain);
    sse2 = plain;
    FillSse2TransformKernels(sse2);
    avx2 = sse2;
    FillAvx2TransformKernels(avx2);
  }
};

const TransformKernels* Select(uint32_t flags) {
  static const TierTables tables;
  // AVX2 is chosen only when SSE2 is flagged too; AVX2 without SSE2 gets plain.
  if (!(flags & kCpuSse2)) return &tables.plain;
  return flags & kCpuAvx2 ? &tables.avx2 : &tables.sse2;
}

// The table in use, chosen on first use and again when the mask changes.
std::atomic<const TransformKernels*> g_kernels{nullptr};
// Clearing the pointer makes the next Kernels() call select again from the new flags.
[[maybe_unused]] const bool g_listening = ListenToCpuMask([] { g_kernels.store(nullptr, std::memory_order_release); });

const TransformKernels& Kernels() {
  const TransformKernels* k = g_kernels.load(std::memory_order_acquire);
  if (!k) {
    k = Select(CpuFlags());
    g_kernels.store(k, std::memory_order_release);
  }
  return *k;
}

}  // namespace

void FillPlainTransformKernels(TransformKernels& k) {
  k.transform = TransformPlain;
  k.put = PutPlain;
  k.add = AddPlain;
  k.put_scaled = PutScaledPlain;
}

#if !defined(DOVA_VIDEO_SIMD)
void FillSse2TransformKernels(TransformKernels&) {}
void FillAvx2TransformKernels(TransformKernels&) {}
#endif

// TransformPlain's dequantise and round without the butterfly passes, which are taken to turn a
// lone first input into eight copies, as the column shortcut assumes; e.g. dc 64 with factor0 8192
// gives 256, then (256 + 127) >> 8 = 1.
int32_t DcOnlyOutput(int16_t dc, int32_t factor0) {
  return Add(Mul(dc, factor0) >> 11, 127) >> 8;
}

void InverseTransform(const int16_t coefficients[64], const int32_t factors[64], int32_t out[64]) {
  Kernels().transform(coefficients, factors, out);
}

void InverseTransformPut(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64]) {
  Kernels().put(target, stride, coefficients, factors);
}

void InverseTransformAdd(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64], const uint8_t prediction[64]) {
  Kernels().add(target, stride, coefficients, factors, prediction);
}

void InverseTransformPutScaled(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                               const int32_t factors[64], uint32_t rows) {
  Kernels().put_scaled(target, stride, coefficients, factors, rows);
}

}  // namespace dova
