// The fast transforms against their defining sums on random coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/audio_transform.h"

namespace dova {
namespace {

// Holds the float buffer the transform is built in: AudioTransformBytes rounded down to whole
// floats plus one. The buffer must outlive t.
struct Transform {
  explicit Transform(uint32_t n) : storage(AudioTransformBytes(n) / 4 + 1) {
    BuildAudioTransform(&t, n, storage.data());
  }
  std::vector<float> storage;
  AudioTransform t;
};

// cos(2π i / period) for i < period, in extended precision.
std::vector<long double> CosineTable(size_t period) {
  std::vector<long double> c(period);
  for (size_t i = 0; i < period; ++i) c[i] = std::cos(2 * std::numbers::pi_v<long double> * i / period);
  return c;
}

std::vector<double> DirectDct(const std::vector<float>& a) {
  const size_t n = a.size();
  // With a period of 4N, the index j(2k + 1) mod 4N gives cos(π j(2k + 1) / 2N) exactly from the
  // table.
  const std::vector<long double> c = CosineTable(4 * n);  // angle π j (2k + 1) / 2N
  std::vector<double> x(n);
  for (size_t k = 0; k < n; ++k) {
    long double s = 0;
    // a[0] is not halved, so a DC-only input comes out as a constant equal to a[0].
    for (size_t j = 0; j < n; ++j) s += a[j] * c[(j * (2 * k + 1)) % (4 * n)];
    x[k] = static_cast<double>(s);
  }
  return x;
}

// Input layout: a[0] is DC, a[1] the Nyquist term, and a[2j], a[2j+1] are the cosine and sine
// parts of bin j. DC and Nyquist enter at half weight, with Nyquist alternating in sign as (−1)^k.
std::vector<double> DirectRealDft(const std::vector<float>& a) {
  const size_t n = a.size();
  const std::vector<long double> c = CosineTable(n);
  std::vector<double> x(n);
  for (size_t k = 0; k < n; ++k) {
    long double s = (a[0] + a[1] * c[(n / 2 * k) % n]) / 2;
    for (size_t j = 1; j < n / 2; ++j) {
      size_t i = (j * k) % n;
      s += a[2 * j] * c[i] + a[2 * j + 1] * c[(i + 3 * n / 4) % n];  // sin θ = cos(θ − π/2)
    }
    x[k] = static_cast<double>(s);
  }
  return x;
}

// The seed is fixed per size and kind, so a failure reproduces.
std::vector<float> RandomValues(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

// Largest error relative to the signal's RMS.
double RelativeError(const std::vector<float>& got, const std::vector<double>& want) {
  double err = 0, energy = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::fabs(got[i] - want[i]));
    energy += want[i] * want[i];
  }
  return err / std::sqrt(energy / want.size());
}

TEST(AudioTransform, InverseTransformsMatchTheirSums) {
  for (uint32_t n : {8u, 64u, 512u, 1024u, 2048u, 4096u}) {
    for (bool dct : {true, false}) {
      Transform t(n);
      // The seed n·2 + dct differs for every size and kind.
      std::vector<float> a = RandomValues(n, n * 2 + dct);
      std::vector<double> want = dct ? DirectDct(a) : DirectRealDft(a);
      std::vector<float> got = a;
      if (dct) {
        InverseDct(t.t, got.data());
      } else {
        InverseRealDft(t.t, got.data());
      }
      EXPECT_LT(RelativeError(got, want), 2e-5) << "n=" << n << (dct ? " DCT" : " DFT");
    }
  }
}

// Forward then inverse must return the input with no leftover scale factor.
TEST(AudioTransform, ForwardTransformsInvertTheInverse) {
  for (uint32_t n : {8u, 512u, 4096u}) {
    for (bool dct : {true, false}) {
      Transform t(n);
      std::vector<float> x = RandomValues(n, n + 7 * dct);
      std::vector<float> v = x;
      if (dct) {
        ForwardDct(t.t, v.data());
        InverseDct(t.t, v.data());
      } else {
        ForwardRealDft(t.t, v.data());
        InverseRealDft(t.t, v.data());
      }
      std::vector<double> want(x.begin(), x.end());
      EXPECT_LT(RelativeError(v, want), 2e-5) << "n=" << n << (dct ? " DCT" : " DFT");
    }
  }
}

// Every j > 0 term is zero, so each output equals a[0] exactly.
TEST(AudioTransform, DcOnlyDctIsConstant) {
  Transform t(2048);
  std::vector<float> a(2048, 0.0f);
  a[0] = 1234.5f;
  InverseDct(t.t, a.data());
  for (float v : a) ASSERT_FLOAT_EQ(v, 1234.5f);
}

}  // namespace
}  // namespace dova
