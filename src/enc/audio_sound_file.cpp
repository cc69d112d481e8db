/*
 * Loads a sound file through libsndfile and rejects it when the header or libsndfile's log shows
 * it to be empty, cut short or damaged. Otherwise it mixes the float samples down to 16-bit mono
 * or stereo. ReadSoundFile checks the header log before reading, then reads all frames in chunks
 * of 4096. It then checks for read errors, logged decoder errors and the frame count before
 * passing the samples and any channel map to MixDownToClip.
 */
#include "enc/audio_sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dova {

namespace {

// Full scale ±1 maps to 16 bits; +1.0 becomes 32768 and is clamped to 32767.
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

// libsndfile's log of the file: what it noticed in the header and the
// decoders' complaints, which it does not report as read errors.
std::string SoundFileLog(SNDFILE* file) {
  // Fixed 16384-byte buffer; the text ends at its first NUL.
  std::string log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(log.find('\0'));
  return log;
}

// True when the log says the sound data is shorter than the header declares
// ("data : 44100 (should be 22028)"): the file was cut short.
bool DataCutShort(const std::string& log) {
  // Checks every such entry, since the log may hold several; an entry not in the cut-short form
  // fails the two-field scan and is passed over.
  for (size_t at = 0; (at = log.find("data : ", at)) != std::string::npos; at += 7) {
    unsigned long long declared = 0, present = 0;
    if (std::sscanf(log.c_str() + at, "data : %llu (should be %llu)", &declared, &present) == 2 && present < declared)
      return true;
  }
  return false;
}

// The first decoder error of the log ("ERROR : ..." lines), or "".
std::string LoggedError(const std::string& log) {
  // Accepts ERROR at the log's start or at the start of any later line; the result runs to that
  // line's end.
  size_t at = log.rfind("ERROR", 0) == 0 ? 0 : log.find("\nERROR");
  if (at == std::string::npos) return "";
  if (log[at] == '\n') ++at;
  return log.substr(at, log.find('\n', at) - at);
}

}  // namespace

void MixDownToClip(const float* samples, size_t frames, uint32_t channels, const int* map, SoundClip* clip) {
  const uint32_t out_channels = channels == 1 ? 1 : 2;
  clip->channels = out_channels;
  clip->samples.resize(frames * out_channels);
  // One or two channels pass through, only converted to 16 bits.
  if (channels <= 2) {
    for (size_t i = 0; i < frames * channels; ++i) clip->samples[i] = ToSample(samples[i]);
    return;
  }
  // Each side is the weighted mean of the channels that feed it (centre ones
  // at −3 dB to both), so the mix never clips.
  std::vector<double> left(channels), right(channels);
  // Weights are divided by their sum. With left, right and centre inputs, left is (L + 0.707 C) /
  // 1.707, so full-scale input stays at full scale. A side that no channel feeds has sum 0 and
  // stays silent.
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
    // With no file, libsndfile reports why the open failed.
    if (error) *error = sf_strerror(nullptr);
    return false;
  }
  std::string problem;
  if (info.channels <= 0 || info.samplerate <= 0) {
    problem = "the file holds no sound";
  } else if (DataCutShort(SoundFileLog(file))) {
    problem = "the file is cut short: its sound data ends before the length its header gives";
  } else {
    const uint32_t channels = static_cast<uint32_t>(info.channels);
    std::vector<int> positions(channels), sides(channels);
    // positions start at 0; without a channel map the sides computed from them go unused, and
    // MixDownToClip alternates sides instead.
    bool mapped = sf_command(file, SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                             static_cast<int>(sizeof(int) * channels)) == SF_TRUE;
    for (uint32_t c = 0; c < channels; ++c) sides[c] = SideOf(positions[c]);
    std::vector<float> samples;
    std::vector<float> chunk(4096 * channels);
    sf_count_t got;
    while ((got = sf_readf_float(file, chunk.data(), 4096)) > 0) {
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * channels);
    }
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    // Taken after reading, once the decoders have logged their complaints.
    const std::string decoder_error = LoggedError(SoundFileLog(file));
    if (sf_error(file) != SF_ERR_NO_ERROR) {
      problem = std::string("read error after ") + std::to_string(frames) + " sample frames: " + sf_strerror(file);
    } else if (!decoder_error.empty()) {
      problem = "the sound data is damaged (" + decoder_error + ")";
    } else if (frames == 0) {
      problem = "the file holds no sound samples";
    } else if (info.frames != SF_COUNT_MAX && frames < info.frames) {
      problem = "the file is cut short: " + std::to_string(frames) + " of " + std::to_string(info.frames) +
                " sample frames read";
    } else {
      clip->sample_rate = static_cast<uint32_t>(info.samplerate);
      MixDownToClip(samples.data(), samples.size() / channels, channels, mapped ? sides.data() : nullptr, clip);
    }
  }
  sf_close(file);
  // *error is set only on failure; clip is filled only on success.
  if (!problem.empty() && error) *error = problem;
  return problem.empty();
}

}  // namespace dova
