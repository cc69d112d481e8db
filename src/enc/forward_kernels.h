// The transform blocks' arithmetic in the encoder: the forward DCT, the
// quantisation of its AC outputs, and the reduction of a block's
// coefficients to the top bit planes their bit count depends on. The plain
// routines define the results; every tier must equal them bit for bit.
#pragma once
#include <cstdint>

namespace dova {

// A block's coefficients (coding order, position 0 ignored) as their bit
// count sees them.
struct CoefficientTops {
  int8_t top[64];        // highest set bit of each magnitude, -1 for zero (and for position 0)
  int8_t quad_top[15];   // the quads of positions 4..63: their largest top
  uint8_t quad_sum[15];  // and the sum of their tops counted from 0
  uint32_t value_bits;   // magnitude and sign bits of all non-zero values: the sum of top + 1
  uint64_t units;        // bit k set for each position k holding 1 or -1
};

struct ForwardKernels {
  // Orthonormal 2-D DCT of an 8x8 block of differences or samples (raster
  // order): rows, then columns, through the scaled DCT, then one factor per
  // output.
  void (*forward_dct)(const int16_t in[64], float out[64]);
  // out[1..63] = the AC outputs times their inverse steps, rounded away from
  // zero by ac_round and truncated, magnitudes capped at 32767; out[0] is
  // left as it is. Returns true when any of them is non-zero.
  bool (*quantise_ac)(const float dct[64], const float inverse_step[64], float ac_round, int16_t out[64]);
  void (*coefficient_tops)(const int16_t value[64], CoefficientTops& out);
};

// The table for the given processor tiers (base/cpu.h).
const ForwardKernels& ForwardKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainForwardKernels(ForwardKernels& k);
void FillSse2ForwardKernels(ForwardKernels& k);

// Per output of the scaled DCT: the factor that makes it orthonormal.
const float* DctNormalisation();

}  // namespace dova
