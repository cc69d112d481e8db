// Block distances of the encoder's inner loops: the sum of absolute
// differences of an 8x8 block (stride 8) against a block of a plane (motion
// search), the squared error between two 8x8 blocks, between a 16x16 block
// and an 8x8 block shown as 2x2 squares, and between two rows; and the count
// of samples of two 8x8 blocks that differ by more than a threshold. The
// plain routines define the results; every tier must equal them.
#pragma once
#include <cstdint>

namespace dova {

struct DistanceKernels {
  // SAD of an 8x8 block (a: stride 8) against 8 rows of b.
  uint32_t (*block_sad)(const uint8_t a[64], const uint8_t* b, uint32_t stride);
  // Squared error of two 8x8 blocks (stride 8).
  uint32_t (*block_sse)(const uint8_t a[64], const uint8_t b[64]);
  // Squared error of a 16x16 block (stride 16) against an 8x8 block (stride
  // 8) whose samples each cover 2x2.
  uint32_t (*scaled_sse)(const uint8_t full[256], const uint8_t half[64]);
  // Squared error of two rows of n samples (n up to 65535, so that the sum
  // stays within 32 bits).
  uint32_t (*row_sse)(const uint8_t* a, const uint8_t* b, uint32_t n);
  // Samples of two 8x8 blocks with |a - b| > threshold (threshold below 256).
  uint32_t (*count_far)(const uint8_t a[64], const uint8_t b[64], uint32_t threshold);
};

// The table for the given processor tiers (base/cpu.h).
const DistanceKernels& DistanceKernelsFor(uint32_t cpu_flags);

// The tiers, for tests and for the table.
void FillPlainDistanceKernels(DistanceKernels& k);
void FillSse2DistanceKernels(DistanceKernels& k);

}  // namespace dova
