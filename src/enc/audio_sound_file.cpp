#include "enc/audio_sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dova {

namespace {

int16_t ToSample(double v) {
  double scaled = std::nearbyint(v * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

// Side of a libsndfile channel position: −1 left, 1 right, 0 both.
int SideOf(int position) {
  switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      return -1;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void MixDownToClip(const float* samples, size_t frames, uint32_t channels, const int* map, SoundClip* clip) {
  const uint32_t out_channels = channels == 1 ? 1 : 2;
  clip->channels = out_channels;
  clip->samples.resize(frames * out_channels);
  if (channels <= 2) {
    for (size_t i = 0; i < frames * channels; ++i) clip->samples[i] = ToSample(samples[i]);
    return;
  }
  // Each side is the weighted mean of the channels that feed it (centre ones
  // at −3 dB to both), so the mix never clips.
  std::vector<double> left(channels), right(channels);
  double left_sum = 0, right_sum = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    int side = map ? map[c] : (c % 2 ? 1 : -1);
    left[c] = side < 0 ? 1.0 : side == 0 ? std::sqrt(0.5) : 0.0;
    right[c] = side > 0 ? 1.0 : side == 0 ? std::sqrt(0.5) : 0.0;
    left_sum += left[c];
    right_sum += right[c];
  }
  for (size_t f = 0; f < frames; ++f) {
    double l = 0, r = 0;
    for (uint32_t c = 0; c < channels; ++c) {
      l += left[c] * samples[f * channels + c];
      r += right[c] * samples[f * channels + c];
    }
    clip->samples[2 * f] = ToSample(left_sum > 0 ? l / left_sum : 0.0);
    clip->samples[2 * f + 1] = ToSample(right_sum > 0 ? r / right_sum : 0.0);
  }
}

bool ReadSoundFile(const std::string& path, SoundClip* clip, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    if (error) *error = sf_strerror(nullptr);
    return false;
  }
  bool ok = info.channels > 0 && info.samplerate > 0;
  if (ok) {
    const uint32_t channels = static_cast<uint32_t>(info.channels);
    std::vector<int> positions(channels), sides(channels);
    bool mapped = sf_command(file, SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                             static_cast<int>(sizeof(int) * channels)) == SF_TRUE;
    for (uint32_t c = 0; c < channels; ++c) sides[c] = SideOf(positions[c]);
    std::vector<float> samples;
    std::vector<float> chunk(4096 * channels);
    sf_count_t got;
    while ((got = sf_readf_float(file, chunk.data(), 4096)) > 0) {
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * channels);
    }
    clip->sample_rate = static_cast<uint32_t>(info.samplerate);
    MixDownToClip(samples.data(), samples.size() / channels, channels, mapped ? sides.data() : nullptr, clip);
  } else if (error) {
    *error = "the file holds no sound";
  }
  sf_close(file);
  return ok;
}

}  // namespace dova
