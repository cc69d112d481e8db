// The inverse transform's kernel table: the four block forms, filled once
// with the plain routines, then overridden by each processor tier the CPU
// has (SSE2, AVX2) within the process's CPU mask (base/cpu.h). Every tier
// gives the plain routine's result bit for bit, whatever the coefficients
// and factors.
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

// The tiers, for tests and for the table fill. A tier the build lacks leaves
// the table as it is.
void FillPlainTransformKernels(TransformKernels& k);
void FillSse2TransformKernels(TransformKernels& k);
void FillAvx2TransformKernels(TransformKernels& k);

}  // namespace dova
