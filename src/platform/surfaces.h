// Video surfaces of a window's screen: the window's own pixels (the primary),
// overlays shown by the device, and off-screen surfaces copied to the window
// scaled. The real back end uses the SDL window surface and renderer
// textures; the headless one keeps memory and a log of what was shown.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace dova {

struct SurfaceRect {
  int32_t x, y, width, height;
};

// A pixel layout: a FourCC for YUV surfaces, else bits per pixel and masks.
struct PixelFormat {
  uint32_t fourcc;
  int32_t bits;
  uint32_t red, green, blue, alpha;
};

constexpr uint32_t kFourCcYv12 = 0x32315659;  // 'YV12'
constexpr uint32_t kFourCcYuy2 = 0x32595559;  // 'YUY2'
constexpr uint32_t kFourCcUyvy = 0x59565955;  // 'UYVY'

// The lock error of a surface that can never be locked (the primary of a
// window another way of drawing already owns).
constexpr uint32_t kSurfaceCannotLock = 0x887601B3;

// Scaling capability words (the display buffer's layout) and the screen.
struct SurfaceDeviceCaps {
  uint32_t overlay_caps;
  uint32_t blit_caps;
  PixelFormat screen_format;
};

// The surface device of a window: false when there is none.
bool OpenSurfaceDevice(Window* window);
void CloseSurfaceDevice(Window* window);
SurfaceDeviceCaps QuerySurfaceDevice(Window* window);

enum class SurfaceKind { kPrimary, kOverlay, kOffscreenVideo, kOffscreenSystem };

struct VideoSurface;

// fourcc 0 makes an RGB surface in the screen's format. Null on failure.
VideoSurface* CreateVideoSurface(Window* window, SurfaceKind kind, uint32_t fourcc, int32_t width, int32_t height);
void ReleaseVideoSurface(VideoSurface* surface);
PixelFormat VideoSurfaceFormat(const VideoSurface* surface);

// The memory of a locked surface (the primary: the window's client area,
// whose size may differ from the size it was made with).
struct SurfaceLock {
  uint8_t* bits;
  int32_t pitch;
  int32_t width, height;
};
// 0 with the lock filled, or an error code. YV12 memory is the Y plane, then
// V, then U, each chroma plane height / 2 rows of pitch / 2 bytes.
uint32_t LockVideoSurface(VideoSurface* surface, SurfaceLock* lock);
void UnlockVideoSurface(VideoSurface* surface);

// Overlays: shows src of the surface at dst of the window, or hides it.
void PlaceOverlay(VideoSurface* surface, bool shown, const SurfaceRect& src, const SurfaceRect& dst);
// Copies src of the surface to dst of the window (scaled). For the primary,
// src is ignored and dst is the window area to bring to the screen.
void BlitVideoSurface(VideoSurface* surface, const SurfaceRect& src, const SurfaceRect& dst);
// Brings what the blits and overlays drew to the screen.
void FlushWindow(Window* window);

// Headless back end: the device it offers, and a log of what it showed.
struct HeadlessSurfaceDevice {
  bool available = true;
  uint32_t overlay_caps = 0xFF000000;
  uint32_t blit_caps = 0xFF000000;
  // 0 = the layout the headless screen's depth implies (565 at 16 bits).
  PixelFormat screen_format = {};
  bool primary_cannot_lock = false;
  // Surfaces of these kinds fail to be created (bit = 1 << SurfaceKind).
  uint32_t failing_kinds = 0;
};
void SetHeadlessSurfaceDevice(const HeadlessSurfaceDevice& device);

struct ShownRect {
  SurfaceKind kind;  // kOffscreenSystem also stands for the DIB section
  bool shown;        // false: an overlay was hidden
  SurfaceRect src, dst;
};
std::vector<ShownRect>& HeadlessShownLog();

}  // namespace dova
