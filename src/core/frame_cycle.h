// The per-frame operations: load a frame's bytes, decode it, advance.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// Makes frame n current (from 1; 0 counts as 1).
void LoadFrame(Movie* movie, uint32_t n);

// Moves to the next frame, after the last one back to frame 1.
void AdvanceFrame(Movie* movie);

// Adds the time since the last decode ended to blit_ms and the time since the
// last frame began to the slowest-frame figures, and clears both marks.
void AccountPendingTimes(Movie* movie);

}  // namespace dova
