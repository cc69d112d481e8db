// Opening a display buffer: starting the display, trying the styles in
// order, and filling the record; closing it again.
#include <cstring>

#include "display/display_state.h"

namespace dova {
namespace {

constexpr char kNoDevice[] = "DirectDraw is not available";
constexpr char kVideoMode[] = "Video mode not supported.";
constexpr char k256Colours[] = "256 color mode not supported.";
constexpr char kNoDib[] = "Unable to create DIBSection.";
constexpr char kNoStyle[] = "No capable blitting style available.";

// What an open has taken so far, released again when no style fits.
struct OpenState {
  Window* window;
  // caps holds the scaling capability bits of the open flags; non-zero means scaling is asked for,
  // and a style lacking any of them is passed over.
  uint32_t width, height, flags, caps;
  bool device;        // holds a surface device reference
  bool mode_counted;  // counted among the direct mode change's users
};

// True when every bit of wanted is in caps; wanted 0 always passes.
bool Contains(uint32_t caps, uint32_t wanted) { return (wanted & ~caps) == 0; }

bool TryPrimary(OpenState& o, DisplayBuffer& b) {
  // Writes go straight to the screen, so this style is offered only when no scaling is asked for
  // and the device is held.
  if (o.caps || !o.device) return false;
  VideoSurface* s = CreateVideoSurface(o.window, SurfaceKind::kPrimary, 0, 0, 0);
  if (!s) return false;
  SurfaceLock lock;
  uint32_t result = LockVideoSurface(s, &lock);
  // Only kSurfaceCannotLock rules the surface out; any other failing result is let through, and
  // only a successful lock is undone.
  if (result == kSurfaceCannotLock) {
    ReleaseVideoSurface(s);
    return false;
  }
  if (result == 0) UnlockVideoSurface(s);
  int32_t code = SurfaceFormatCode(VideoSurfaceFormat(s));
  if (code < 0) {
    ReleaseVideoSurface(s);
    SetDisplayError(kVideoMode);
    return false;
  }
  // The window system draws the pointer itself: nothing written here is
  // ever painted over by it, so the pointer is never hidden while locked.
  b.surface = s;
  b.primary = true;
  b.surface_flags = static_cast<uint32_t>(code) | kShownDirectly;
  return true;
}

bool TryDib(OpenState& o, DisplayBuffer& b) {
  DisplayState& d = Display();
  // Counts this open among the direct mode change's users once, when it holds no device or the
  // screen was never read, so d.screen_bits below is current.
  if (!o.mode_counted && (!o.device || !d.screen_known)) o.mode_counted = ChangeDisplayMode(o.window, o.flags);
  int32_t bytes = d.screen_bits / 8;
  if (bytes < 2) {
    SetDisplayError(k256Colours);
    return false;
  }
  // Masks default to 8 bits per channel with red highest; code 1 at 3 bytes and 3 at 4 bytes match
  // what SurfaceFormatCode gives such layouts.
  uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  int32_t code = bytes == 3 ? 1 : 3;
  if (bytes == 2) {
    // At 2 bytes a red mask of 0xF800 means 5-6-5 (code 10), anything else 5-5-5 (code 9).
    bool is565 = ScreenPixelFormat(o.window).red == 0xF800;
    masks[0] = is565 ? 0xF800 : 0x7C00;
    masks[1] = is565 ? 0x07E0 : 0x03E0;
    masks[2] = 0x001F;
    code = is565 ? 10 : 9;
  }
  // Widens each row to a multiple of 32 bytes: width 100 at 3 bytes gives 331 & ~31 = 320 bytes,
  // so 106 pixels, and row_bytes (318 rounded up to 4) is 320.
  int32_t dib_width = static_cast<int32_t>(((o.width * bytes + 31) & ~31u) / bytes);
  int32_t row_bytes = (dib_width * bytes + 3) & ~3;
  // Depths above 4 bytes get no section and fail as unable to create one.
  DibSection* dib =
      bytes <= 4 ? CreateDibSection(o.window, dib_width, static_cast<int32_t>(o.height), bytes * 8, masks, row_bytes)
                 : nullptr;
  if (!dib) {
    SetDisplayError(kNoDib);
    return false;
  }
  b.dib = dib;
  b.dib_bits = DibSectionBits(dib);
  b.dib_row_bytes = row_bytes;
  b.dib_width = dib_width;
  // All scaling bits are set because the section is stretched when presented, so SetDisplaySize
  // accepts any displayed size.
  b.capabilities = 0xFF000000;
  b.surface_flags = static_cast<uint32_t>(code) | (o.caps ? kScalingRequested : 0);
  return true;
}

// Fills a new overlay or off-screen surface with black through a lock.
bool FillNewSurface(VideoSurface* s, int32_t code, uint32_t width, uint32_t height) {
  SurfaceLock lock;
  if (LockVideoSurface(s, &lock) != 0) return false;
  // A zeroed scratch record lets FillBlack clear the surface using the format code the buffer will
  // carry.
  DisplayBuffer scratch{};
  scratch.width = width, scratch.height = height;
  scratch.surface_flags = static_cast<uint32_t>(code);
  scratch.bits = lock.bits, scratch.pitch = lock.pitch;
  FillBlack(&scratch);
  UnlockVideoSurface(s);
  return true;
}

// Overlays and off-screen surfaces are drawn by the window's renderer, which
// keeps every drawing inside the window: they need no clipper.
bool TryDeviceSurface(OpenState& o, DisplayBuffer& b, int32_t style) {
  DisplayState& d = Display();
  if (!o.device) return false;
  // Styles 3..5 are overlays, 6..8 off-screen with the same three FourCCs in the same order, 9 and
  // 10 RGB; style 7 gives index (7 - 3) % 3 = 1, YUY2.
  bool overlay = style <= kStyleUyvyOverlay;
  // Every requested scaling bit must be among the overlay or blit capabilities read when the
  // device started.
  if (!Contains(overlay ? d.overlay_caps : d.blit_caps, o.caps)) return false;
  static const uint32_t kFourCc[] = {kFourCcYv12, kFourCcYuy2, kFourCcUyvy};
  bool rgb = style >= kStyleRgbVideo;
  uint32_t fourcc = rgb ? 0 : kFourCc[(style - kStyleYv12Overlay) % 3];
  SurfaceKind kind = overlay                    ? SurfaceKind::kOverlay
                     : style == kStyleRgbSystem ? SurfaceKind::kOffscreenSystem
                                                : SurfaceKind::kOffscreenVideo;
  VideoSurface* s =
      CreateVideoSurface(o.window, kind, fourcc, static_cast<int32_t>(o.width), static_cast<int32_t>(o.height));
  if (!s) return false;
  int32_t code = SurfaceFormatCode(VideoSurfaceFormat(s));
  // An RGB surface with code 0 is refused without a text; a negative code records the unsupported
  // mode.
  if (rgb && code <= 0) {
    ReleaseVideoSurface(s);
    if (code < 0) SetDisplayError(kVideoMode);
    return false;
  }
  if (!FillNewSurface(s, code, o.width, o.height)) {
    ReleaseVideoSurface(s);
    return false;
  }
  b.surface = s;
  b.is_overlay = overlay;
  b.is_offscreen = !overlay;
  b.capabilities = overlay ? d.overlay_caps : d.blit_caps;
  b.surface_flags = static_cast<uint32_t>(code);
  if (overlay) b.surface_flags |= kShownDirectly;
  // Off-screen surfaces are stretched by the blit in PresentDisplayBuffer, hence
  // kScalingRequested; overlays are shown directly.
  if (!overlay && o.caps) b.surface_flags |= kScalingRequested;
  return true;
}

bool TryStyle(OpenState& o, DisplayBuffer& b, int32_t style) {
  if (style == kStylePrimary) return TryPrimary(o, b);
  if (style == kStyleDibSection) return TryDib(o, b);
  return TryDeviceSurface(o, b, style);
}

void Release(OpenState& o) {
  // Undoes what OpenDisplayBuffer and TryDib took, so a failed open leaves both counts as they
  // were.
  if (o.device) ReleaseSurfaceDevice();
  if (o.mode_counted) DropModeChange(o.window);
  o.device = o.mode_counted = false;
}

}  // namespace

DisplayBuffer* OpenDisplayBuffer(Window* window, uint32_t width, uint32_t height, uint32_t flags) {
  DisplayState& d = Display();
  // Cleared first so a zero size or missing window returns null with no text.
  d.last_error[0] = 0;
  if (!width || !height || !window) return nullptr;
  if (width > kMaxBufferSide || height > kMaxBufferSide) {
    SetDisplayError(kNoStyle);
    return nullptr;
  }
  int32_t style = static_cast<int32_t>(flags & kOpenStyleMask);
  OpenState o{window, width, height, flags, flags & kScalingCapsMask, false, false};
  // An explicit DIB section with no device in use needs only the direct mode change; otherwise the
  // surface device is started.
  if (style == kStyleDibSection && d.device_users == 0) {
    o.mode_counted = ChangeDisplayMode(window, flags);
  } else {
    o.device = StartSurfaceDevice(window, (flags & kOpenFullScreen) != 0);
    // Without the device only the automatic search goes on, since the DIB style can still work.
    if (!o.device && style != kStyleAutomatic) {
      SetDisplayError(kNoDevice);
      return nullptr;
    }
  }
  DisplayBuffer b{};
  bool found = false;
  if (style != kStyleAutomatic) {
    // Style numbers above 10 fail without trying anything.
    found = style <= kStyleRgbSystem && TryStyle(o, b, style);
  } else {
    for (int32_t s = kStylePrimary; s <= kStyleRgbSystem && !found; ++s) {
      // Each style after the first starts with an empty error text.
      if (s > kStylePrimary) d.last_error[0] = 0;
      found = TryStyle(o, b, s);
      if (found) style = s;
    }
  }
  if (!found) {
    // A failed automatic search always ends on a general text, the colour-depth one when the
    // screen depth is 1..8; an explicit style keeps its own text if it set one.
    if (style == kStyleAutomatic || !d.last_error[0])
      SetDisplayError(d.screen_bits >= 1 && d.screen_bits <= 8 ? k256Colours : kNoStyle);
    Release(o);
    return nullptr;
  }
  DisplayBuffer* buffer = new DisplayBuffer(b);
  buffer->width = width, buffer->height = height;
  buffer->style = style;
  buffer->window = window;
  buffer->holds_surface_device = o.device;
  buffer->counted_mode_change = o.mode_counted;
  buffer->screen_width = d.screen_width, buffer->screen_height = d.screen_height;
  buffer->screen_bits_per_pixel = d.screen_bits;
  GetWindowFrameSize(window, &buffer->frame_width, &buffer->frame_height);
  GetWindowClientOffset(window, &buffer->client_offset_x, &buffer->client_offset_y);
  int32_t cw, ch;
  GetWindowClientRect(window, &buffer->screen_x, &buffer->screen_y, &cw, &ch);
  // Displayed size starts at the buffer size; the overlay is placed while still hidden, and
  // SetDisplaySize then adds the frame to give the window size.
  buffer->displayed_width = width, buffer->displayed_height = height;
  buffer->surface_flags |= kNeedsRefresh;
  UpdateOverlayState(buffer, 0);
  SetDisplaySize(buffer, width, height);
  return buffer;
}

void CloseDisplayBuffer(DisplayBuffer* b) {
  if (!b) return;
  // Hides the overlay before its surface is released.
  if (b->is_overlay) UpdateOverlayState(b, 1);
  ReleaseVideoSurface(b->surface);
  DestroyDibSection(b->dib);
  // Surfaces go first, then the references, whose last holder restores any changed mode.
  if (b->holds_surface_device) ReleaseSurfaceDevice();
  if (b->counted_mode_change) DropModeChange(b->window);
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  delete b;
}

}  // namespace dova
