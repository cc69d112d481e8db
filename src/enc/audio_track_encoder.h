// Encodes a sound clip as one audio track of a movie: one packet per movie
// frame, the track's format word, and the PCM the decoder will deliver.
#pragma once
#include <cstdint>
#include <vector>

#include "enc/container_writer.h"

namespace dova {

// Decoded sound: 16-bit samples, channels interleaved.
struct SoundClip {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;  // 1 or 2
  std::vector<int16_t> samples;
};

enum class AudioVariant { kDct, kDft };

struct AudioTrackOptions {
  uint32_t id = 0;
  AudioVariant variant = AudioVariant::kDct;
  bool sixteen_bit = true;   // played as 16-bit PCM (else reduced to 8-bit at output)
  uint32_t bitrate = 128000; // bits per second; 0: constant precision
  int precision = 40;        // the precision step when bitrate is 0 (about 1.33 dB each)
};

struct EncodedTrack {
  TrackDescription description;
  std::vector<AudioPacket> packets;     // one per movie frame (absent: no sound in that frame)
  std::vector<int16_t> reconstruction;  // the PCM the packets decode to, as delivered
  uint64_t bitstream_bytes = 0;         // coded bytes of all packets (without the D words)
};

// The track_format word for a track.
uint32_t AudioTrackFormat(uint32_t sample_rate, uint32_t channels, AudioVariant variant, bool sixteen_bit);

// Encodes the clip for a movie of frame_count frames at rate_numerator /
// rate_denominator frames per second: the sound is cut or padded with
// silence to the length of the picture. False when the clip has no 1 or 2
// channels, its rate is 0 or above 65535, the frame rate has a zero term, or
// the movie lasts less than one sample.
bool EncodeTrack(const SoundClip& clip, const AudioTrackOptions& options, uint32_t rate_numerator,
                 uint32_t rate_denominator, uint32_t frame_count, EncodedTrack* out);

}  // namespace dova
