#include "enc/coefficient_bits.h"

#include <initializer_list>

namespace dova {
namespace {

// top[k]: the highest set bit of |value[k]|, -1 for zero.
struct Tops {
  int8_t top[64];
  int Max(int from, int count) const {
    int m = -1;
    for (int k = from; k < from + count; ++k) m = top[k] > m ? top[k] : m;
    return m;
  }
  // A position left unsignificant by a quad examined in plane p becomes a
  // single visited from plane p - 1 until it is coded (or plane 0 passes).
  uint32_t Single(int k, int from_plane) const {
    int t = top[k] < 0 ? 0 : top[k];
    return static_cast<uint32_t>(from_plane + 1 - t);
  }
  // A quad examined in plane p: one flag per position, and the singles it leaves.
  uint32_t QuadAt(int o, int p) const {
    uint32_t bits = 4;
    for (int k = o; k < o + 4; ++k) bits += Single(k, p - 1);
    return bits;
  }
  // A quad visited from plane s: a flag per plane until one of its positions
  // becomes significant, then the quad itself.
  uint32_t Quad(int o, int s) const {
    int p = Max(o, 4);
    if (p < 0) return static_cast<uint32_t>(s + 1);
    return static_cast<uint32_t>(s - p + 1) + QuadAt(o, p);
  }
  // A group of 16 visited from plane s splits into four quads visited from
  // the plane it becomes significant in.
  uint32_t Group16(int o, int s) const {
    int p = Max(o, 16);
    if (p < 0) return static_cast<uint32_t>(s + 1);
    return static_cast<uint32_t>(s - p + 1) + Quad(o, p) + Quad(o + 4, p) + Quad(o + 8, p) + Quad(o + 12, p);
  }
  // The leading quad of 20 positions, then a group of the 16 after it.
  uint32_t QuadThenGroup16(int o, int s) const {
    int p = Max(o, 20);
    if (p < 0) return static_cast<uint32_t>(s + 1);
    return static_cast<uint32_t>(s - p + 1) + QuadAt(o, p) + Group16(o + 4, p);
  }
};

}  // namespace

uint32_t CoefficientBits(const int16_t value[64]) {
  Tops t;
  t.top[0] = -1;
  uint32_t largest = 0, bits = 4;
  for (int k = 1; k < 64; ++k) {
    int32_t v = value[k];
    uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    largest |= m;
    int top = m ? 31 - __builtin_clz(m) : -1;
    if (top > 14) top = 14;
    t.top[k] = static_cast<int8_t>(top);
    bits += static_cast<uint32_t>(top + 1);  // the magnitude below its top bit, and the sign
  }
  if (largest == 0) return bits;
  int s = 31 - __builtin_clz(largest);
  if (s > 14) s = 14;
  for (int k = 1; k <= 3; ++k) bits += t.Single(k, s);
  for (int o : {4, 24, 44}) bits += t.QuadThenGroup16(o, s);
  return bits;
}

}  // namespace dova
