// Where the player's pictures go: a display buffer for its window, seen
// through a table of operations so that the player runs on the real display
// or on a memory surface (headless runs and tests) alike.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/movie.h"
#include "platform/window.h"

namespace dova {

struct OutputBuffer;

// The figures of an open buffer the player places its window by.
struct OutputFigures {
  int32_t width, height;                // buffer size
  int32_t window_width, window_height;  // outer window size for the displayed size
  uint32_t surface_flags;               // format code and surface bits, ORed into the copy flags
  int32_t client_x, client_y;           // outer top-left to client top-left
  int32_t screen_width, screen_height, bits_per_pixel;
  int32_t frame_width, frame_height;    // outer size minus client size
};

struct VideoOutputOps {
  // Null on failure, with error() saying why.
  OutputBuffer* (*open)(Window* window, uint32_t width, uint32_t height, uint32_t options);
  void (*close)(OutputBuffer* buffer);
  bool (*lock)(OutputBuffer* buffer, uint8_t** bits, ptrdiff_t* pitch);
  void (*unlock)(OutputBuffer* buffer);
  // Shows the listed rectangles (buffer pixels); null shows the whole buffer.
  void (*present)(OutputBuffer* buffer, const UpdateRect* rects, int count);
  // Sets the displayed size (0: the screen's); false when an axis was refused.
  bool (*set_size)(OutputBuffer* buffer, int32_t width, int32_t height);
  void (*adjust_position)(OutputBuffer* buffer, int32_t* x, int32_t* y);
  void (*set_position)(OutputBuffer* buffer, int32_t x, int32_t y);
  void (*clear)(OutputBuffer* buffer);
  // Fills the window outside the buffer (the whole client area) with black.
  void (*black_window)(OutputBuffer* buffer);
  // Draws 0x00RRGGBB pixels at a client position of the window (the
  // statistics band).
  void (*draw_pixels)(OutputBuffer* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint32_t* pixels);
  OutputFigures (*figures)(const OutputBuffer* buffer);
  const char* (*style_name)(const OutputBuffer* buffer);
  const char* (*error)();
};

// The display buffers of the display layer (real windows and headless ones).
const VideoOutputOps& DisplayOutput();

}  // namespace dova
