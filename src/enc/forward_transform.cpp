#include "enc/forward_transform.h"

#include <cmath>

#include "video/inverse_transform.h"
#include "video/quant_tables.h"

namespace dova {
namespace {

struct Basis {
  float c[8][8];  // c[u][n]: orthonormal DCT-II basis
  Basis() {
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u)
      for (int n = 0; n < 8; ++n)
        c[u][n] = static_cast<float>((u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * u * pi / 16));
  }
};

const Basis& GetBasis() {
  static const Basis basis;
  return basis;
}

struct StepTables {
  float inverse[2][16][64];
};

// A unit coefficient at each position, run through the decoder's inverse
// transform with the q = 0 factors and projected back on the DCT basis, gives
// that position's step; the other tables scale it by their factors.
StepTables BuildSteps() {
  StepTables t{};
  const QuantTables& quant = GetQuantTables();
  constexpr int kProbe = 2048;
  for (int kind = 0; kind < 2; ++kind) {
    const int32_t(*factors)[64] = kind ? quant.inter : quant.intra;
    for (int i = 0; i < 64; ++i) {
      int16_t coefficients[64] = {};
      coefficients[i] = kProbe;
      int32_t samples[64];
      InverseTransform(coefficients, factors[0], samples);
      int16_t in[64];
      for (int k = 0; k < 64; ++k) in[k] = static_cast<int16_t>(samples[k]);
      float dct[64];
      ForwardDct(in, dct);
      double step0 = dct[i] / kProbe;
      for (int q = 0; q < 16; ++q) {
        double step = step0 * factors[q][i] / factors[0][i];
        t.inverse[kind][q][i] = static_cast<float>(1.0 / step);
      }
    }
  }
  return t;
}

const StepTables& GetSteps() {
  static const StepTables steps = BuildSteps();
  return steps;
}

}  // namespace

namespace {

// Scaled 8-point DCT (the arithmetic-saving factorisation): outputs are the
// DCT up to a fixed factor per output, removed by the normalisation below.
inline void FastDct8(float* d, int step) {
  float tmp0 = d[0] + d[7 * step], tmp7 = d[0] - d[7 * step];
  float tmp1 = d[step] + d[6 * step], tmp6 = d[step] - d[6 * step];
  float tmp2 = d[2 * step] + d[5 * step], tmp5 = d[2 * step] - d[5 * step];
  float tmp3 = d[3 * step] + d[4 * step], tmp4 = d[3 * step] - d[4 * step];
  float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * step] = tmp10 - tmp11;
  float z1 = (tmp12 + tmp13) * 0.707106781f;
  d[2 * step] = tmp13 + z1;
  d[6 * step] = tmp13 - z1;
  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  float z5 = (tmp10 - tmp12) * 0.382683433f;
  float z2 = 0.541196100f * tmp10 + z5;
  float z4 = 1.306562965f * tmp12 + z5;
  float z3 = tmp11 * 0.707106781f;
  float z11 = tmp7 + z3, z13 = tmp7 - z3;
  d[5 * step] = z13 + z2;
  d[3 * step] = z13 - z2;
  d[step] = z11 + z4;
  d[7 * step] = z11 - z4;
}

void FastDct(float d[64]) {
  for (int r = 0; r < 8; ++r) FastDct8(d + r * 8, 1);
  for (int c = 0; c < 8; ++c) FastDct8(d + c, 8);
}

// Per output: the factor that turns the fast DCT into the orthonormal one,
// found by transforming each orthonormal basis picture.
struct Normalisation {
  float factor[64];
  Normalisation() {
    const Basis& b = GetBasis();
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        float d[64];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) d[y * 8 + x] = b.c[v][y] * b.c[u][x];
        FastDct(d);
        factor[v * 8 + u] = 1.0f / d[v * 8 + u];
      }
  }
};

}  // namespace

void ForwardDct(const int16_t in[64], float out[64]) {
  static const Normalisation norm;
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  FastDct(out);
  for (int i = 0; i < 64; ++i) out[i] *= norm.factor[i];
}

const float* InverseSteps(bool inter, int q) { return GetSteps().inverse[inter ? 1 : 0][q]; }

bool Quantise(const float dct[64], const float inverse_step[64], float dc_round, float ac_round, int32_t dc_min,
              int32_t dc_max, int16_t out[64]) {
  float dc = dct[0] * inverse_step[0];
  int32_t d = static_cast<int32_t>(std::floor(dc + dc_round));
  out[0] = static_cast<int16_t>(d < dc_min ? dc_min : d > dc_max ? dc_max : d);
  bool any = false;
  for (int i = 1; i < 64; ++i) {
    float v = dct[i] * inverse_step[i];
    float a = std::fabs(v) + ac_round;
    int32_t m = a >= 32767.0f ? 32767 : static_cast<int32_t>(a);
    out[i] = static_cast<int16_t>(v < 0 ? -m : m);
    any |= m != 0;
  }
  return any;
}

}  // namespace dova
