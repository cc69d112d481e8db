// Process-wide state of the display layer, shared by its files.
#pragma once
#include <cstdint>

#include "display/display_buffer.h"

namespace dova {

struct DisplayState {
  char last_error[256];
  int32_t requested_width, requested_height, requested_depth;
  // The screen as last read.
  int32_t screen_width, screen_height, screen_bits;
  bool screen_known;
  // Direct mode changes (the DIB path): buffers counting them, and whether
  // the mode was changed (undone when the last of them closes).
  int32_t mode_change_users;
  bool mode_changed;
  // The shared surface device: users, whether starting it changed the mode,
  // and what it offers.
  int32_t device_users;
  Window* device_window;
  bool device_changed_mode;
  uint32_t overlay_caps, blit_caps;
  int32_t screen_bytes_per_pixel;
};

DisplayState& Display();
void SetDisplayError(const char* text);

// Takes a reference on the surface device, starting it (and, full screen,
// changing to the requested mode) for the first. False when unavailable.
bool StartSurfaceDevice(Window* window, bool full_screen);
void ReleaseSurfaceDevice();

// The mode change of the DIB path: only while nobody holds the surface
// device. Reads the screen and counts the caller among the users.
bool ChangeDisplayMode(Window* window, uint32_t flags);
// Uncounts a user; the last one restores the mode if it was changed.
void DropModeChange(Window* window);

// Fills the buffer's width x height at bits/pitch with black for its format.
void FillBlack(DisplayBuffer* buffer);

// Shows (mode 2), hides (1) or refreshes (0) an overlay buffer's overlay at
// its position, cut to the screen.
void UpdateOverlayState(DisplayBuffer* buffer, int mode);

}  // namespace dova
