/*
 * Generates two deterministic interleaved 16-bit test sounds and measures the signal-to-noise
 * ratio between two sample vectors. Each generator uses a fixed-seed random engine, so the same
 * arguments always give the same samples. The speech generator carries pitch phase and resonator
 * state from one frame to the next, so its frames must be produced in order. Partials and formants
 * at or above half the sample rate are left out.
 */
#include "test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace dova {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
}

std::vector<int16_t> MusicLikeSignal(uint32_t sample_rate, uint32_t channels, uint32_t frames) {
  // Four notes per second from a minor chord progression, each with six
  // decaying harmonics, plus a soft noise floor.
  static const double kNotes[] = {220.0, 261.63, 329.63, 392.0, 293.66, 349.23, 440.0, 196.0};
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sample_rate;
    // The note index advances every quarter second, and since is the time from the note's start,
    // which drives each harmonic's decay.
    int note = static_cast<int>(t * 4);
    double since = t - note / 4.0;
    for (uint32_t c = 0; c < channels; ++c) {
      double v = 0;
      for (int voice = 0; voice < 2; ++voice) {
        // Voice 1 plays 1.5 times a note three steps further on. The channel index shifts the
        // note, so the right channel differs from the left: for note 0 on channel 0 the voices are
        // 220 Hz and 392 × 1.5 = 588 Hz.
        double f = kNotes[(note + 3 * voice + c) % 8] * (voice ? 1.5 : 1.0);
        for (int h = 1; h <= 6; ++h) {
          // Harmonics only rise with h, so the first one at or past Nyquist ends the loop.
          if (f * h >= sample_rate / 2.0) break;
          // Harmonic h has amplitude 4000/h and decays at 2 + h per second.
          v += std::sin(kTwoPi * f * h * t) * 4000.0 / h * std::exp(-since * (2.0 + h));
        }
      }
      out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v + noise(rng)));
    }
  }
  return out;
}

std::vector<int16_t> SpeechLikeSignal(uint32_t sample_rate, uint32_t channels, uint32_t frames) {
  // A 110-140 Hz glottal pulse train through three resonators whose
  // frequencies glide between vowels; syllables of 0.25 s with pauses, and
  // a hiss in place of every third voiced part.
  static const double kFormants[][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}};
  std::mt19937 rng(11);
  std::normal_distribution<double> hiss(0.0, 1.0);
  double state[3][2] = {};
  double phase = 0;
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sample_rate;
    int syllable = static_cast<int>(t * 4);
    // A half sine over the first 80 % of each syllable; the last 20 % is silent, which gives the
    // pause.
    double within = t * 4 - syllable;
    double envelope = within < 0.8 ? std::sin(std::numbers::pi * within / 0.8) : 0.0;
    double pitch = 110.0 + 30.0 * std::sin(kTwoPi * 0.7 * t);
    // Phase counts pitch cycles; each time it passes 1 a unit pulse excites the resonators.
    phase += pitch / sample_rate;
    double source = 0;
    // Syllables 2, 5, 8 and so on take scaled Gaussian noise as the source instead of pulses.
    if (syllable % 3 == 2) {
      source = hiss(rng) * 0.3;
    } else if (phase >= 1.0) {
      phase -= 1.0;
      source = 1.0;
    }
    const double* a = kFormants[syllable % 4];
    const double* b = kFormants[(syllable + 1) % 4];
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      // Each formant glides linearly from this syllable's vowel to the next vowel's.
      double f = a[k] + (b[k] - a[k]) * within;
      if (f >= sample_rate / 2.0) continue;
      // Two-pole resonator y = x + 2r·cos(ω)·y1 − r²·y2, with a pole radius that gives about 90 Hz
      // bandwidth.
      double r = std::exp(-std::numbers::pi * 90.0 / sample_rate);
      double y = source + 2 * r * std::cos(kTwoPi * f / sample_rate) * state[k][0] - r * r * state[k][1];
      state[k][1] = state[k][0];
      state[k][0] = y;
      // The second and third formants are weighted 1/2 and 1/3.
      v += y / (k + 1);
    }
    v *= 1200.0 * envelope;
    for (uint32_t c = 0; c < channels; ++c) {
      // The right channel is the left at 0.8 gain, clamped to the int16 range before rounding.
      double s = std::clamp(v * (c ? 0.8 : 1.0), -32768.0, 32767.0);
      out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(s));
    }
  }
  return out;
}

double SnrDb(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
  double signal = 0, noise = 0;
  // Only the overlapping length is compared.
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    double d = static_cast<double>(want[i]) - got[i];
    signal += static_cast<double>(want[i]) * want[i];
    noise += d * d;
  }
  // The 1e-9 terms keep the logarithm finite when the noise or the signal is zero.
  return 10 * std::log10((signal + 1e-9) / (noise + 1e-9));
}

}  // namespace dova
