// Reads a sound file (anything libsndfile reads: WAV, FLAC, Ogg Vorbis, ...)
// into a SoundClip at the file's own rate; more than two channels are mixed
// down to stereo.
#pragma once
#include <string>

#include "enc/audio_track_encoder.h"

namespace dova {

// False (with a reason in *error when not null) when the file cannot be
// read or holds no channels.
bool ReadSoundFile(const std::string& path, SoundClip* clip, std::string* error = nullptr);

// Mixes frames of `channels` interleaved float samples (full scale ±1) down
// to 1 (when channels is 1) or 2 channels of 16-bit samples. map gives each
// input channel's side: −1 left, 1 right, 0 both (centre, bass, unknown);
// null means even channels left, odd ones right.
void MixDownToClip(const float* samples, size_t frames, uint32_t channels, const int* map, SoundClip* clip);

}  // namespace dova
