// Helpers of the sound tests: movies with real sound tracks, and a channel
// opened straight through a driver on the virtual device.
#pragma once
#include <cstdint>
#include <vector>

#include "core/audio_track.h"
#include "core/movie.h"
#include "platform/clock.h"

namespace dova::test {

struct ToneTrack {
  uint32_t sample_rate = 22050;
  uint32_t channels = 2;
  bool sixteen_bit = true;
  uint32_t id = 0;
  double hz = 440;
};

struct SoundMovie {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<int16_t>> pcm;  // each track's decoded sound, as delivered
};

// A movie of `frames` frames at `fps` with one tone per track.
SoundMovie MakeSoundMovie(const std::vector<ToneTrack>& tracks, uint32_t frames, uint32_t fps);

// The 16-bit PCM as an 8-bit channel plays it.
std::vector<uint8_t> EightBitOf(const std::vector<int16_t>& pcm);
std::vector<uint8_t> BytesOf(const std::vector<int16_t>& pcm);

// A manual clock and the virtual device for the life of the object.
class VirtualSoundScope {
 public:
  VirtualSoundScope();
  ~VirtualSoundScope();
  ManualClock clock;
};

// A movie record carrying only what the drivers read.
Movie* DriverMovie(uint32_t frame_count, uint32_t rate_numerator, uint32_t rate_denominator);

}  // namespace dova::test
