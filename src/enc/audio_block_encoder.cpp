/*
 * Codes one audio block: Analyse de-interleaves and transforms each pass and sets a masking level
 * per band, Quantise turns those levels and a precision step into 8-bit band indices and integer
 * coefficients, and PlanRuns uses dynamic programming to cut coefficients 2 ... N − 1 into runs of
 * 8-coefficient groups. CountBits and Write share these steps, so CountBits returns exactly what
 * Write appends at the same precision. Write also gives the decoder the values it codes and
 * returns the decoder's PCM. Analyse must run before either.
 */
#include "enc/audio_block_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "enc/audio_bit_writer.h"

namespace dova {

namespace {

// Quantiser index below which noise is inaudible anyway (about −95 dB of full scale).
constexpr int kFloorIndex = 8;
// One index step in log10 of amplitude: 20 × 0.0664 ≈ 1.33 dB.
constexpr double kIndexStep = 0.0664;
constexpr uint32_t kOneGroupRun = 16;
// Indices taken off a fully tonal band's level; a band with tonality 0.5 loses 5 indices.
constexpr double kTonalBoost = 10.0;
// Share of the block's mean power that masks every band (−5 dB).
constexpr double kBlockMask = 0.3;

uint32_t BitLength(uint32_t v) { return 32 - static_cast<uint32_t>(std::countl_zero(v)); }

}  // namespace

AudioBlockEncoder::~AudioBlockEncoder() { DestroyAudioDecoder(decoder_); }

bool AudioBlockEncoder::Open(uint32_t sample_rate, uint32_t channels, bool dct) {
  geometry_ = ComputeAudioGeometry(sample_rate, channels, dct);
  // Releasing any earlier decoder first lets the encoder be reopened without keeping two.
  DestroyAudioDecoder(decoder_);
  decoder_ = CreateAudioDecoder(sample_rate, channels, dct ? 1 : 0);
  if (!decoder_) return false;
  const uint32_t n = geometry_.transform_size, passes = geometry_.pass_count;
  transform_storage_.assign(AudioTransformBytes(n) / sizeof(float) + 1, 0.0f);
  BuildAudioTransform(&transform_, n, transform_storage_.data());
  analysed_.assign(passes * n, 0.0f);
  quantised_.assign(passes * n, 0);
  band_level_.assign(passes * geometry_.band_count, 0.0f);
  indices_.assign(passes * geometry_.band_count, 0);
  packed_.assign(passes * 2, 0);
  // Coefficients 0 and 1 are coded apart, so N − 2 remain, in groups of 8 rounded up: N = 256
  // gives 32 groups, the last holding 6.
  const uint32_t groups = (n - 2 + 7) / 8;
  plan_cost_.assign(groups + 1, 0);
  plan_choice_.assign(groups + 1, 0);
  runs_.reserve(groups);
  return true;
}

void AudioBlockEncoder::Analyse(const int16_t* samples) {
  const AudioGeometry& g = geometry_;
  const uint32_t n = g.transform_size;
  const double inverse_scale = 1.0 / decoder_->output_scale;
  for (uint32_t p = 0; p < g.pass_count; ++p) {
    float* a = analysed_.data() + p * n;
    const uint32_t stride = g.pass_count;
    // De-interleaves: pass p reads samples p, p + pass_count, p + 2 × pass_count, and so on.
    for (uint32_t k = 0; k < n; ++k) a[k] = static_cast<float>(samples[k * stride + p] * inverse_scale);
    if (g.dct) {
      ForwardDct(transform_, a);
    } else {
      ForwardRealDft(transform_, a);
    }
    packed_[2 * p] = PackAudioValue(a[0]);
    packed_[2 * p + 1] = PackAudioValue(a[1]);
    // Masking level per band: what the loud bands around it hide; noise may
    // reach a fixed distance below it (set by the precision step).
    // Tonal bands (a few strong lines: low spectral flatness) hide little
    // noise and get finer quantisers than noisy ones.
    const uint32_t bands = g.band_count;
    double power[kMaxBands], tonality[kMaxBands];
    for (uint32_t b = 0; b < bands; ++b) {
      uint32_t lo = 2 * g.band_edges[b], hi = 2 * g.band_edges[b + 1];
      double sum = 0, log_sum = 0;
      for (uint32_t j = lo; j < hi; ++j) {
        double e = static_cast<double>(a[j]) * a[j];
        sum += e;
        log_sum += std::log10(e + 1e-3);
      }
      uint32_t count = hi > lo ? hi - lo : 1;
      power[b] = sum / count;
      // Flatness is the ratio of geometric to arithmetic mean power in dB, 0 for an even band;
      // −12.5 dB gives tonality 0.5, and −25 dB or lower gives 1.
      double flatness_db = 10 * (log_sum / count - std::log10(power[b] + 1e-3));
      tonality[b] = std::clamp(flatness_db / -25.0, 0.0, 1.0);
    }
    double block_power = 0;
    for (uint32_t b = 0; b < bands; ++b) block_power += power[b] * (g.band_edges[b + 1] - g.band_edges[b]);
    block_power /= g.band_edges[bands];
    for (uint32_t b = 0; b < bands; ++b) {
      // Every band's power spreads to its neighbours, falling 10 dB per band
      // towards higher and 25 dB per band towards lower frequencies.
      double mask = kBlockMask * block_power;
      for (uint32_t o = 0; o < bands; ++o) {
        // A lower band spreads upward by a factor of 10 per band, a higher one downward by 10^2.5
        // per band; a band two above b adds power × 10^−5.
        double distance = o <= b ? (b - o) * 1.0 : (o - b) * 2.5;
        mask += power[o] * std::pow(10.0, -distance);
      }
      // A uniform step q adds noise of about q²/12, so 12 × mask is the squared step whose noise
      // equals the mask; half its log10 is log10 of that step, counted in kIndexStep units.
      band_level_[p * bands + b] =
          static_cast<float>(0.5 * std::log10(12.0 * mask + 1e-9) / kIndexStep - kTonalBoost * tonality[b]);
    }
  }
}

void AudioBlockEncoder::Quantise(int precision) {
  const AudioGeometry& g = geometry_;
  const uint32_t n = g.transform_size, bands = g.band_count;
  for (uint32_t p = 0; p < g.pass_count; ++p) {
    const float* a = analysed_.data() + p * n;
    int32_t* h = quantised_.data() + p * n;
    for (uint32_t b = 0; b < bands; ++b) {
      uint32_t lo = 2 * g.band_edges[b], hi = 2 * g.band_edges[b + 1];
      float peak = 0;
      for (uint32_t j = lo; j < hi; ++j) peak = std::max(peak, std::fabs(a[j]));
      // The coarsest index that still keeps every value within 15 bits.
      int fit = static_cast<int>(std::ceil(std::log10(peak / 32767.0 + 1e-30) / kIndexStep));
      // Each precision step takes one index off the rounded level; the clamp keeps the index at
      // least kFloorIndex and fit, and within the 8-bit field Write sends.
      int v = static_cast<int>(std::lround(band_level_[p * bands + b])) - precision;
      v = std::clamp(v, std::max(kFloorIndex, fit), 255);
      indices_[p * bands + b] = static_cast<uint32_t>(v);
      const double q = AudioQuantiser(static_cast<uint32_t>(v));
      for (uint32_t j = lo; j < hi; ++j) {
        // Clamping to ±32767 keeps magnitudes within 15 bits, the most the 4-bit run width field
        // can state.
        double r = std::nearbyint(a[j] / q);
        h[j] = static_cast<int32_t>(std::clamp(r, -32767.0, 32767.0));
      }
    }
  }
}

// Fills plan_cost_[gi] from the last group back with the fewest bits for groups gi to the end. It
// tries each run of 1 to 64 groups starting at gi and adds the cost of what follows. A run costs
// its header, 4 width bits and, when the width is nonzero, width bits per coefficient plus a sign
// bit per nonzero one: 3 groups, width 3 and 10 nonzero give 5 + 4 + 72 + 10 = 91.
uint32_t AudioBlockEncoder::PlanRuns(const int32_t* h, bool keep_runs) {
  const uint32_t n = geometry_.transform_size;
  const uint32_t groups = (n - 2 + 7) / 8;
  auto group_start = [](uint32_t gi) { return 2 + 8 * gi; };
  // Run codes by length in groups: exactly that long, and the shortest at
  // least that long (for the run cut at N).
  static const auto codes = [] {
    struct Codes {
      int exact[65];
      int at_least[65];
    } c;
    // Built once. Scanning k down from 15 leaves, for each length, the lowest table index whose
    // length equals it or is at least it; −1 means none.
    for (int len = 0; len <= 64; ++len) {
      c.exact[len] = c.at_least[len] = -1;
      for (int k = 15; k >= 0; --k) {
        if (static_cast<int>(kAudioRunLengths[k]) == len) c.exact[len] = k;
        if (static_cast<int>(kAudioRunLengths[k]) >= len) c.at_least[len] = k;
      }
    }
    return c;
  }();
  plan_cost_[groups] = 0;
  for (uint32_t gi = groups; gi-- > 0;) {
    uint32_t best = UINT32_MAX, choice = kOneGroupRun;
    uint32_t width = 0, coefficients = 0, nonzero = 0;
    for (uint32_t e = gi; e < groups && e < gi + 64; ++e) {
      for (uint32_t j = group_start(e); j < std::min(group_start(e + 1), n); ++j) {
        uint32_t m = static_cast<uint32_t>(h[j] < 0 ? -h[j] : h[j]);
        width = std::max(width, BitLength(m));
        coefficients += 1;
        nonzero += m != 0;
      }
      const uint32_t length = e + 1 - gi;
      const bool last = e + 1 == groups;
      // Only a run reaching the last group may take a code whose length overshoots, since it is
      // cut at N. Length 1 always has a code, so best is always set.
      int code = length == 1 ? static_cast<int>(kOneGroupRun) : last ? codes.at_least[length] : codes.exact[length];
      if (code >= 0) {
        uint32_t header = length == 1 ? 1 : 5;
        uint32_t bits = header + 4 + (width ? width * coefficients + nonzero : 0) + plan_cost_[e + 1];
        if (bits < best) {
          best = bits;
          choice = static_cast<uint32_t>(code);
        }
      }
    }
    plan_cost_[gi] = best;
    plan_choice_[gi] = choice;
  }
  // Replays the choices from group 0, recomputing each run's width over the coefficients it
  // covers; an overshooting last run is cut at N.
  if (keep_runs) {
    runs_.clear();
    for (uint32_t gi = 0; gi < groups;) {
      uint32_t code = plan_choice_[gi];
      uint32_t run = code == kOneGroupRun ? 1 : kAudioRunLengths[code];
      uint32_t end_group = std::min(gi + run, groups);
      uint32_t end = std::min(group_start(gi) + 8 * run, n);
      uint32_t width = 0;
      for (uint32_t j = group_start(gi); j < end; ++j)
        width = std::max(width, BitLength(static_cast<uint32_t>(h[j] < 0 ? -h[j] : h[j])));
      runs_.push_back({code, width, end});
      gi = end_group;
    }
  }
  return plan_cost_[0];
}

uint32_t AudioBlockEncoder::CountBits(int precision) {
  Quantise(precision);
  const AudioGeometry& g = geometry_;
  uint32_t bits = g.dct ? 2 : 0;
  for (uint32_t p = 0; p < g.pass_count; ++p) {
    bits += 58 + 8 * g.band_count + PlanRuns(quantised_.data() + p * g.transform_size, false);
  }
  // Rounded up to whole words, as Write's padding does: 100 bits become 128.
  return (bits + 31) / 32 * 32;
}

const int16_t* AudioBlockEncoder::Write(int precision, std::vector<uint8_t>* out) {
  // Quantised again because the CountBits calls of a rate search leave the arrays at the last
  // precision tried.
  Quantise(precision);
  const AudioGeometry& g = geometry_;
  const uint32_t n = g.transform_size;
  AudioBitWriter writer(out);
  if (g.dct) writer.Write(0, 2);
  for (uint32_t p = 0; p < g.pass_count; ++p) {
    const int32_t* h = quantised_.data() + p * n;
    float* rebuilt = decoder_->coefficients + p * n;
    writer.Write(packed_[2 * p], 29);
    writer.Write(packed_[2 * p + 1], 29);
    rebuilt[0] = UnpackAudioValue(packed_[2 * p]);
    rebuilt[1] = UnpackAudioValue(packed_[2 * p + 1]);
    for (uint32_t b = 0; b < g.band_count; ++b) writer.Write(indices_[p * g.band_count + b], 8);
    PlanRuns(h, true);
    uint32_t j = 2, band = 0;
    float q = 0.0f;
    for (const Run& run : runs_) {
      if (run.code == kOneGroupRun) {
        writer.Write(0, 1);
      } else {
        writer.Write(1, 1);
        writer.Write(run.code, 4);
      }
      writer.Write(run.width, 4);
      for (; j < run.end; ++j) {
        while (band < g.band_count && j >= 2 * g.band_edges[band]) q = AudioQuantiser(indices_[p * g.band_count + band++]);
        rebuilt[j] = 0.0f;
        if (run.width == 0) continue;
        uint32_t m = static_cast<uint32_t>(h[j] < 0 ? -h[j] : h[j]);
        writer.Write(m, run.width);
        if (m != 0) {
          // A sign bit follows only nonzero magnitudes, as PlanRuns counts them.
          writer.Write(h[j] < 0 ? 1 : 0, 1);
          rebuilt[j] = q * static_cast<float>(h[j]);
        }
      }
    }
  }
  writer.Flush();
  FinishAudioBlock(decoder_);
  return decoder_->pcm_block;
}

}  // namespace dova
