#include "enc/forward_transform.h"

#include <cmath>

#include "video/inverse_transform.h"
#include "video/quant_tables.h"

namespace dova {
namespace {

struct StepTables {
  float inverse[2][16][64];
};

// A unit coefficient at each position, run through the decoder's inverse
// transform with the q = 0 factors and projected back on the DCT basis, gives
// that position's step; the other tables scale it by their factors.
StepTables BuildSteps() {
  StepTables t{};
  const QuantTables& quant = GetQuantTables();
  ForwardKernels plain;
  FillPlainForwardKernels(plain);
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
      plain.forward_dct(in, dct);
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

const float* InverseSteps(bool inter, int q) { return GetSteps().inverse[inter ? 1 : 0][q]; }

bool Quantise(const ForwardKernels& k, const float dct[64], const float inverse_step[64], float dc_round,
              float ac_round, int32_t dc_min, int32_t dc_max, int16_t out[64]) {
  float dc = dct[0] * inverse_step[0];
  int32_t d = static_cast<int32_t>(std::floor(dc + dc_round));
  out[0] = static_cast<int16_t>(d < dc_min ? dc_min : d > dc_max ? dc_max : d);
  return k.quantise_ac(dct, inverse_step, ac_round, out);
}

}  // namespace dova
