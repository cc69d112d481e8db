// Every vector tier of the audio kernels against the plain routines, bit for
// bit: the FFT and the passes around it on random data of each size, the
// sample conversion on
// random values and the extremes (clipping, ties, NaN), with guard samples
// around the output that must stay untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "audio/audio_kernels.h"
#include "audio/audio_transform.h"
#include "base/cpu.h"

namespace dova {
namespace {

// A vector tier by name and the CPU flag it needs; tiers the CPU lacks are skipped.
struct Tier {
  const char* name;
  uint32_t flags;
};
constexpr Tier kTiers[] = {{"avx2", kCpuAvx2}};

std::vector<float> RandomFloats(size_t n, uint32_t seed, float range) {
  // Fixed seeds make each case repeatable; values are uniform in [-range, range).
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-range, range);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

TEST(AudioKernels, VectorTransformPassesMatchPlain) {
  const AudioKernels plain = MakeAudioKernels(0);
  for (const Tier& tier : kTiers) {
    if (!(DetectedCpuFlags() & tier.flags)) continue;
    const AudioKernels vec = MakeAudioKernels(tier.flags);
    for (uint32_t n : {8u, 16u, 32u, 64u, 128u, 512u, 2048u, 4096u}) {
      // AudioTransformBytes(n) / 4 + 1 floats cover the byte count even when it is not a multiple
      // of 4.
      std::vector<float> storage(AudioTransformBytes(n) / 4 + 1);
      AudioTransform t;
      BuildAudioTransform(&t, n, storage.data());
      // m complex points; the seed changes with both size and tier.
      const uint32_t m = n / 2, seed = n * 31 + tier.flags;
      std::vector<float> re = RandomFloats(m, seed, 1e4f), im = RandomFloats(m, seed + 1, 1e4f);
      std::vector<float> re2 = re, im2 = im;
      plain.fft(re.data(), im.data(), t.fft_twiddle_re, t.fft_twiddle_im, m);
      vec.fft(re2.data(), im2.data(), t.fft_twiddle_re, t.fft_twiddle_im, m);
      // memcmp compares bit patterns, so even -0.0 against 0.0, or a different NaN, counts as a
      // mismatch.
      EXPECT_EQ(0, std::memcmp(re.data(), re2.data(), 4 * m)) << "fft " << tier.name << " m=" << m << " seed=" << seed;
      EXPECT_EQ(0, std::memcmp(im.data(), im2.data(), 4 * m)) << "fft " << tier.name << " m=" << m << " seed=" << seed;

      std::vector<float> values = RandomFloats(n, seed + 2, 1e4f);
      // Real parts take the first m + 1 floats and imaginary parts the next m + 1.
      std::vector<float> x(2 * (m + 1), 0.0f), x2 = x;
      plain.dct_spectrum(values.data(), n, t.dct_twiddle_re, t.dct_twiddle_im, x.data(), x.data() + m + 1);
      vec.dct_spectrum(values.data(), n, t.dct_twiddle_re, t.dct_twiddle_im, x2.data(), x2.data() + m + 1);
      EXPECT_EQ(0, std::memcmp(x.data(), x2.data(), 4 * x.size()))
          << "dct_spectrum " << tier.name << " n=" << n << " seed=" << seed + 2;

      x = RandomFloats(2 * (m + 1), seed + 3, 1e4f);
      // Outputs are m real values at z and m imaginary values at z + m; the two 7.0 values past 2m
      // must survive the vector tier.
      std::vector<float> z(2 * m + 2, 7.0f), z2 = z;  // two guard values past the end
      plain.hermitian(x.data(), x.data() + m + 1, t.half_twiddle_re, t.half_twiddle_im, z.data(), z.data() + m, m);
      vec.hermitian(x.data(), x.data() + m + 1, t.half_twiddle_re, t.half_twiddle_im, z2.data(), z2.data() + m, m);
      EXPECT_EQ(0, std::memcmp(z.data(), z2.data(), 4 * z.size()))
          << "hermitian " << tier.name << " m=" << m << " seed=" << seed + 3;
      EXPECT_EQ(z2[2 * m], 7.0f);
      EXPECT_EQ(z2[2 * m + 1], 7.0f);
    }
  }
}

TEST(AudioKernels, VectorConversionMatchesPlain) {
  const AudioKernels plain = MakeAudioKernels(0);
  // Ties, the edges of the int16 range, huge values, infinities and NaN.
  const float extremes[] = {0.0f, -0.0f, 2.5f, 3.5f, -2.5f, -3.5f, 32767.4f, 32767.5f, 32768.0f, -32768.5f,
                            -32769.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  constexpr uint32_t kGuard = 16;
  constexpr int16_t kGuardValue = 0x5a5a;
  for (const Tier& tier : kTiers) {
    if (!(DetectedCpuFlags() & tier.flags)) continue;
    const AudioKernels vec = MakeAudioKernels(tier.flags);
    // Counts straddle multiples of 8, so both full vectors and leftover tails run.
    for (uint32_t count : {1u, 7u, 8u, 9u, 31u, 512u, 2048u}) {
      for (float scale : {1.0f, 0.0441941738f, 3.0f}) {
        const uint32_t seed = count * 7 + tier.flags;
        std::vector<float> left = RandomFloats(count, seed, 2e5f), right = RandomFloats(count, seed + 1, 2e5f);
        // Extremes go at the start of left and, reversed, at the end of right, as many as count
        // allows.
        for (uint32_t i = 0; i < count && i < std::size(extremes); ++i) {
          left[i] = extremes[i];
          right[count - 1 - i] = extremes[i];
        }
        for (bool stereo : {false, true}) {
          const uint32_t samples = stereo ? 2 * count : count;
          // want and got start equal, guards included, so the whole-vector comparison covers the
          // guards too; the loop below points straight at a stray write.
          std::vector<int16_t> want(samples + 2 * kGuard, kGuardValue), got = want;
          if (stereo) {
            plain.convert_stereo(left.data(), right.data(), count, scale, want.data() + kGuard);
            vec.convert_stereo(left.data(), right.data(), count, scale, got.data() + kGuard);
          } else {
            plain.convert_mono(left.data(), count, scale, want.data() + kGuard);
            vec.convert_mono(left.data(), count, scale, got.data() + kGuard);
          }
          EXPECT_EQ(want, got) << (stereo ? "convert_stereo " : "convert_mono ") << tier.name << " count=" << count
                               << " scale=" << scale << " seed=" << seed;
          for (uint32_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(got[i], kGuardValue);
            ASSERT_EQ(got[kGuard + samples + i], kGuardValue);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dova
