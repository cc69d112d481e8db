#include "enc/coefficient_bits.h"

#include <initializer_list>

namespace dova {
namespace {

// Highest set bit of |v|, -1 for zero, without a branch (2|v| + 1 is never
// zero and has one bit more than |v|).
inline int Top(int16_t v) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
  return 30 - __builtin_clz(2 * m + 1);
}

}  // namespace

// Every non-zero coefficient spends its magnitude below the top bit and a
// sign when it becomes significant: top + 1 bits.
CoefficientBitCount::CoefficientBitCount(const int16_t value[64]) {
  top_[0] = -1;
  int value_bits = 0;
  for (int k = 1; k < 4; ++k) {
    top_[k] = static_cast<int8_t>(Top(value[k]));
    value_bits += top_[k] + 1;
  }
  for (int i = 0; i < 15; ++i) {
    int m = -1, sum = 0;
    for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
      int top = Top(value[k]);
      top_[k] = static_cast<int8_t>(top);
      value_bits += top + 1;
      m = top > m ? top : m;
      sum += top < 0 ? 0 : top;
    }
    quad_top_[i] = static_cast<int8_t>(m);
    quad_sum_[i] = static_cast<uint8_t>(sum);
  }
  value_bits_ = static_cast<uint32_t>(value_bits);
}

void CoefficientBitCount::UpdateQuad(int i) {
  int m = -1, sum = 0;
  for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
    m = top_[k] > m ? top_[k] : m;
    sum += top_[k] < 0 ? 0 : top_[k];
  }
  quad_top_[i] = static_cast<int8_t>(m);
  quad_sum_[i] = static_cast<uint8_t>(sum);
}

void CoefficientBitCount::Change(int k, int16_t value) {
  value_bits_ -= static_cast<uint32_t>(top_[k] + 1);
  top_[k] = static_cast<int8_t>(Top(value));
  value_bits_ += static_cast<uint32_t>(top_[k] + 1);
  if (k >= 4) UpdateQuad((k - 4) / 4);
}

// A quad examined in plane p spends a flag per position, and each position
// not yet significant becomes a single visited from plane p - 1 until it is
// coded in its own top plane (or plane 0 passes): p - top flags more.
// Visited from plane s, it first spends a flag per plane until p = its top.
uint32_t CoefficientBitCount::Quad(int i, int s) const {
  if (quad_top_[i] < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - quad_top_[i] + 1 + 4 + 4 * quad_top_[i] - quad_sum_[i]);
}

int CoefficientBitCount::Max(int first, int count) const {
  int m = -1;
  for (int i = first; i < first + count; ++i) m = quad_top_[i] > m ? quad_top_[i] : m;
  return m;
}

// A group of 16 visited from plane s splits, in the plane it becomes
// significant in, into four quads visited from there.
uint32_t CoefficientBitCount::Group16(int first, int s) const {
  int p = Max(first, 4);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  uint32_t bits = static_cast<uint32_t>(s - p + 1);
  for (int i = first; i < first + 4; ++i) bits += Quad(i, p);
  return bits;
}

// A quad and the group of 16 after it, examined together until one of the
// twenty becomes significant; then the quad is coded and the group split
// off, visited from that plane.
uint32_t CoefficientBitCount::QuadThenGroup16(int first, int s) const {
  int p = Max(first, 5);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - p + 1 + 4 + 4 * p - quad_sum_[first]) + Group16(first + 1, p);
}

uint32_t CoefficientBitCount::Bits() const {
  int s = Max(0, 15);
  for (int k = 1; k < 4; ++k) s = top_[k] > s ? top_[k] : s;
  uint32_t bits = 4 + value_bits_;
  if (s < 0) return bits;
  // The first plane coded is the top of the largest magnitude (at most 14).
  for (int k = 1; k < 4; ++k) bits += static_cast<uint32_t>(s + 1 - (top_[k] < 0 ? 0 : top_[k]));
  for (int first : {0, 5, 10}) bits += QuadThenGroup16(first, s);
  return bits;
}

}  // namespace dova
