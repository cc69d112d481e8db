#include "enc/coefficient_bits.h"

namespace dova {

// Every non-zero coefficient spends its magnitude below the top bit and a
// sign when it becomes significant: top + 1 bits.
CoefficientBitCount::CoefficientBitCount(const int16_t value[64], const ForwardKernels& k) {
  k.coefficient_tops(value, t_);
  plane_ = TopPlane();
  CountGroups();
}

void CoefficientBitCount::CountGroups() {
  if (plane_ < 0) return;
  for (int g = 0; g < 3; ++g) group_bits_[g] = QuadThenGroup16(5 * g, plane_);
}

void CoefficientBitCount::UpdateQuad(int i) {
  int m = -1, sum = 0;
  for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
    m = t_.top[k] > m ? t_.top[k] : m;
    sum += t_.top[k] < 0 ? 0 : t_.top[k];
  }
  t_.quad_top[i] = static_cast<int8_t>(m);
  t_.quad_sum[i] = static_cast<uint8_t>(sum);
}

void CoefficientBitCount::Change(int k, int16_t value) {
  t_.value_bits -= static_cast<uint32_t>(t_.top[k] + 1);
  t_.top[k] = static_cast<int8_t>(CoefficientTop(value));
  t_.value_bits += static_cast<uint32_t>(t_.top[k] + 1);
  t_.units = (t_.units & ~(uint64_t{1} << k)) | uint64_t{t_.top[k] == 0} << k;
  if (k >= 4) UpdateQuad((k - 4) / 4);
  // A new first plane changes every entry's count; otherwise only the
  // entry holding k (the three singles are counted in Bits()).
  const int plane = TopPlane();
  if (plane != plane_) {
    plane_ = plane;
    CountGroups();
  } else if (k >= 4 && plane_ >= 0) {
    const int g = (k - 4) / 20;
    group_bits_[g] = QuadThenGroup16(5 * g, plane_);
  }
}

namespace {

// A quad examined in plane p spends a flag per position, and each position
// not yet significant becomes a single visited from plane p - 1 until it is
// coded in its own top plane (or plane 0 passes): p - top flags more.
// Visited from plane s, it first spends a flag per plane until p = its top.
// top and sum: the quad's largest top and the sum of its tops counted from 0.
uint32_t QuadBits(int top, int sum, int s) {
  if (top < 0) return static_cast<uint32_t>(s + 1);
  return static_cast<uint32_t>(s - top + 1 + 4 + 4 * top - sum);
}

int MaxOf(const int8_t* tops, int count) {
  int m = -1;
  for (int i = 0; i < count; ++i) m = tops[i] > m ? tops[i] : m;
  return m;
}

// A quad and the group of 16 after it (five quads), examined together until
// one of the twenty becomes significant; then the quad is coded and the
// group split off, visited from that plane: in the plane it becomes
// significant in, the group splits into four quads visited from there.
uint32_t QuadThenGroup16Bits(const int8_t tops[5], const uint8_t sums[5], int s) {
  int p = MaxOf(tops, 5);
  if (p < 0) return static_cast<uint32_t>(s + 1);
  uint32_t bits = static_cast<uint32_t>(s - p + 1 + 4 + 4 * p - sums[0]);
  int g = MaxOf(tops + 1, 4);
  if (g < 0) return bits + static_cast<uint32_t>(p + 1);
  bits += static_cast<uint32_t>(p - g + 1);
  for (int i = 1; i < 5; ++i) bits += QuadBits(tops[i], sums[i], g);
  return bits;
}

}  // namespace

int CoefficientBitCount::Max(int first, int count) const { return MaxOf(t_.quad_top + first, count); }

uint32_t CoefficientBitCount::QuadThenGroup16(int first, int s) const {
  return QuadThenGroup16Bits(t_.quad_top + first, t_.quad_sum + first, s);
}

int CoefficientBitCount::TopPlane() const {
  int s = Max(0, 15);
  for (int k = 1; k < 4; ++k) s = t_.top[k] > s ? t_.top[k] : s;
  return s;
}

uint32_t CoefficientBitCount::BitsIfShrunk(int k, uint32_t bits) const {
  const int top = t_.top[k], shrunk = top - 1;
  const int s = plane_;
  // The new top of k's quad, and its sum of tops.
  int q = -1, quad_top = 0, quad_sum = 0;
  if (k >= 4) {
    q = (k - 4) / 4;
    quad_top = -1;
    for (int j = 4 + 4 * q; j < 8 + 4 * q; ++j) {
      int t = j == k ? shrunk : t_.top[j];
      quad_top = t > quad_top ? t : quad_top;
      quad_sum += t < 0 ? 0 : t;
    }
  }
  if (top == s) {
    // k may have held the first plane alone: the plane count then changes
    // everywhere, and the block is counted in full.
    int ns = k >= 4 ? quad_top : shrunk;
    for (int i = 0; i < 15; ++i)
      if (i != q) ns = t_.quad_top[i] > ns ? t_.quad_top[i] : ns;
    for (int j = 1; j < 4; ++j)
      if (j != k) ns = t_.top[j] > ns ? t_.top[j] : ns;
    if (ns != s) {
      CoefficientBitCount changed = *this;
      changed.Change(k, static_cast<int16_t>(top == 0 ? 0 : 1 << shrunk));
      return changed.Bits();
    }
  }
  bits -= 1;  // one magnitude bit (or the sign of a unit) fewer
  if (k < 4) return bits + static_cast<uint32_t>((top < 0 ? 0 : top) - (shrunk < 0 ? 0 : shrunk));
  const int g = q / 5, first = 5 * g;
  int8_t tops[5];
  uint8_t sums[5];
  for (int i = 0; i < 5; ++i) {
    tops[i] = t_.quad_top[first + i];
    sums[i] = t_.quad_sum[first + i];
  }
  tops[q - first] = static_cast<int8_t>(quad_top);
  sums[q - first] = static_cast<uint8_t>(quad_sum);
  return bits - group_bits_[g] + QuadThenGroup16Bits(tops, sums, s);
}

uint32_t CoefficientBitCount::Bits() const {
  const int s = plane_;
  uint32_t bits = 4 + t_.value_bits;
  if (s < 0) return bits;
  // The first plane coded is the top of the largest magnitude (at most 14).
  for (int k = 1; k < 4; ++k) bits += static_cast<uint32_t>(s + 1 - (t_.top[k] < 0 ? 0 : t_.top[k]));
  return bits + group_bits_[0] + group_bits_[1] + group_bits_[2];
}

}  // namespace dova
