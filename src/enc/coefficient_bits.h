// The exact number of bits WriteCoefficients spends on a block, without
// walking its group list: every group's flags depend only on the top bit
// planes of the positions it covers, so the count is a sum over the groups.
#pragma once
#include <cstdint>

#include "enc/forward_kernels.h"

namespace dova {

// Highest set bit of |v|, -1 for zero, without a branch (2|v| + 1 is never
// zero and has one bit more than |v|).
inline int CoefficientTop(int16_t v) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
  return 30 - __builtin_clz(2 * m + 1);
}

// A block's coefficients (coding order, position 0 ignored) reduced to what
// their bit count depends on; one position can be changed and the block
// counted again cheaply.
class CoefficientBitCount {
 public:
  CoefficientBitCount(const int16_t value[64], const ForwardKernels& k);
  void Change(int k, int16_t value);
  uint32_t Bits() const;
  // Bits() after position k (1 to 63), whose magnitude is a power of two,
  // shrinks by one unit, given bits == Bits(); nothing is changed. Cheaper
  // than Change and Bits: only the group holding k is counted again.
  uint32_t BitsIfShrunk(int k, uint32_t bits) const;
  // Bit k set for each position k (1 to 63) holding 1 or -1.
  uint64_t Units() const { return t_.units; }

 private:
  void UpdateQuad(int i);
  int TopPlane() const;
  int Max(int first, int count) const;
  uint32_t QuadThenGroup16(int first, int s) const;

  void CountGroups();

  CoefficientTops t_;
  int plane_ = -1;               // the first plane coded: the largest top
  uint32_t group_bits_[3] = {};  // the three quad-then-group entries' bits from that plane
};

// Bits of WriteCoefficients(value).
inline uint32_t CoefficientBits(const int16_t value[64], const ForwardKernels& k) {
  return CoefficientBitCount(value, k).Bits();
}

}  // namespace dova
