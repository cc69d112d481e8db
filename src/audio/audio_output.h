// Turns transformed audio values into 16-bit PCM and joins blocks: scaling
// with rounding to nearest (ties to even), clipping, channel interleave and
// the linear cross-fade over the overlap.
#pragma once
#include <cstdint>

namespace dova {
// Each file gets its own copy: the vector kernels, compiled for a higher
// tier, use it too, and a shared copy could serve plain callers with
// instructions their processor lacks.
namespace {

// round(x × scale) with ties to even, the product exact, clipped to 16 bits.
inline int16_t AudioSampleFromValue(float x, float scale) {
  double d = static_cast<double>(x) * static_cast<double>(scale);
  // Clipping before rounding gives the same integers: rounding is monotonic.
  d = d >= -32768.0 ? d : -32768.0;  // also catches NaN
  d = d <= 32767.0 ? d : 32767.0;
  // Adding and removing 1.5 × 2^52 rounds to an integer in the current (nearest-even) mode.
  d = (d + 6755399441055744.0) - 6755399441055744.0;
  return static_cast<int16_t>(static_cast<int32_t>(d));
}

}  // namespace

// block[i] = floor((tail[i] × (k − i) + block[i] × i) / k) for i < k (k a
// power of two).
void BlendAudioOverlap(const int16_t* tail, int16_t* block, uint32_t k);

}  // namespace dova
