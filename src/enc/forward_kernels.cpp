/*
 * Holds the plain transform-block kernels, the DCT normalisation factors every tier shares, and
 * the choice of kernel table by processor flags. ForwardDctPlain runs the scaled DCT over rows,
 * then columns, then multiplies each output by its factor from DctNormalisation. That table is
 * built once, on first use. The SSE2 table starts as a copy of the plain one, so a kernel its fill
 * leaves unset keeps the plain routine; off x86 that fill sets nothing.
 */
#include "enc/forward_kernels.h"

#include <cmath>

#include "base/cpu.h"
#include "enc/coefficient_bits.h"
#include "enc/fast_dct8.h"

namespace dova {
namespace {

void FastDct(float d[64]) {
  for (int r = 0; r < 8; ++r) FastDct8(d + r * 8, 1);
  for (int c = 0; c < 8; ++c) FastDct8(d + c, 8);
}

// Found by transforming each orthonormal DCT-II basis picture.
struct Normalisation {
  float factor[64];
  Normalisation() {
    const double pi = 3.14159265358979323846;
    float c[8][8];  // c[u][n]: the orthonormal basis
    for (int u = 0; u < 8; ++u)
      for (int n = 0; n < 8; ++n)
        c[u][n] = static_cast<float>((u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * u * pi / 16));
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        float d[64];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) d[y * 8 + x] = c[v][y] * c[u][x];
        FastDct(d);
        // A basis picture has orthonormal output 1 at its own position and 0 elsewhere, so the
        // scaled DCT's output there is that position's scale, and its reciprocal undoes it.
        factor[v * 8 + u] = 1.0f / d[v * 8 + u];
      }
  }
};

void ForwardDctPlain(const int16_t in[64], float out[64]) {
  const float* factor = DctNormalisation();
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  FastDct(out);
  for (int i = 0; i < 64; ++i) out[i] *= factor[i];
}

bool QuantiseAcPlain(const float dct[64], const float inverse_step[64], float ac_round, int16_t out[64]) {
  bool any = false;
  for (int i = 1; i < 64; ++i) {
    float v = dct[i] * inverse_step[i];
    float a = std::fabs(v) + ac_round;
    // Truncating the rounded magnitude: with ac_round 0.5, 2.4 gives 2 and 2.6 gives 3, while a
    // smaller ac_round sends more small values to 0. The cap keeps the cast inside int16_t; out[0]
    // is not written.
    int32_t m = a >= 32767.0f ? 32767 : static_cast<int32_t>(a);
    out[i] = static_cast<int16_t>(v < 0 ? -m : m);
    any |= m != 0;
  }
  return any;
}

void CoefficientTopsPlain(const int16_t value[64], CoefficientTops& out) {
  out.top[0] = -1;
  int value_bits = 0;
  uint64_t units = 0;
  for (int k = 1; k < 4; ++k) {
    out.top[k] = static_cast<int8_t>(CoefficientTop(value[k]));
    value_bits += out.top[k] + 1;
    units |= uint64_t{out.top[k] == 0} << k;
  }
  // Quad i covers positions 4 + 4i to 7 + 4i. For tops 5, 0, -1, -1, quad_top is 5 and quad_sum is
  // 5, since -1 adds nothing.
  for (int i = 0; i < 15; ++i) {
    int m = -1, sum = 0;
    for (int k = 4 + 4 * i; k < 8 + 4 * i; ++k) {
      int top = CoefficientTop(value[k]);
      out.top[k] = static_cast<int8_t>(top);
      value_bits += top + 1;
      units |= uint64_t{top == 0} << k;
      m = top > m ? top : m;
      sum += top < 0 ? 0 : top;
    }
    out.quad_top[i] = static_cast<int8_t>(m);
    out.quad_sum[i] = static_cast<uint8_t>(sum);
  }
  out.value_bits = static_cast<uint32_t>(value_bits);
  out.units = units;
}

}  // namespace

const float* DctNormalisation() {
  static const Normalisation norm;
  return norm.factor;
}

void FillPlainForwardKernels(ForwardKernels& k) {
  k.forward_dct = ForwardDctPlain;
  k.quantise_ac = QuantiseAcPlain;
  k.coefficient_tops = CoefficientTopsPlain;
}

#if !(defined(__x86_64__) || defined(__i386__))
void FillSse2ForwardKernels(ForwardKernels&) {}
#endif

const ForwardKernels& ForwardKernelsFor(uint32_t cpu_flags) {
  static const ForwardKernels plain = [] {
    ForwardKernels k;
    FillPlainForwardKernels(k);
    return k;
  }();
  static const ForwardKernels sse2 = [] {
    ForwardKernels k = plain;
    FillSse2ForwardKernels(k);
    return k;
  }();
  return cpu_flags & kCpuSse2 ? sse2 : plain;
}

}  // namespace dova
