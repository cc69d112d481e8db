// The forward transform matched to the decoder's inverse transform: an
// orthonormal 8x8 DCT (forward_kernels.h), and for every quantiser table
// the step (in orthonormal units) that one coefficient unit stands for,
// measured once through the decoder's own inverse transform.
#pragma once
#include <cstdint>

#include "enc/forward_kernels.h"

namespace dova {

// 1 / step of raster position i for quantiser q of the intra (inter = false)
// or inter (inter = true) tables.
const float* InverseSteps(bool inter, int q);

// Quantises a DCT block into coefficient units. dc_round and ac_round are the
// rounding offsets (0.5 rounds to nearest; smaller values make a dead zone).
// dc_min and dc_max bound coefficient 0; AC magnitudes are capped at 32767.
// Returns true when any AC coefficient is non-zero.
bool Quantise(const ForwardKernels& k, const float dct[64], const float inverse_step[64], float dc_round,
              float ac_round, int32_t dc_min, int32_t dc_max, int16_t out[64]);

}  // namespace dova
