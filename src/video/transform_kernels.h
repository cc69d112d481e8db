// The inverse transform's kernel table: the four block forms, filled once
// with the plain routines, then overridden by each processor tier the CPU
// has (SSE2, AVX2) within the mask. Every tier gives the plain routine's
// result bit for bit, whatever the coefficients and factors.
#pragma once
#include <cstdint>

namespace dova {

struct TransformKernels {
  void (*transform)(const int16_t* coefficients, const int32_t* factors, int32_t* out);
  void (*put)(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors);
  void (*add)(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
              const uint8_t* prediction);
  void (*put_scaled)(uint8_t* target, uint32_t stride, const int16_t* coefficients, const int32_t* factors,
                     uint32_t rows);
};

// Processor tiers the transform has vector routines for.
inline constexpr uint32_t kTransformCpuSse2 = 1u << 0;
inline constexpr uint32_t kTransformCpuAvx2 = 1u << 1;

// The tiers this processor has (detected once, whatever the mask).
uint32_t TransformCpuFlags();
// Limits the tiers used (0 forces the plain routines) and chooses the
// table again.
void SetTransformCpuMask(uint32_t mask);

// The tiers, for tests and for the table fill. A tier the build lacks leaves
// the table as it is.
void FillPlainTransformKernels(TransformKernels& k);
void FillSse2TransformKernels(TransformKernels& k);
void FillAvx2TransformKernels(TransformKernels& k);

}  // namespace dova
