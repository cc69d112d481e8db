// The player's volume: a level of 0 to kVolumeSteps steps that the volume keys
// change and the profile remembers, and a mute that keeps the level. Every
// sound channel of a movie gets it on the scale of the installed driver.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

constexpr int kVolumeSteps = 10;

struct VolumeState {
  int level = kVolumeSteps;
  bool muted = false;
};

// The value for set_volume: the queued-buffer driver reads 0 … 0x10000, the
// looping-buffer driver 0 … 0x7FFF (both full at the top).
int32_t DriverVolume(const VolumeState& volume, bool waveout);

// Sends the volume to every sound channel of the movie.
void ApplyVolume(Movie* movie, const VolumeState& volume, bool waveout);

// One volume key: '9' or '/' lowers by a step, '0' or '*' raises by a step
// (both end a mute), 'm' or 'M' mutes and unmutes. False for other keys.
bool VolumeKey(uint32_t key, VolumeState* volume);

// A level read from the profile's text: kVolumeSteps when it is no level.
int VolumeLevelFromText(const char* text);

}  // namespace dova
