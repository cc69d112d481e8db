/*
 * Converts all or part of the newest decoded picture into a caller's surface through
 * ConvertPicture. ConvertRectToSurface scales the rectangle to coded size, asks CheckLateness
 * whether to skip, reads in the foreground, and passes the change map so only changed blocks are
 * converted. CopyNewestPicture converts the whole picture with no lateness check and no change
 * map.
 */
#include "core/surface_copy.h"

#include <cstring>

#include "blit/convert.h"
#include "core/frame_cycle.h"
#include "core/timing.h"

namespace dova {
namespace {

struct CodedRect {
  int x, y, width, height;
};

// Converts the coded rectangle r of the newest picture; pitch already
// resolved for a bottom-up surface.
void ConvertNewest(Movie* m, const CodedRect& r, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, int32_t dst_x,
                   int32_t dst_y, const uint8_t* map, uint32_t effective) {
  // Nothing is converted when the flags' format bits are kFormatNone.
  if ((effective & kFormatMask) == kFormatNone) return;
  ConvertSource source;
  // buffer_index picks the planes and alpha of the newest picture.
  source.planes = m->frame_buffers[m->buffer_index];
  source.alpha = m->alpha_buffers[m->buffer_index];
  source.plane_width = static_cast<int>(m->plane_width);
  source.plane_height = static_cast<int>(m->plane_height);
  source.x = r.x;
  source.y = r.y;
  source.width = r.width;
  source.height = r.height;
  ConvertDest dest;
  dest.pixels = dst;
  dest.pitch = pitch;
  dest.height = static_cast<int>(dst_height);
  dest.x = dst_x;
  dest.y = dst_y;
  ConvertPicture(m->converter, source, dest, map, static_cast<int>(m->map_columns), effective);
}

}  // namespace

int ConvertRectToSurface(Movie* m, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, int32_t dst_x, int32_t dst_y,
                         uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t flags) {
  if (!m || !dst || !m->width || !m->height) return 0;
  // Display coordinates to coded ones.
  uint64_t cx = uint64_t{x} * m->coded_width / m->width, cw = uint64_t{w} * m->coded_width / m->width;
  uint64_t cy = uint64_t{y} * m->coded_height / m->height, ch = uint64_t{h} * m->coded_height / m->height;
  if (cx > m->coded_width) cx = m->coded_width;
  if (cy > m->coded_height) cy = m->coded_height;
  // Clamped inside the coded picture; a rectangle starting beyond it ends with zero width and
  // returns 0.
  if (cw > m->coded_width - cx) cw = m->coded_width - cx;
  if (ch > m->coded_height - cy) ch = m->coded_height - cy;
  if (cw == 0 || ch == 0) return 0;

  // The caller's flags plus the movie's own bits under the fixed mask.
  uint32_t effective = flags | (m->flags & 0x70030000u);
  // busy stays 1 from here until each later return.
  m->reader.busy = 1;
  if (pitch < 0) {
    // Moves dst to the target row from the buffer's end: height 480, dst_y 0, pitch -2560 advances
    // dst by 479 × 2560 bytes; dst_y is then 0 because dst already sits on that row.
    dst -= (static_cast<ptrdiff_t>(dst_height) - dst_y - 1) * pitch;
    dst_y = 0;
  }
  int result = 0;
  // kSkip returns 1 with nothing converted; kCopyLate converts but also returns 1.
  switch (CheckLateness(m, effective)) {
    case CopyDecision::kSkip:
      m->reader.busy = 0;
      return 1;
    case CopyDecision::kCopyLate:
      result = 1;
      break;
    case CopyDecision::kCopy:
      break;
  }
  // ReadInForeground runs before the picture is converted.
  ReadInForeground(m);
  m->last_copy_flags = effective;

  // Only the changed blocks, unless a copy of everything is asked for or every
  // block changed.
  bool some_unchanged = std::memchr(m->change_map, 0, m->map_size) != nullptr;
  const uint8_t* map = !(effective & kFullCopyFlag) && some_unchanged ? m->change_map : nullptr;
  ConvertNewest(m, {static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cw), static_cast<int>(ch)}, dst,
                pitch, dst_height, dst_x, dst_y, map, effective);
  m->reader.busy = 0;
  return result;
}

int ConvertToSurface(Movie* m, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, int32_t dst_x, int32_t dst_y,
                     uint32_t flags) {
  if (!m) return 0;
  // The full display rectangle at the given position.
  return ConvertRectToSurface(m, dst, pitch, dst_height, dst_x, dst_y, 0, 0, m->width, m->height, flags);
}

void CopyNewestPicture(Movie* m, uint8_t* dst, ptrdiff_t pitch, uint32_t dst_height, uint32_t flags) {
  if (!m || !dst || !m->frames_decoded) return;
  // dst_y is always 0 here, so a negative pitch moves dst to the buffer's last row.
  if (pitch < 0) dst -= (static_cast<ptrdiff_t>(dst_height) - 1) * pitch;
  ConvertNewest(m, {0, 0, static_cast<int>(m->coded_width), static_cast<int>(m->coded_height)}, dst, pitch, dst_height,
                0, 0, nullptr, flags | kFullCopyFlag | (m->flags & 0x70030000u));
}

}  // namespace dova
