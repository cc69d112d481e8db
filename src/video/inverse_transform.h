// The integer 8x8 inverse transform: dequantise, columns then rows through a
// fixed butterfly, round by (y + 127) >> 8. Arithmetic is signed 32-bit with
// wrap-around (written without undefined behaviour), so hostile coefficients
// give a defined, if meaningless, picture.
#pragma once
#include <cstdint>

namespace dova {

// Output samples (before reduction modulo 256) of a coefficient block in
// raster order with one quantiser table.
void InverseTransform(const int16_t coefficients[64], const int32_t factors[64], int32_t out[64]);

// Writes the low 8 bits of each output sample.
void InverseTransformPut(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64]);
// Writes (prediction + output) modulo 256; prediction is an 8x8 block with stride 8.
void InverseTransformAdd(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64], const uint8_t prediction[64]);
// Writes each output sample as a 2x2 square, limited to rows rows of the 16
// (the lower half may be cut at the plane's bottom edge).
void InverseTransformPutScaled(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                               const int32_t factors[64], uint32_t rows = 16);

// The output of a block whose only non-zero coefficient is the DC: every
// sample is the same.
int32_t DcOnlyOutput(int16_t dc, int32_t factor0);

}  // namespace dova
