// Constant tables and geometry of the audio bitstream, shared by the decoder
// and the encoder: block sizes per rate class, critical-band edges, run
// lengths, band quantisers and the packed floating-point coefficient form.
#pragma once
#include <cstdint>

#include "format/flags.h"

namespace dova {

// Edge frequencies (Hz) of the 25 critical bands.
inline constexpr uint32_t kBandEdgeFrequencies[25] = {0,    100,  200,  300,  400,  510,  630,  770,  920,
                                                      1080, 1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700,
                                                      4400, 5300, 6400, 7700, 9500, 12000, 15500};
inline constexpr uint32_t kMaxBands = 25;

// Run lengths in units of 8 coefficients, indexed by the 4-bit run code.
inline constexpr uint32_t kAudioRunLengths[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};

// Largest transform size (44.1 kHz stereo, DFT variant) and block length.
inline constexpr uint32_t kMaxTransformSize = 4096;

// The block layout of one track.
struct AudioGeometry {
  uint32_t base = 0;            // samples per channel in one block
  uint32_t channels = 0;        // 1 or 2
  bool dct = false;             // DCT variant (else DFT)
  uint32_t transform_size = 0;  // N
  uint32_t pass_count = 0;      // transforms per block
  uint32_t block_bytes = 0;     // 2 × base × channels
  uint32_t overlap_bytes = 0;   // block_bytes / 16
  uint32_t band_count = 0;
  uint32_t band_edges[kMaxBands + 1] = {};  // in units of two coefficients

  uint32_t delivered_bytes() const { return block_bytes - overlap_bytes; }
  // Frames (samples per channel) one block advances the output by.
  uint32_t delivered_frames() const { return delivered_bytes() / (2 * channels); }
};

// Geometry for a sample rate, a channel count (values other than 2 mean 1)
// and the variant.
AudioGeometry ComputeAudioGeometry(uint32_t sample_rate, uint32_t channels, bool dct);

// Band quantiser for an 8-bit index: 10^(index × 0.0664) in single precision.
float AudioQuantiser(uint32_t index);

// A 29-bit packed value: exponent in bits 0-4, 23-bit mantissa in bits 5-27,
// sign in bit 28; the value is ±mantissa × 2^(exponent − 23). Exponents above
// 23 follow the same formula.
float UnpackAudioValue(uint32_t packed);
// The nearest packed value (exponent 0 to 23) to v; |v| is limited to the
// largest representable magnitude.
uint32_t PackAudioValue(float v);

}  // namespace dova
