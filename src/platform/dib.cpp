// DIB sections (memory surfaces drawn stretched) and display-mode changes:
// the choice of back end by window, and the headless screen modes.
#include "platform/dib.h"

#include "platform/surface_record.h"

namespace dova {

// Wraps the offscreen system-memory surface that holds the picture's pixels; DestroyDibSection
// releases both.
struct DibSection {
  VideoSurface* surface;
};

bool SdlChangeScreenMode(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel);
void SdlRestoreScreenMode(Window* window);

namespace {

std::vector<ScreenMode> g_modes;  // empty: only the screen's own
// g_before holds the screen as it was before the first successful change; g_changed says it is
// valid and a restore is due.
bool g_changed = false;
HeadlessScreen g_before;

// Looks for a mode with the same width and height, and the same depth unless bits is 0. With no
// list set and an 800x600x32 screen, (800,600,0) and (800,600,32) succeed and (640,480,32) fails.
// The mode is applied to a copy of the saved screen, so its other fields stay as they were before
// the first change.
bool HeadlessChange(int32_t width, int32_t height, int32_t bits) {
  ScreenInfo now = GetScreenInfo();
  std::vector<ScreenMode> modes = g_modes;
  if (modes.empty()) modes.push_back({now.width, now.height, now.bits_per_pixel});
  for (const ScreenMode& m : modes) {
    if (m.width != width || m.height != height || (bits && m.bits_per_pixel != bits)) continue;
    // Only the first change saves the screen, so after several changes a restore still returns to
    // the screen from before any of them.
    if (!g_changed) {
      g_before = HeadlessScreen{};
      g_before.width = now.width, g_before.height = now.height, g_before.bits_per_pixel = now.bits_per_pixel;
    }
    HeadlessScreen changed = g_before;
    changed.width = m.width, changed.height = m.height, changed.bits_per_pixel = m.bits_per_pixel;
    SetHeadlessScreen(changed);
    g_changed = true;
    return true;
  }
  return false;
}

}  // namespace

PixelFormat ScreenPixelFormat(Window* window) { return QuerySurfaceDevice(window).screen_format; }

DibSection* CreateDibSection(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel,
                             const uint32_t masks[3], int32_t row_bytes) {
  // Only the depth and the three colour masks come from the caller; the other format fields are
  // zero.
  PixelFormat format{0, bits_per_pixel, masks[0], masks[1], masks[2], 0};
  VideoSurface* surface = MakeSurface(window, SurfaceKind::kOffscreenSystem, format, width, height, row_bytes);
  // Null when the surface cannot be made, so a wrapper never exists without a surface.
  return surface ? new DibSection{surface} : nullptr;
}

void DestroyDibSection(DibSection* dib) {
  if (!dib) return;
  ReleaseVideoSurface(dib->surface);
  delete dib;
}

// Points into the surface's own memory and stays valid until DestroyDibSection.
uint8_t* DibSectionBits(DibSection* dib) { return dib->surface->memory.get(); }

void StretchDibSection(DibSection* dib, const SurfaceRect& src, const SurfaceRect& dst) {
  BlitVideoSurface(dib->surface, src, dst);
}

bool ChangeScreenMode(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel) {
  // Real windows use SDL's display modes, and any other window uses the headless list.
  if (WindowIsReal(window)) return SdlChangeScreenMode(window, width, height, bits_per_pixel);
  return HeadlessChange(width, height, bits_per_pixel);
}

void RestoreScreenMode(Window* window) {
  if (WindowIsReal(window)) return SdlRestoreScreenMode(window);
  // The saved screen is put back only after a successful change; the flag is cleared either way,
  // so a second restore does nothing.
  if (g_changed) SetHeadlessScreen(g_before);
  g_changed = false;
}

void SetHeadlessScreenModes(const std::vector<ScreenMode>& modes) { g_modes = modes; }

}  // namespace dova
