// The requested display mode, the mode changes of both paths, and the shared
// surface device with its reference count.
#include <cstring>

#include "display/display_state.h"

namespace dova {
namespace {

// The depths a depth code tries, in order (a literal depth alone).
int DepthsOf(int32_t depth, int32_t out[3]) {
  // Depth codes 1..3 expand to two or three depths tried in order, and any other value is tried
  // alone: DepthsOf(2, out) fills 32, 24, 16 and returns 3, while DepthsOf(24, out) returns 1.
  switch (depth) {
    case 1: out[0] = 16, out[1] = 32, out[2] = 24; return 3;
    case 2: out[0] = 32, out[1] = 24, out[2] = 16; return 3;
    case 3: out[0] = 32, out[1] = 24; return 2;
    default: out[0] = depth; return 1;
  }
}

// Copies the current screen size and depth into the shared state; screen_known lets TryDib tell
// whether any read has happened yet.
void ReadScreen() {
  DisplayState& d = Display();
  ScreenInfo s = GetScreenInfo();
  d.screen_width = s.width, d.screen_height = s.height, d.screen_bits = s.bits_per_pixel;
  d.screen_known = true;
}

bool ModeRequested() { return Display().requested_depth != 0; }

// A requested size of 0 keeps the screen's.
void RequestedSize(int32_t* width, int32_t* height) {
  DisplayState& d = Display();
  ScreenInfo s = GetScreenInfo();
  *width = d.requested_width ? d.requested_width : s.width;
  *height = d.requested_height ? d.requested_height : s.height;
}

// Clears all three fields so ModeRequested turns false; a request drives at most one mode change,
// whether or not that change succeeded.
void ConsumeRequest() {
  DisplayState& d = Display();
  d.requested_width = d.requested_height = d.requested_depth = 0;
}

}  // namespace

DisplayState& Display() {
  // A function-local static has static storage, so every count and flag starts at zero and
  // last_error starts empty.
  static DisplayState state;
  return state;
}

// Copies at most size - 1 bytes, so the last byte, zero from static initialisation, always ends
// the text; longer texts are cut short.
void SetDisplayError(const char* text) { std::strncpy(Display().last_error, text, sizeof Display().last_error - 1); }

const char* GetDisplayError() { return Display().last_error; }

void RequestDisplayMode(int32_t width, int32_t height, int32_t depth) {
  DisplayState& d = Display();
  d.requested_width = width, d.requested_height = height, d.requested_depth = depth;
}

bool StartSurfaceDevice(Window* window, bool full_screen) {
  DisplayState& d = Display();
  // Later users only add a reference, and the window and full_screen they pass are ignored, so
  // only the first user can change the mode.
  if (d.device_users > 0) return ++d.device_users, true;
  if (!OpenSurfaceDevice(window)) return false;
  d.device_window = window;
  d.device_changed_mode = false;
  if (full_screen && ModeRequested()) {
    int32_t depths[3], width, height;
    int count = DepthsOf(d.requested_depth, depths);
    RequestedSize(&width, &height);
    // Stops at the first depth the platform accepts; device_changed_mode then tells
    // ReleaseSurfaceDevice to restore the mode.
    for (int i = 0; i < count && !d.device_changed_mode; ++i)
      d.device_changed_mode = ChangeScreenMode(window, width, height, depths[i]);
    ConsumeRequest();
  }
  SurfaceDeviceCaps caps = QuerySurfaceDevice(window);
  d.overlay_caps = caps.overlay_caps;
  d.blit_caps = caps.blit_caps;
  d.screen_bytes_per_pixel = caps.screen_format.bits / 8;
  ReadScreen();
  d.device_users = 1;
  return true;
}

void ReleaseSurfaceDevice() {
  DisplayState& d = Display();
  // Only the release that takes the count from 1 to 0 restores the mode and closes the device;
  // extra releases at zero do nothing.
  if (d.device_users <= 0 || --d.device_users > 0) return;
  if (d.device_changed_mode) RestoreScreenMode(d.device_window);
  CloseSurfaceDevice(d.device_window);
  d.device_changed_mode = false;
  d.device_window = nullptr;
}

bool ChangeDisplayMode(Window* window, uint32_t flags) {
  DisplayState& d = Display();
  // Refused while the surface device is in use; otherwise it always returns true and counts the
  // caller, even when no mode change was made.
  if (d.device_users > 0) return false;
  if ((flags & kOpenFullScreen) && ModeRequested()) {
    int32_t depths[3], width, height;
    int count = DepthsOf(d.requested_depth, depths);
    RequestedSize(&width, &height);
    bool changed = false;
    for (int i = 0; i < count && !changed; ++i) changed = ChangeScreenMode(window, width, height, depths[i]);
    // When no listed depth was accepted, one more try passes depth 0 at the same size.
    if (!changed) changed = ChangeScreenMode(window, width, height, 0);
    // ORed so a change made for an earlier user is still restored by the last DropModeChange.
    d.mode_changed = d.mode_changed || changed;
    ConsumeRequest();
  }
  ReadScreen();
  ++d.mode_change_users;
  return true;
}

void DropModeChange(Window* window) {
  DisplayState& d = Display();
  if (d.mode_change_users <= 0 || --d.mode_change_users > 0) return;
  if (d.mode_changed) RestoreScreenMode(window);
  d.mode_changed = false;
  ReadScreen();
}

}  // namespace dova
