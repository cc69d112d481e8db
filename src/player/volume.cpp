/*
 * Turns volume steps into driver values, applies them to a movie, handles the volume keys and
 * reads a remembered level.
 */
#include "player/volume.h"

#include <cstdlib>

#include "core/sound_feed.h"

namespace dova {

int32_t DriverVolume(const VolumeState& volume, bool waveout) {
  if (volume.muted) return 0;
  int32_t full = waveout ? 0x10000 : 0x7FFF;
  // Level 7 gives 65536 × 7 / 10 = 45875 for the queued-buffer driver and 22936 for the other.
  return full * volume.level / kVolumeSteps;
}

void ApplyVolume(Movie* movie, const VolumeState& volume, bool waveout) {
  if (movie) SetChannelsVolume(movie, DriverVolume(volume, waveout));
}

bool VolumeKey(uint32_t key, VolumeState* volume) {
  switch (key) {
    case '9':
    case '/':
      volume->muted = false;
      if (volume->level > 0) --volume->level;
      return true;
    case '0':
    case '*':
      volume->muted = false;
      if (volume->level < kVolumeSteps) ++volume->level;
      return true;
    case 'm':
    case 'M':
      volume->muted = !volume->muted;
      return true;
    default:
      return false;
  }
}

int VolumeLevelFromText(const char* text) {
  char* end = nullptr;
  long level = std::strtol(text, &end, 10);
  // Empty text, trailing characters such as "7x", or values outside 0 to 10 all fall back to full
  // volume.
  if (end == text || *end || level < 0 || level > kVolumeSteps) return kVolumeSteps;
  return static_cast<int>(level);
}

}  // namespace dova
