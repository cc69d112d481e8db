// Deterministic test sounds: a music-like chord sequence and a speech-like
// voice (pulse train through moving formants, in syllables).
#pragma once
#include <cstdint>
#include <vector>

namespace dova {

// frames × channels interleaved 16-bit samples; the right channel (if any)
// differs from the left.
std::vector<int16_t> MusicLikeSignal(uint32_t sample_rate, uint32_t channels, uint32_t frames);
std::vector<int16_t> SpeechLikeSignal(uint32_t sample_rate, uint32_t channels, uint32_t frames);

// Signal-to-noise ratio in dB of got against want.
double SnrDb(const std::vector<int16_t>& want, const std::vector<int16_t>& got);

}  // namespace dova
