#include "enc/forward_transform.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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
// T is float, or four floats transformed side by side with the same
// operations in the same order (so with the same results).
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

#if defined(__SSE2__)
struct Four {
  __m128 v;
};
inline Four operator+(Four a, Four b) { return {_mm_add_ps(a.v, b.v)}; }
inline Four operator-(Four a, Four b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Four operator*(Four a, float k) { return {_mm_mul_ps(a.v, _mm_set1_ps(k))}; }
inline Four operator*(float k, Four a) { return {_mm_mul_ps(_mm_set1_ps(k), a.v)}; }

// An 8x8 block as m[row * 2 + half], half holding columns 4 * half ...
// 4 * half + 3; transposed in place.
void Transpose(Four m[16]) {
  _MM_TRANSPOSE4_PS(m[0].v, m[2].v, m[4].v, m[6].v);
  _MM_TRANSPOSE4_PS(m[9].v, m[11].v, m[13].v, m[15].v);
  _MM_TRANSPOSE4_PS(m[1].v, m[3].v, m[5].v, m[7].v);
  _MM_TRANSPOSE4_PS(m[8].v, m[10].v, m[12].v, m[14].v);
  for (int r = 0; r < 4; ++r) std::swap(m[r * 2 + 1], m[(r + 4) * 2]);
}
#endif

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
#if defined(__SSE2__)
  // The rows are transformed as the columns of the transposed block, four
  // rows side by side, then the columns four side by side.
  Four m[16];
  for (int r = 0; r < 8; ++r) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r * 8));
    m[r * 2].v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    m[r * 2 + 1].v = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
  }
  Transpose(m);
  FastDct8(m, 2);
  FastDct8(m + 1, 2);
  Transpose(m);
  FastDct8(m, 2);
  FastDct8(m + 1, 2);
  for (int i = 0; i < 16; ++i) _mm_storeu_ps(out + i * 4, _mm_mul_ps(m[i].v, _mm_loadu_ps(norm.factor + i * 4)));
#else
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  FastDct(out);
  for (int i = 0; i < 64; ++i) out[i] *= norm.factor[i];
#endif
}

const float* InverseSteps(bool inter, int q) { return GetSteps().inverse[inter ? 1 : 0][q]; }

bool Quantise(const float dct[64], const float inverse_step[64], float dc_round, float ac_round, int32_t dc_min,
              int32_t dc_max, int16_t out[64]) {
  float dc = dct[0] * inverse_step[0];
  int32_t d = static_cast<int32_t>(std::floor(dc + dc_round));
  out[0] = static_cast<int16_t>(d < dc_min ? dc_min : d > dc_max ? dc_max : d);
  bool any = false;
#if defined(__SSE2__)
  const __m128 round = _mm_set1_ps(ac_round), cap = _mm_set1_ps(32767.0f), sign = _mm_set1_ps(-0.0f);
  auto magnitude = [&](int i) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(dct + i), _mm_loadu_ps(inverse_step + i));
    __m128i m = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_andnot_ps(sign, v), round), cap));
    __m128i negative = _mm_castps_si128(_mm_cmplt_ps(v, _mm_setzero_ps()));
    return _mm_sub_epi32(_mm_xor_si128(m, negative), negative);
  };
  __m128i seen = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 8) {
    __m128i eight = _mm_packs_epi32(magnitude(i), magnitude(i + 4));
    if (i == 0) eight = _mm_insert_epi16(eight, out[0], 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), eight);
    seen = _mm_or_si128(seen, i == 0 ? _mm_insert_epi16(eight, 0, 0) : eight);
  }
  any = _mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) != 0xFFFF;
#else
  for (int i = 1; i < 64; ++i) {
    float v = dct[i] * inverse_step[i];
    float a = std::fabs(v) + ac_round;
    int32_t m = a >= 32767.0f ? 32767 : static_cast<int32_t>(a);
    out[i] = static_cast<int16_t>(v < 0 ? -m : m);
    any |= m != 0;
  }
#endif
  return any;
}

}  // namespace dova
