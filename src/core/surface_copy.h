// Copying the newest picture into a caller's surface, and the rectangles of
// the surface that changed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/movie.h"

namespace dova {

// Converts the display-coordinate rectangle (x, y, w, h) of the newest picture
// into the surface at (dst_x, dst_y). pitch is signed (negative: stored bottom
// up, dst points at the start of the buffer). Returns 1 when the copy was
// skipped because playback is late, or when it would have been but skipping is
// forbidden; else 0.
int ConvertRectToSurface(Movie* movie, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, int32_t dst_x,
                         int32_t dst_y, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t flags);

// The whole picture.
int ConvertToSurface(Movie* movie, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, int32_t dst_x, int32_t dst_y,
                     uint32_t flags);

// Converts the whole newest picture in full into the surface at (0, 0),
// outside the schedule: no lateness check, and the copy state the changed
// rectangles come from stays as it was. For snapshots, and for drawing the
// shown picture again into a new or rescaled surface. Nothing before the
// first decode.
void CopyNewestPicture(Movie* movie, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, uint32_t flags);

// Up to 8 rectangles (display coordinates, in update_rects) covering every
// block that changed; computed once per decoded frame. Returns their count.
int ComputeChangedRects(Movie* movie, uint32_t surface_flags);

}  // namespace dova
