// Video surfaces: the choice of back end by window, and the headless back end
// (memory surfaces and a log of what was shown).
#include "platform/surfaces.h"

#include <cstdlib>

#include "platform/surface_record.h"

namespace dova {
namespace {

// The headless back end's settings, replaced whole by SetHeadlessSurfaceDevice.
HeadlessSurfaceDevice g_headless;
// Appended to by headless overlay placements, blits and releases of a shown overlay.
std::vector<ShownRect> g_shown;

// An explicit screen format wins when its bits or fourcc are set. Otherwise the depth decides: 16
// bits gives 565 masks, 24 or 32 gives 8-8-8 masks, and other depths get no masks.
PixelFormat HeadlessScreenFormat() {
  if (g_headless.screen_format.bits || g_headless.screen_format.fourcc) return g_headless.screen_format;
  int32_t bits = GetScreenInfo().bits_per_pixel;
  if (bits == 16) return {0, 16, 0xF800, 0x07E0, 0x001F, 0};
  if (bits == 24 || bits == 32) return {0, bits, 0xFF0000, 0xFF00, 0xFF, 0};
  return {0, bits, 0, 0, 0, 0};
}

bool IsReal(const Window* w) { return WindowIsReal(w); }

}  // namespace

// YV12 pitch rounds up to 8 and chroma takes pitch/2 × (height+1): width 13, height 5 gives pitch
// 16 and 80 + 48 = 128 bytes. Other formats use 2 bytes per pixel for a FourCC, otherwise bits/8,
// with the pitch rounded up to 4: width 3 at 24 bits gives 9, so 12.
size_t SurfaceMemorySize(const PixelFormat& f, int32_t width, int32_t height, int32_t* pitch) {
  if (f.fourcc == kFourCcYv12) {
    *pitch = (width + 7) & ~7;
    return static_cast<size_t>(*pitch) * height + static_cast<size_t>(*pitch / 2) * (height + 1);
  }
  int32_t bytes = f.fourcc ? 2 : f.bits / 8;
  *pitch = (width * bytes + 3) & ~3;
  return static_cast<size_t>(*pitch) * height;
}

bool AllocateSurfaceMemory(VideoSurface* s, size_t size) {
  // At least one byte is asked for, so a zero size still yields memory and success; calloc zeroes
  // it.
  s->memory.reset(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)));
  return s->memory != nullptr;
}

void SetHeadlessSurfaceDevice(const HeadlessSurfaceDevice& device) { g_headless = device; }
std::vector<ShownRect>& HeadlessShownLog() { return g_shown; }

bool OpenSurfaceDevice(Window* window) { return IsReal(window) ? SdlOpenSurfaceDevice(window) : g_headless.available; }

void CloseSurfaceDevice(Window* window) {
  if (IsReal(window)) SdlCloseSurfaceDevice(window);
}

SurfaceDeviceCaps QuerySurfaceDevice(Window* window) {
  if (IsReal(window)) return {0xFF000000, 0xFF000000, SdlScreenFormat()};
  return {g_headless.overlay_caps, g_headless.blit_caps, HeadlessScreenFormat()};
}

VideoSurface* MakeSurface(Window* window, SurfaceKind kind, const PixelFormat& format, int32_t width, int32_t height,
                          int32_t pitch) {
  // Only the primary may be made without a positive size, because its size comes from the window.
  if (kind != SurfaceKind::kPrimary && (width <= 0 || height <= 0)) return nullptr;
  VideoSurface* s = new VideoSurface{};
  s->window = window;
  s->kind = kind;
  s->format = format;
  s->width = width;
  s->height = height;
  bool made;
  if (IsReal(window)) {
    made = SdlCreateSurface(s, pitch);
  } else {
    // One bit per kind, 1 << kind: kOverlay (1) fails when bit value 2 is set. Memory is still
    // sized, but the surface is deleted below.
    made = !(g_headless.failing_kinds & (1u << static_cast<int>(kind)));
    if (kind == SurfaceKind::kPrimary) {
      // The headless primary is the window's client area.
      int32_t x, y;
      // The width and height passed in are replaced by the client area's.
      GetWindowClientRect(window, &x, &y, &s->width, &s->height);
    }
    size_t size = SurfaceMemorySize(s->format, s->width, s->height, &s->pitch);
    // A given pitch overrides the computed one, and the size becomes pitch × height.
    if (pitch) s->pitch = pitch, size = static_cast<size_t>(pitch) * s->height;
    made = made && AllocateSurfaceMemory(s, size);
  }
  if (!made) {
    delete s;
    return nullptr;
  }
  return s;
}

VideoSurface* CreateVideoSurface(Window* window, SurfaceKind kind, uint32_t fourcc, int32_t width, int32_t height) {
  // A nonzero fourcc gives a YUV format with no masks; 0 takes the screen's RGB format.
  PixelFormat format = fourcc ? PixelFormat{fourcc, 0, 0, 0, 0, 0} : QuerySurfaceDevice(window).screen_format;
  return MakeSurface(window, kind, format, width, height, 0);
}

void ReleaseVideoSurface(VideoSurface* s) {
  if (!s) return;
  // A headless overlay released while shown logs a hide entry at its last destination.
  if (IsReal(s->window))
    SdlReleaseSurface(s);
  else if (s->overlay_shown)
    g_shown.push_back({s->kind, false, {}, s->overlay_dst});
  delete s;
}

PixelFormat VideoSurfaceFormat(const VideoSurface* s) { return s->format; }

uint32_t LockVideoSurface(VideoSurface* s, SurfaceLock* lock) {
  if (IsReal(s->window)) return SdlLockSurface(s, lock);
  // Headless locks hand out the surface memory; the unlock has nothing to undo.
  if (s->kind == SurfaceKind::kPrimary && g_headless.primary_cannot_lock) return kSurfaceCannotLock;
  *lock = {s->memory.get(), s->pitch, s->width, s->height};
  return 0;
}

void UnlockVideoSurface(VideoSurface* s) {
  if (IsReal(s->window)) SdlUnlockSurface(s);
}

void PlaceOverlay(VideoSurface* s, bool shown, const SurfaceRect& src, const SurfaceRect& dst) {
  if (IsReal(s->window)) return SdlPlaceOverlay(s, shown, src, dst);
  // Stored so that a release can log the overlay's hiding.
  s->overlay_shown = shown;
  s->overlay_dst = dst;
  g_shown.push_back({s->kind, shown, src, dst});
}

void BlitVideoSurface(VideoSurface* s, const SurfaceRect& src, const SurfaceRect& dst) {
  if (IsReal(s->window)) return SdlBlitSurface(s, src, dst);
  g_shown.push_back({s->kind, true, src, dst});
}

void FlushWindow(Window* window) {
  if (IsReal(window)) SdlFlushWindow(window);
}

}  // namespace dova
