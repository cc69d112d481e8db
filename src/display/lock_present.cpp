// Locking, unlocking, clearing and presenting a display buffer.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "display/display_state.h"

namespace dova {
namespace {

// Writes the 4-byte pair word once per two pixels of each row and, for an odd width, the 2-byte
// last word on the final pixel; pitch steps between rows.
void FillRows32(uint8_t* row, int32_t pitch, uint32_t width, uint32_t height, uint32_t pair, uint16_t last) {
  for (uint32_t y = 0; y < height; ++y, row += pitch) {
    uint8_t* p = row;
    for (uint32_t x = 0; x + 1 < width; x += 2, p += 4) std::memcpy(p, &pair, 4);
    if (width & 1) std::memcpy(p, &last, 2);
  }
}

// The buffer's rectangle on the window, whole or listed, cut to the buffer.
bool CutToBuffer(const DisplayBuffer* b, DisplayRect* r) {
  int32_t w = static_cast<int32_t>(b->width), h = static_cast<int32_t>(b->height);
  // Negative widths or heights count as 0; x -5 width 20 on a 10-pixel buffer becomes x 0 width
  // 10. Returns false when nothing remains.
  int32_t x0 = std::max(r->x, 0), y0 = std::max(r->y, 0);
  int32_t x1 = std::min(r->x + std::max(r->width, 0), w), y1 = std::min(r->y + std::max(r->height, 0), h);
  *r = {x0, y0, x1 - x0, y1 - y0};
  return x1 > x0 && y1 > y0;
}

SurfaceRect ToSurface(const DisplayRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

void FillBlack(DisplayBuffer* b) {
  // Code 0 leaves the memory untouched; 13 and 14 are the packed layouts SurfaceFormatCode gives
  // YUY2 and UYVY, one word per two pixels.
  int32_t code = static_cast<int32_t>(b->surface_flags & kFormatMask);
  uint8_t* row = b->bits;
  switch (code) {
    case 0: return;
    case 13: return FillRows32(row, b->pitch, b->width, b->height, 0x80008000u, 0x8000);
    case 14: return FillRows32(row, b->pitch, b->width, b->height, 0x00800080u, 0x0080);
    case 15: {
      // Code 15 (YV12): the luma plane is set to 16 per pixel, then chroma follows directly after
      // it at half pitch.
      for (uint32_t y = 0; y < b->height; ++y) std::memset(row + static_cast<ptrdiff_t>(y) * b->pitch, 16, b->width);
      int32_t cpitch = b->pitch / 2;
      uint8_t* chroma = row + static_cast<ptrdiff_t>(b->pitch) * b->height;
      // height / 2 * 2 rows cover both chroma planes of height / 2 rows each; with height 7 that
      // is 6 rows of width / 2 bytes set to 128.
      for (uint32_t y = 0; y < b->height / 2 * 2; ++y)
        std::memset(chroma + static_cast<ptrdiff_t>(y) * cpitch, 128, b->width / 2);
      return;
    }
    default: {
      // Every other code is zeroed, width times the format's bytes per pixel in each row.
      uint32_t bytes = BytesPerPixelOfFormat(code);
      for (uint32_t y = 0; y < b->height; ++y)
        std::memset(row + static_cast<ptrdiff_t>(y) * b->pitch, 0, b->width * bytes);
    }
  }
}

int LockDisplayBuffer(DisplayBuffer* b) {
  if (!b) return 0;
  if (b->dib) {
    // A DIB section is always addressable, so locking only hands out its memory and cannot fail.
    b->bits = b->dib_bits;
    b->pitch = b->dib_row_bytes;
    return 1;
  }
  SurfaceLock lock;
  if (LockVideoSurface(b->surface, &lock) != 0) {
    // Marking the buffer for refresh makes the frame after a failed lock convert in full.
    b->surface_flags |= kNeedsRefresh;
    return 0;
  }
  if (b->primary) {
    // The buffer must lie wholly in the window's pixels.
    int32_t bytes = VideoSurfaceFormat(b->surface).bits / 8;
    // Checked in 64 bits so position plus size cannot overflow; a buffer reaching outside the
    // locked pixels is unlocked again and the frame skipped.
    if (b->window_x < 0 || b->window_y < 0 || b->window_x + static_cast<int64_t>(b->width) > lock.width ||
        b->window_y + static_cast<int64_t>(b->height) > lock.height) {
      UnlockVideoSurface(b->surface);
      b->surface_flags |= kNeedsRefresh;
      return 0;
    }
    // Moves the pointer to the buffer's top-left: window_x 10 at 4 bytes, window_y 2 and pitch
    // 2560 give 40 + 5120 = 5160 bytes.
    lock.bits += static_cast<ptrdiff_t>(b->window_x) * bytes + static_cast<ptrdiff_t>(b->window_y) * lock.pitch;
  }
  b->bits = lock.bits;
  b->pitch = lock.pitch;
  return 1;
}

int UnlockDisplayBuffer(DisplayBuffer* b) {
  if (!b) return 0;
  if (b->surface) UnlockVideoSurface(b->surface);
  b->bits = nullptr;
  b->pitch = 0;
  // The first unlock is what makes an overlay visible.
  UpdateOverlayState(b, 2);
  b->surface_flags &= ~kNeedsRefresh;
  if (b->primary)  // what was written becomes visible now
    BlitVideoSurface(b->surface, {},
                     {b->window_x, b->window_y, static_cast<int32_t>(b->width), static_cast<int32_t>(b->height)});
  return 1;
}

void ClearDisplayBuffer(DisplayBuffer* b) {
  // Nothing is cleared when the lock fails.
  if (!LockDisplayBuffer(b)) return;
  FillBlack(b);
  UnlockDisplayBuffer(b);
}

void PresentDisplayBuffer(DisplayBuffer* b, const DisplayRect* rects, int32_t count) {
  // A null list still needs a positive count to present the whole buffer.
  if (!b || count <= 0) return;
  DisplayRect whole{0, 0, static_cast<int32_t>(b->width), static_cast<int32_t>(b->height)};
  if (!rects) rects = &whole, count = 1;
  // An overlay is placed by the device itself, so presenting only refreshes its placement and the
  // list is ignored.
  if (b->is_overlay) return UpdateOverlayState(b, 0);
  for (int32_t i = 0; i < count; ++i) {
    DisplayRect r = rects[i];
    if (!CutToBuffer(b, &r)) continue;
    if (b->primary) {
      // The primary path was written in place, so each piece is blitted at window coordinates with
      // no scaling.
      BlitVideoSurface(b->surface, {}, {b->window_x + r.x, b->window_y + r.y, r.width, r.height});
      continue;
    }
    SurfaceRect dst = ToSurface(ScaleDisplayRect(b, r));
    if (b->dib)
      StretchDibSection(b->dib, ToSurface(r), dst);
    else
      BlitVideoSurface(b->surface, ToSurface(r), dst);
  }
  // One flush after all pieces rather than one per rectangle.
  if (!b->primary) FlushWindow(b->window);
}

}  // namespace dova
