// Displayed size, position of the buffer in the window and on the screen,
// the scaling of presented rectangles, and the placement of overlays.
#include <algorithm>

#include "display/display_state.h"

namespace dova {
namespace {

// What showing size `shown` of `size` pixels needs, in the horizontal
// fields of a capability word (shift 4 moves it to the vertical ones).
uint32_t Need(uint32_t size, uint32_t shown) {
  // Example: size 320 shown at 640 gives 640 % 320 == 0, so kStretchWholeX; 500 needs
  // kStretchAnyX; 160 gives kShrinkWholeX and 200 kShrinkAnyX. Shifting right by 4 turns
  // 0x80000000 into kStretchWholeY, so one function serves both axes.
  if (shown == size) return 0;
  if (shown > size) return shown % size == 0 ? kStretchWholeX : kStretchAnyX;
  return size % shown == 0 ? kShrinkWholeX : kShrinkAnyX;
}

int32_t Scale(int32_t v, uint32_t shown, uint32_t size) {
  // Widens to 64 bits so v * shown cannot overflow before the division, which truncates.
  return static_cast<int32_t>(static_cast<int64_t>(v) * shown / size);
}

}  // namespace

int SetDisplaySize(DisplayBuffer* b, uint32_t width, uint32_t height) {
  if (!b) return 0;
  if (!width) width = static_cast<uint32_t>(b->screen_width);
  if (!height) height = static_cast<uint32_t>(b->screen_height);
  bool x_ok = false, y_ok = false;
  // An axis is accepted only when every bit it needs is in capabilities; a rejected axis keeps its
  // previous displayed size, yet the window size below is still recomputed from both.
  if (width && !(Need(b->width, width) & ~b->capabilities)) b->displayed_width = width, x_ok = true;
  if (height && !((Need(b->height, height) >> 4) & ~b->capabilities)) b->displayed_height = height, y_ok = true;
  b->window_width = b->displayed_width + static_cast<uint32_t>(b->frame_width);
  b->window_height = b->displayed_height + static_cast<uint32_t>(b->frame_height);
  return x_ok && y_ok;
}

void AdjustBufferPosition(DisplayBuffer* b, int32_t* x, int32_t* y) {
  if (!b) return;
  // Works in screen coordinates: the client offset is added here and removed again at the end.
  int32_t sx = *x + b->client_offset_x, sy = *y + b->client_offset_y;
  if (b->primary) {
    int32_t w = static_cast<int32_t>(b->width), h = static_cast<int32_t>(b->height);
    // A primary buffer is pulled back so its right and bottom edges fit on the screen, but never
    // to a negative coordinate.
    if (sx + w > b->screen_width) sx = std::max(b->screen_width - w, 0);
    if (sy + h > b->screen_height) sy = std::max(b->screen_height - h, 0);
  }
  int32_t bytes = b->screen_bits_per_pixel / 8;
  // Rounds the screen x up to a multiple of align pixels: 2 at 4 bytes, 8 at 3 bytes, 4 otherwise;
  // on a 24-bit screen sx 13 becomes 16. y is left as it is.
  int32_t align = bytes == 4 ? 2 : bytes == 3 ? 8 : 4;
  sx = (sx + align - 1) & ~(align - 1);
  *x = sx - b->client_offset_x;
  *y = sy - b->client_offset_y;
}

int SetBufferPosition(DisplayBuffer* b, int32_t x, int32_t y) {
  if (!b) return 0;
  int32_t cx, cy, cw, ch;
  GetWindowClientRect(b->window, &cx, &cy, &cw, &ch);
  // The screen position is the client-area origin plus x and y; kNeedsRefresh makes the next copy
  // convert in full.
  b->screen_x = x + cx, b->screen_y = y + cy;
  b->window_x = x, b->window_y = y;
  b->surface_flags |= kNeedsRefresh;
  UpdateOverlayState(b, 0);
  return 1;
}

DisplayRect ScaleDisplayRect(const DisplayBuffer* b, const DisplayRect& r) {
  int32_t left = Scale(r.x, b->displayed_width, b->width);
  int32_t top = Scale(r.y, b->displayed_height, b->height);
  // Right and bottom edges are scaled on their own rather than derived from the width, so
  // neighbouring rectangles meet without gaps: with 320 shown as 480, x 1 width 1 gives left 1,
  // right 3, width 2.
  int32_t right = Scale(r.x + r.width, b->displayed_width, b->width);
  int32_t bottom = Scale(r.y + r.height, b->displayed_height, b->height);
  return {b->window_x + left, b->window_y + top, right - left, bottom - top};
}

void UpdateOverlayState(DisplayBuffer* b, int mode) {
  if (!b->is_overlay) return;
  // Mode 0 leaves overlay_shown as it is, so refreshing a hidden overlay keeps it hidden.
  if (mode == 1) b->overlay_shown = false;
  if (mode == 2) b->overlay_shown = true;
  SurfaceRect src{0, 0, static_cast<int32_t>(b->width), static_cast<int32_t>(b->height)};
  SurfaceRect dst{b->screen_x, b->screen_y, static_cast<int32_t>(b->displayed_width),
                  static_cast<int32_t>(b->displayed_height)};
  // Cut to the screen: the source loses as many pixels as the destination.
  if (dst.x < 0) src.x -= dst.x, src.width += dst.x, dst.width += dst.x, dst.x = 0;
  if (dst.y < 0) src.y -= dst.y, src.height += dst.y, dst.height += dst.y, dst.y = 0;
  // Overhang past the screen's right or bottom edge is trimmed from both rectangles' widths or
  // heights.
  int32_t over_x = dst.x + dst.width - b->screen_width, over_y = dst.y + dst.height - b->screen_height;
  if (over_x > 0) src.width -= over_x, dst.width -= over_x;
  if (over_y > 0) src.height -= over_y, dst.height -= over_y;
  // The overlay is shown only when the window is shown, something remains after cutting, and an
  // unlock has marked it shown.
  bool visible = WindowIsShown(b->window) && src.width > 0 && src.height > 0 && dst.width > 0 && dst.height > 0;
  int32_t cx, cy, cw, ch;
  GetWindowClientRect(b->window, &cx, &cy, &cw, &ch);
  dst.x -= cx, dst.y -= cy;  // the device places overlays in the window
  PlaceOverlay(b->surface, visible && b->overlay_shown, src, dst);
}

}  // namespace dova
