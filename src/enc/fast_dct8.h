// The scaled 8-point DCT (the arithmetic-saving factorisation) shared by the
// forward transform's tiers: outputs are the DCT up to a fixed factor per
// output. T is float, or four floats transformed side by side with the same
// operations in the same order (so with the same results). Internal linkage:
// each tier's file compiles its own copy with its own flags.
#pragma once

namespace dova {
namespace {

template <typename T>
inline void FastDct8(T* d, int step) {
  T tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
  T tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
  T tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
  T tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];
  T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * step] = tmp10 - tmp11;
  T z1 = (tmp12 + tmp13) * 0.707106781f;
  d[2 * step] = tmp13 + z1;
  d[6 * step] = tmp13 - z1;
  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  T z5 = (tmp10 - tmp12) * 0.382683433f;
  T z2 = 0.541196100f * tmp10 + z5;
  T z4 = 1.306562965f * tmp12 + z5;
  T z3 = tmp11 * 0.707106781f;
  T z11 = tmp7 + z3, z13 = tmp7 - z3;
  d[5 * step] = z13 + z2;
  d[3 * step] = z13 - z2;
  d[step] = z11 + z4;
  d[7 * step] = z11 - z4;
}

}  // namespace
}  // namespace dova
