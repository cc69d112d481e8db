/*
 * Cross-fades the held tail into a block's first k samples, with the division by k done as a
 * shift: k = 128 shifts by 7.
 */
#include "audio/audio_output.h"

#include <bit>

namespace dova {

void BlendAudioOverlap(const int16_t* tail, int16_t* block, uint32_t k) {
  const int shift = std::countr_zero(k);
  const int32_t weight = static_cast<int32_t>(k);
  for (int32_t i = 0; i < weight; ++i) {
    int32_t mixed = tail[i] * (weight - i) + block[i] * i;
    block[i] = static_cast<int16_t>(mixed >> shift);  // arithmetic shift: floor division
  }
}

}  // namespace dova
