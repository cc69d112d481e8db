// The butterfly of the 8x8 inverse transform over eight values, written once
// for every kind of value: Ops supplies the wrapping 32-bit add and subtract
// and MulShift(a, k) = (low 32 bits of a * k) >> 11, arithmetic. The plain
// routine passes single samples, the vector tiers pass registers holding one
// sample of several columns or rows.
#pragma once

namespace dova {

template <class Ops, class V>
inline void TransformButterfly(V t[8]) {
  V a0 = Ops::Add(t[0], t[4]), a1 = Ops::Sub(t[0], t[4]), a2 = Ops::Add(t[2], t[6]);
  V e = Ops::Sub(Ops::MulShift(Ops::Sub(t[2], t[6]), 2896), a2);
  V b0 = Ops::Add(a0, a2), b3 = Ops::Sub(a0, a2), b1 = Ops::Add(a1, e), b2 = Ops::Sub(a1, e);
  V s35 = Ops::Add(t[3], t[5]), e53 = Ops::Sub(t[5], t[3]);
  V s17 = Ops::Add(t[1], t[7]), e17 = Ops::Sub(t[1], t[7]);
  V s = Ops::Add(s17, s35);
  V u = Ops::MulShift(Ops::Add(e17, e53), 3784);
  V o1 = Ops::Add(Ops::Sub(Ops::MulShift(e53, -5352), s), u);
  V o2 = Ops::Sub(Ops::MulShift(Ops::Sub(s17, s35), 2896), o1);
  V o3 = Ops::Add(Ops::Sub(Ops::MulShift(e17, 2217), u), o2);
  t[0] = Ops::Add(b0, s);
  t[1] = Ops::Add(b1, o1);
  t[2] = Ops::Add(b2, o2);
  t[3] = Ops::Sub(b3, o3);
  t[4] = Ops::Add(b3, o3);
  t[5] = Ops::Sub(b2, o2);
  t[6] = Ops::Sub(b1, o1);
  t[7] = Ops::Sub(b0, s);
}

}  // namespace dova
