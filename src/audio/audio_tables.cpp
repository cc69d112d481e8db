/*
 * Derives a track's block geometry from rate, channel count and variant, and supplies the band
 * quantiser table and the packed 29-bit coefficient form. ComputeAudioGeometry picks the base
 * block size by rate class, then maps the critical-band edge frequencies below Nyquist onto
 * coefficient-pair indices of half the transform size.
 */
#include "audio/audio_tables.h"

#include <cmath>

namespace dova {

AudioGeometry ComputeAudioGeometry(uint32_t sample_rate, uint32_t channels, bool dct) {
  AudioGeometry g;
  g.channels = channels == 2 ? 2 : 1;
  g.dct = dct;
  g.base = sample_rate >= 44100 ? 2048 : sample_rate >= 22050 ? 1024 : 512;
  // DFT transforms both channels interleaved in one pass of base × channels; DCT runs one
  // base-sized pass per channel.
  g.transform_size = dct ? g.base : g.base * g.channels;
  g.pass_count = dct ? g.channels : 1;
  g.block_bytes = 2 * g.base * g.channels;
  g.overlap_bytes = g.block_bytes >> 4;
  // For DFT the interleaved stream acts as one signal at channels × rate: 22050 Hz stereo gives
  // band_rate 44100, nyquist 22050, half 1024.
  uint32_t band_rate = dct ? sample_rate : sample_rate * g.channels;
  uint32_t nyquist = (band_rate + 1) / 2;
  uint32_t half = g.transform_size / 2;
  g.band_count = kMaxBands;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    // band_count is the first band whose edge reaches Nyquist: 11025 Hz mono gives nyquist 5513,
    // so edge 6400 at index 20 stops it at 20.
    if (kBandEdgeFrequencies[b] >= nyquist) {
      g.band_count = b;
      break;
    }
  }
  for (uint32_t b = 0; b < g.band_count; ++b) {
    uint32_t edge = kBandEdgeFrequencies[b] * half / nyquist;
    // Band 0's edge of 0 Hz, and any edge that maps to 0, is raised to 1.
    g.band_edges[b] = edge == 0 ? 1 : edge;
  }
  // The closing edge is always half the transform size, so band_count + 1 entries are set.
  g.band_edges[g.band_count] = half;
  return g;
}

namespace {
struct QuantiserTable {
  float values[256];
  QuantiserTable() {
    // 0.0664 as the nearest single-precision number, powered in extended precision.
    const long double step = static_cast<long double>(0.0664f);
    for (int v = 0; v < 256; ++v) values[v] = static_cast<float>(std::pow(10.0L, v * step));
  }
};
}  // namespace

float AudioQuantiser(uint32_t index) {
  static const QuantiserTable table;
  // The table is built on the first call; index & 255 keeps every index inside its 256 entries.
  return table.values[index & 255];
}

float UnpackAudioValue(uint32_t packed) {
  uint32_t exponent = packed & 31;
  uint32_t mantissa = (packed >> 5) & 0x7FFFFF;
  float v = std::ldexp(static_cast<float>(mantissa), static_cast<int>(exponent) - 23);
  return (packed >> 28) & 1 ? -v : v;
}

uint32_t PackAudioValue(float v) {
  double magnitude = std::fabs(static_cast<double>(v));
  uint32_t sign = v < 0 ? 1u << 28 : 0;
  // The smallest exponent whose mantissa still fits 23 bits keeps the most precision.
  for (uint32_t e = 0; e <= 23; ++e) {
    double m = std::nearbyint(std::ldexp(magnitude, 23 - static_cast<int>(e)));
    // The first e whose rounded mantissa is below 2^23 wins: 1.5 gives 12582912 at e = 0, too
    // large, then 6291456 at e = 1. A magnitude that rounds to 0 returns 0 and loses its sign.
    if (m < 8388608.0) return m == 0 ? 0 : (sign | (static_cast<uint32_t>(m) << 5) | e);
  }
  // Magnitudes that still round to 2^23 or more at e = 23 saturate to the largest mantissa.
  return sign | (0x7FFFFFu << 5) | 23;
}

}  // namespace dova
