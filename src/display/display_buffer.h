// The display buffer: memory that converted frames are written into, and the
// means of getting it into the player's window. Ten blitting styles stand
// behind one interface: open for a window and a size, lock (pointer, pitch and
// destination format code in the surface flags), unlock, present rectangles,
// set the displayed size and the position, clear, close.
#pragma once
#include <cstdint>

#include "format/flags.h"
#include "platform/dib.h"
#include "platform/surfaces.h"
#include "platform/window.h"

namespace dova {

// Blitting styles (bits 0..4 of the open flags; 0 = the first that works).
enum BlitStyle : int32_t {
  kStyleAutomatic = 0,
  kStylePrimary = 1,
  kStyleDibSection = 2,
  kStyleYv12Overlay = 3,
  kStyleYuy2Overlay = 4,
  kStyleUyvyOverlay = 5,
  kStyleYv12Offscreen = 6,
  kStyleYuy2Offscreen = 7,
  kStyleUyvyOffscreen = 8,
  kStyleRgbVideo = 9,
  kStyleRgbSystem = 10,
};

// Open flags.
constexpr uint32_t kOpenStyleMask = 31;
constexpr uint32_t kOpenFullScreen = 0x00800000;  // change the display mode to the requested one
constexpr uint32_t kScalingCapsMask = 0xFF000000;

// Scaling capability words: any factor sets both bits of a field, whole
// factors only the upper one.
constexpr uint32_t kStretchWholeX = 0x80000000, kStretchAnyX = 0xC0000000;
constexpr uint32_t kShrinkWholeX = 0x20000000, kShrinkAnyX = 0x30000000;
constexpr uint32_t kStretchWholeY = 0x08000000, kStretchAnyY = 0x0C000000;
constexpr uint32_t kShrinkWholeY = 0x02000000, kShrinkAnyY = 0x03000000;

// Surface flags (format/flags.h): the low bits are the destination format
// code, with kShownDirectly, kScalingRequested and kNeedsRefresh; the word is
// ORed into the copy's conversion flags (the same bits the copy reads).

struct DisplayRect {
  int32_t x, y, width, height;
};

struct DisplayBuffer {
  uint32_t width, height;
  uint32_t window_width, window_height;  // displayed size plus the window frame
  uint32_t surface_flags;
  uint8_t* bits;  // between lock and unlock
  int32_t pitch;
  int32_t client_offset_x, client_offset_y;
  int32_t screen_width, screen_height, screen_bits_per_pixel;
  int32_t frame_width, frame_height;
  uint32_t capabilities;
  uint32_t displayed_width, displayed_height;
  VideoSurface* surface;       // none for the DIB section
  int32_t screen_x, screen_y;  // the buffer's top-left on the screen
  int32_t window_x, window_y;  // and in the window's client area
  Window* window;
  bool is_overlay, is_offscreen, overlay_shown;
  int32_t style;
  bool primary;
  bool holds_surface_device;  // took a reference on the shared device
  bool counted_mode_change;   // counted among the users of a direct mode change
  DibSection* dib;
  uint8_t* dib_bits;
  int32_t dib_row_bytes;
  int32_t dib_width;
};

// Records the mode (width x height; depth 8, 16, 24, 32 or a depth code 1..3)
// the next full-screen open changes to; the first change consumes it.
void RequestDisplayMode(int32_t width, int32_t height, int32_t depth);

// The largest width or height of a buffer.
constexpr uint32_t kMaxBufferSide = 32768;

// Null on failure, with GetDisplayError telling why (a zero size fails
// without a text, a side above kMaxBufferSide as no style fitting).
DisplayBuffer* OpenDisplayBuffer(Window* window, uint32_t width, uint32_t height, uint32_t flags);
void CloseDisplayBuffer(DisplayBuffer* buffer);

// 1 with bits and pitch filled in, or 0 (the frame is skipped; the next one
// is converted in full).
int LockDisplayBuffer(DisplayBuffer* buffer);
int UnlockDisplayBuffer(DisplayBuffer* buffer);
// Black for the buffer's format.
void ClearDisplayBuffer(DisplayBuffer* buffer);

// Shows the listed rectangles (buffer pixels); null = the whole buffer.
void PresentDisplayBuffer(DisplayBuffer* buffer, const DisplayRect* rects, int32_t count);

// 1 when both axes were accepted; 0 means the screen's width or height.
int SetDisplaySize(DisplayBuffer* buffer, uint32_t width, uint32_t height);
// Corrects a proposed window-relative position of the buffer.
void AdjustBufferPosition(DisplayBuffer* buffer, int32_t* x, int32_t* y);
int SetBufferPosition(DisplayBuffer* buffer, int32_t x, int32_t y);

const char* GetBlitStyleName(const DisplayBuffer* buffer);
const char* GetDisplayError();

// The destination format code of a pixel layout, or -1.
int32_t SurfaceFormatCode(const PixelFormat& format);
// A listed rectangle on the window: scaled by displayed size / buffer size,
// edges rounded down, offset by the buffer's window position.
DisplayRect ScaleDisplayRect(const DisplayBuffer* buffer, const DisplayRect& rect);

}  // namespace dova
