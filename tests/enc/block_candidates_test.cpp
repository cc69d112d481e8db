// Transform candidates trim coefficients by rate and distortion. Over a set
// of photograph-like blocks the trimmed levels must cost less than the
// rounded ones they came from, the cost being the block's true one: the
// squared error of the decoder's reconstruction against the samples the
// block stands for, plus lambda times the bits. For a scaled area that error
// is the one the whole 16x16 area shows, where each half-resolution sample
// covers four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "enc/block_candidates.h"
#include "enc/coefficient_bits.h"
#include "enc/forward_transform.h"
#include "enc/plane_values.h"
#include "video/inverse_transform.h"
#include "video/quant_tables.h"
#include "video/scan_orders.h"

namespace dova {
namespace {

struct Kernels {
  DistanceKernels distance;
  ForwardKernels forward;
  CandidateKernels candidate;
  Kernels() {
    FillPlainDistanceKernels(distance);
    FillPlainForwardKernels(forward);
    FillPlainCandidateKernels(candidate);
  }
};

// A gradient with waves of a few periods, differing with the seed.
uint8_t Sample(int x, int y, int seed) {
  double v = 90 + 2.5 * x + 1.5 * y + 22 * std::sin(x * (0.35 + 0.05 * seed) + y * 0.2) +
             14 * std::cos(y * (0.55 - 0.04 * seed) - x * 0.15 * seed);
  return static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
}

TEST(TransformCandidates, TrimmedLevelsCostLessOnTheSamplesTheyStandFor) {
  const Kernels k;
  SymbolCosts costs;
  costs.Reset();
  RateModel rate;
  rate.From(costs, false);
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled areas" : "blocks");
    double saved = 0;  // in lambdas, over all cases
    int trimmed = 0;   // coefficients trimmed: the check must have some to judge
    for (int q : {3, 6, 9}) {
      for (int seed = 0; seed < 4; ++seed) {
        // The samples the block stands for, and the 8x8 block it codes.
        uint8_t full[256], in[64];
        const int side = scaled ? 16 : 8;
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x) full[y * side + x] = Sample(x, y, seed);
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c) {
            const uint8_t* p = full + (scaled ? r * 32 + c * 2 : r * 8 + c);
            in[r * 8 + c] = scaled ? static_cast<uint8_t>((p[0] + p[1] + p[16] + p[17] + 2) >> 2) : p[0];
          }
        const float step = 1.0f / InverseSteps(false, q)[0];
        CandidateContext ctx{&rate, &k.distance, &k.forward, &k.candidate, 0.4f * step * step, false, 0, 0};
        const BlockTarget target{scaled ? full : in, scaled};
        BlockChoice chosen;
        TryIntra(ctx, in, q, target, 1e300, chosen);
        ASSERT_LT(chosen.cost, 1e300);

        auto true_cost = [&](const int16_t coding[64]) {
          int16_t raster[64];
          for (int i = 0; i < 64; ++i) raster[kCoefficientOrder[i]] = coding[i];
          uint8_t recon[64];
          InverseTransformPut(recon, 8, raster, GetQuantTables().intra[q]);
          return ctx.Sse(target, recon) + ctx.lambda * static_cast<double>(CoefficientBits(coding, k.forward));
        };
        int16_t samples[64], rounded[64], rounded_coding[64];
        for (int i = 0; i < 64; ++i) samples[i] = in[i];
        float dct[64];
        k.forward.forward_dct(samples, dct);
        Quantise(k.forward, dct, InverseSteps(false, q), 0.5f, 0.45f, 0, 2047, rounded);
        for (int i = 0; i < 64; ++i) {
          rounded_coding[i] = rounded[kCoefficientOrder[i]];
          trimmed += rounded_coding[i] != chosen.coefficients[i];
        }
        saved += (true_cost(rounded_coding) - true_cost(chosen.coefficients)) / ctx.lambda;
      }
    }
    EXPECT_GT(trimmed, 0);
    EXPECT_GT(saved, 0);
  }
}

}  // namespace
}  // namespace dova
