// Seeking: making any frame the next one to be shown, from the nearest key
// frame at or before it, with the sound restarted at the new place.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// How a seek went.
struct SeekOutcome {
  uint32_t frame = 0;      // the frame now current, shown by the next DecodeFrame
  uint32_t start = 0;      // the frame the decoding started from (the picture on the screen
                           // continued, or a key frame)
  bool key_frames = true;  // false: the index marks no key frame after the first, so a
                           // seek backwards decodes from the start of the movie
  bool cut_short = false;  // the decoding took longer than allowed and stopped before the target
};

// Makes frame target (1 … frame_count; beyond the end: the last frame) the
// current one, not yet decoded. The frames between the nearest key frame at
// or before the target (or the picture on the screen, when that is nearer)
// and the target are decoded without being shown or counted; when that takes
// more than budget_ms, the seek stops at the frame reached. The sound stops,
// the tracks' decoders start afresh from the sound just before the target,
// the rings are primed with silence (emptied for frame 1) and the sound and
// the schedule restart. The next copy converts and presents the whole picture.
SeekOutcome SeekFrame(Movie* movie, uint32_t target, uint32_t budget_ms);

// The frame whose picture the buffers hold (the last decoded), or the
// current one before any decode; always within 1 … frame_count.
uint32_t FrameOnScreen(const Movie& movie);

// The frame time seconds (negative: back) from frame, at the movie's rate in
// use (its file rate when it plays as fast as it can), within 1 … frame_count.
uint32_t FrameAfterSeconds(const Movie& movie, uint32_t frame, int32_t seconds);

}  // namespace dova
