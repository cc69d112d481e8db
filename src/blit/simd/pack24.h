// Byte-shuffle masks that pack four groups of four 32-bit pixels (48 bytes
// of their low three bytes) into three 16-byte stores: output o takes its
// bytes from group o (its tail) and group o + 1 (its head), one mask each.
#pragma once
#include <array>
#include <cstdint>

namespace dova {

struct Pack24Masks {
  alignas(32) int8_t tail[3][32];  // from group o, both 128-bit lanes alike
  alignas(32) int8_t head[3][32];  // from group o + 1
};

constexpr Pack24Masks MakePack24Masks() {
  Pack24Masks m{};
  for (int o = 0; o < 3; ++o)
    for (int j = 0; j < 32; ++j)
      for (int g = 0; g < 2; ++g) {
        // Byte t of the packed group o + g lands at output byte 16 o + j.
        const int t = 16 * o + (j & 15) - 12 * (o + g);
        const int8_t from = t >= 0 && t < 12 ? static_cast<int8_t>(t / 3 * 4 + t % 3) : int8_t{-128};
        (g ? m.head : m.tail)[o][j] = from;
      }
  return m;
}

inline constexpr Pack24Masks kPack24 = MakePack24Masks();

}  // namespace dova
