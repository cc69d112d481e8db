// The sound a seek restarts with: what a plain playback from the first frame
// has in the tracks' rings when the target's picture appears, that is the
// tracks' sound from the target's time up to where the target's own packets
// take over.
#pragma once
#include <cstdint>

#include "core/container.h"
#include "core/movie.h"

namespace dova {

// Where the sound before a seek's target comes from.
struct SeekSoundPlan {
  bool known = false;     // false: a frame before the target could not be read
  uint32_t first = 0;     // the first frame whose packets are decoded (the target: none)
  uint32_t keep[kMaxAudioTracks] = {};  // per selected track: the newest bytes kept in its ring
};

// Plans the sound for target (2 … frame_count) from the packet headers of the
// frames before it: for every selected track, the decoded bytes that lie
// ahead of the target's time, and the first frame to decode from so that
// the kept bytes, and the target's own first block, blend as they do in a
// plain decode.
SeekSoundPlan PlanSeekSound(Movie* movie, uint32_t target);

// Drops from every selected track's ring all but the newest plan.keep bytes
// (a ring holding fewer keeps them all).
void KeepPlannedSound(Movie* movie, const SeekSoundPlan& plan);

}  // namespace dova
