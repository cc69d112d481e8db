#include "video/inverse_transform.h"

namespace dova {
namespace {

// Signed 32-bit operations that wrap instead of overflowing.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t MulShift(int32_t a, int32_t k) { return Mul(a, k) >> 11; }

// The butterfly over t[0], t[step], ..., t[7 * step], results in place.
inline void Butterfly(int32_t* t, int step) {
  int32_t t0 = t[0], t1 = t[step], t2 = t[2 * step], t3 = t[3 * step];
  int32_t t4 = t[4 * step], t5 = t[5 * step], t6 = t[6 * step], t7 = t[7 * step];
  int32_t a0 = Add(t0, t4), a1 = Sub(t0, t4), a2 = Add(t2, t6);
  int32_t e = Sub(MulShift(Sub(t2, t6), 2896), a2);
  int32_t b0 = Add(a0, a2), b3 = Sub(a0, a2), b1 = Add(a1, e), b2 = Sub(a1, e);
  int32_t s35 = Add(t3, t5), e53 = Sub(t5, t3), s17 = Add(t1, t7), e17 = Sub(t1, t7);
  int32_t s = Add(s17, s35);
  int32_t u = MulShift(Add(e17, e53), 3784);
  int32_t o1 = Add(Sub(MulShift(e53, -5352), s), u);
  int32_t o2 = Sub(MulShift(Sub(s17, s35), 2896), o1);
  int32_t o3 = Add(Sub(MulShift(e17, 2217), u), o2);
  t[0] = Add(b0, s);
  t[step] = Add(b1, o1);
  t[2 * step] = Add(b2, o2);
  t[3 * step] = Sub(b3, o3);
  t[4 * step] = Add(b3, o3);
  t[5 * step] = Sub(b2, o2);
  t[6 * step] = Sub(b1, o1);
  t[7 * step] = Sub(b0, s);
}

}  // namespace

int32_t DcOnlyOutput(int16_t dc, int32_t factor0) {
  return Add(Mul(dc, factor0) >> 11, 127) >> 8;
}

void InverseTransform(const int16_t coefficients[64], const int32_t factors[64], int32_t out[64]) {
  for (int i = 0; i < 64; ++i) out[i] = Mul(coefficients[i], factors[i]) >> 11;
  for (int c = 0; c < 8; ++c) {
    int32_t* column = out + c;
    // A column with nothing below row 0 becomes eight copies of row 0.
    if ((column[8] | column[16] | column[24] | column[32] | column[40] | column[48] | column[56]) == 0) {
      for (int r = 1; r < 8; ++r) column[8 * r] = column[0];
      continue;
    }
    Butterfly(column, 8);
  }
  for (int r = 0; r < 8; ++r) {
    int32_t* row = out + 8 * r;
    Butterfly(row, 1);
    for (int k = 0; k < 8; ++k) row[k] = Add(row[k], 127) >> 8;
  }
}

void InverseTransformPut(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64]) {
  int32_t out[64];
  InverseTransform(coefficients, factors, out);
  for (int r = 0; r < 8; ++r, target += stride)
    for (int k = 0; k < 8; ++k) target[k] = static_cast<uint8_t>(out[8 * r + k]);
}

void InverseTransformAdd(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                         const int32_t factors[64], const uint8_t prediction[64]) {
  int32_t out[64];
  InverseTransform(coefficients, factors, out);
  for (int r = 0; r < 8; ++r, target += stride)
    for (int k = 0; k < 8; ++k)
      target[k] = static_cast<uint8_t>(static_cast<uint32_t>(prediction[8 * r + k]) + static_cast<uint32_t>(out[8 * r + k]));
}

void InverseTransformPutScaled(uint8_t* target, uint32_t stride, const int16_t coefficients[64],
                               const int32_t factors[64], uint32_t rows) {
  int32_t out[64];
  InverseTransform(coefficients, factors, out);
  for (uint32_t y = 0; y < rows; ++y, target += stride)
    for (int k = 0; k < 16; ++k) target[k] = static_cast<uint8_t>(out[8 * (y / 2) + k / 2]);
}

}  // namespace dova
