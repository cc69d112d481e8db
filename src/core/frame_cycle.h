// The per-frame operations: load a frame's bytes, decode it, advance.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

// Makes frame n current (from 1; 0 counts as 1).
void LoadFrame(Movie* movie, uint32_t n);

// Decodes the current frame unless it is already the decoded one. Returns 1
// when the movie has a read error, else 0.
int DecodeFrame(Movie* movie);

// Decodes the current frame without showing or counting it: its picture
// (with picture; its changes are added to the change map) and its sound
// packets into the tracks' rings (with sound). False when the movie has a
// read error. A seek decodes the frames on the way to its target so.
bool DecodeUnshown(Movie* movie, bool picture, bool sound);

// Moves to the next frame, after the last one back to frame 1.
void AdvanceFrame(Movie* movie);

// Adds the time since the last decode ended to blit_ms and the time since the
// last frame began to the slowest-frame figures, and clears both marks.
void AccountPendingTimes(Movie* movie);

// One read-ahead step on the caller's thread when the ring is below three
// quarters and the reading lock is free at once.
void ReadInForeground(Movie* movie);

}  // namespace dova
