// Video surfaces of a real window: the window surface written in place (the
// primary), and renderer textures for the overlays and off-screen surfaces.
#include <SDL.h>

#include <algorithm>

#include "platform/surface_record.h"
#include "platform/window_render.h"

namespace dova {
namespace {

bool IsYuv(const PixelFormat& f) { return f.fourcc != 0; }

// Uploads rect r of the surface's memory into its texture (YUV rectangles
// grow to even edges so that chroma samples are whole).
void Upload(VideoSurface* s, SurfaceRect r) {
  // Clips to the surface: x −2, width 10 on a 6-wide surface becomes x 0, width 6.
  int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  r.width = std::min(r.x + r.width, s->width) - x0;
  r.height = std::min(r.y + r.height, s->height) - y0;
  r.x = x0, r.y = y0;
  if (IsYuv(s->format)) {
    int32_t right = r.x + r.width, bottom = r.y + r.height;
    // YUV edges round outward to even: x 3, width 2 gives right 5, so x 2 and width 4 when the
    // surface is at least 6 wide.
    r.x &= ~1, r.y &= ~1;
    r.width = std::min(right + (right & 1), s->width) - r.x;
    r.height = std::min(bottom + (bottom & 1), s->height) - r.y;
  }
  // A rectangle that clips to nothing uploads nothing.
  if (r.width <= 0 || r.height <= 0) return;
  SDL_Rect rect{r.x, r.y, r.width, r.height};
  const uint8_t* base = s->memory.get();
  // The memory holds Y, then V, then U, and the call takes Y, U, V, hence the order of the planes.
  // The chroma offset uses halved coordinates, which are whole because the edges were made even.
  if (s->format.fourcc == kFourCcYv12) {
    int32_t cp = s->pitch / 2;
    const uint8_t* v = base + static_cast<size_t>(s->pitch) * s->height;
    const uint8_t* u = v + static_cast<size_t>(cp) * (s->height / 2);
    size_t c = static_cast<size_t>(r.y / 2) * cp + r.x / 2;
    SDL_UpdateYUVTexture(s->texture, &rect, base + static_cast<size_t>(r.y) * s->pitch + r.x, s->pitch, u + c, cp,
                         v + c, cp);
    return;
  }
  // Packed YUV layouts take 2 bytes per pixel.
  int bytes = IsYuv(s->format) ? 2 : s->format.bits / 8;
  SDL_UpdateTexture(s->texture, &rect, base + static_cast<size_t>(r.y) * s->pitch + static_cast<size_t>(r.x) * bytes,
                    s->pitch);
}

}  // namespace

uint32_t SdlFormatOf(const PixelFormat& f) {
  // Passed to SDL unchanged; the FourCC formats are not checked here.
  if (f.fourcc) return f.fourcc;  // SDL's YUV formats are their FourCCs
  // SDL returns 0 (unknown) when no format has these masks, and SdlCreateSurface then fails.
  return SDL_MasksToPixelFormatEnum(f.bits, f.red, f.green, f.blue, f.alpha);
}

PixelFormat FormatOfSdl(uint32_t sdl_format) {
  PixelFormat f{};
  if (SDL_ISPIXELFORMAT_FOURCC(sdl_format)) {
    f.fourcc = sdl_format;
    return f;
  }
  int bpp;
  SDL_PixelFormatEnumToMasks(sdl_format, &bpp, &f.red, &f.green, &f.blue, &f.alpha);
  // Bits come from bytes per pixel, so a padded 24-bit layout stored in 4 bytes reads as 32.
  f.bits = SDL_BYTESPERPIXEL(sdl_format) * 8;
  return f;
}

PixelFormat SdlScreenFormat() {
  SDL_DisplayMode mode;
  // When the display mode is unavailable, the format is all zero.
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return {};
  return FormatOfSdl(mode.format);
}

// A window has a surface device exactly when it has an SDL window.
bool SdlOpenSurfaceDevice(Window* window) { return window->sdl != nullptr; }
void SdlCloseSurfaceDevice(Window*) {}

bool SdlCreateSurface(VideoSurface* s, int32_t pitch) {
  Window* w = s->window;
  if (s->kind == SurfaceKind::kPrimary) {
    // The primary is refused while any renderer user exists. The window surface then supplies its
    // format and size, replacing those asked for.
    if (w->renderer_users > 0) return false;
    SDL_Surface* pixels = SDL_GetWindowSurface(w->sdl);
    if (!pixels) return false;
    s->format = FormatOfSdl(pixels->format->format);
    s->width = pixels->w, s->height = pixels->h;
    ++w->window_surface_users;
    return true;
  }
  uint32_t sdl_format = SdlFormatOf(s->format);
  // Each texture holds one renderer reference, handed back on release and on every failure path
  // below.
  if (!sdl_format || !AcquireWindowRenderer(w)) return false;
  s->texture = SDL_CreateTexture(w->renderer, sdl_format, SDL_TEXTUREACCESS_STREAMING, s->width, s->height);
  if (!s->texture) {
    ReleaseWindowRenderer(w);
    return false;
  }
  // Every surface except RGB off-screen video surfaces keeps memory that is uploaded to the
  // texture; those surfaces lock the texture itself. A given pitch overrides the computed one, as
  // in the headless back end.
  if (s->kind != SurfaceKind::kOffscreenVideo || IsYuv(s->format)) {
    size_t size = SurfaceMemorySize(s->format, s->width, s->height, &s->pitch);
    if (pitch) s->pitch = pitch, size = static_cast<size_t>(pitch) * s->height;
    if (!AllocateSurfaceMemory(s, size)) {
      SDL_DestroyTexture(s->texture);
      ReleaseWindowRenderer(w);
      return false;
    }
  }
  return true;
}

void SdlReleaseSurface(VideoSurface* s) {
  Window* w = s->window;
  if (s->kind == SurfaceKind::kPrimary) {
    --w->window_surface_users;
    return;
  }
  // A shown overlay's area is redrawn without a texture and presented before the texture goes
  // away.
  if (s->overlay_shown) {
    DrawIntoWindow(w, nullptr, {}, s->overlay_dst);
    PresentWindowDrawing(w);
  }
  SDL_DestroyTexture(s->texture);
  ReleaseWindowRenderer(w);
}

uint32_t SdlLockSurface(VideoSurface* s, SurfaceLock* lock) {
  if (s->kind == SurfaceKind::kPrimary) {
    if (s->window->renderer_users > 0) return kSurfaceCannotLock;
    SDL_Surface* pixels = SDL_GetWindowSurface(s->window->sdl);
    // Failing to get or lock the window surface reports the generic error 1.
    if (!pixels || SDL_LockSurface(pixels) != 0) return 1;
    s->locked = pixels;
    *lock = {static_cast<uint8_t*>(pixels->pixels), pixels->pitch, pixels->w, pixels->h};
    return 0;
  }
  // No memory means the texture is locked directly; the flag tells the unlock to release it.
  if (!s->memory) {
    void* bits;
    int pitch;
    if (SDL_LockTexture(s->texture, nullptr, &bits, &pitch) != 0) return 1;
    s->texture_locked = true;
    *lock = {static_cast<uint8_t*>(bits), pitch, s->width, s->height};
    return 0;
  }
  *lock = {s->memory.get(), s->pitch, s->width, s->height};
  return 0;
}

void SdlUnlockSurface(VideoSurface* s) {
  if (s->locked) SDL_UnlockSurface(s->locked);
  s->locked = nullptr;
  if (s->texture_locked) SDL_UnlockTexture(s->texture);
  s->texture_locked = false;
  // Overlays are shown without a blit, so each unlock uploads the whole overlay; other memory
  // surfaces upload at blit time.
  if (s->kind == SurfaceKind::kOverlay) Upload(s, {0, 0, s->width, s->height});
}

void SdlPlaceOverlay(VideoSurface* s, bool shown, const SurfaceRect& src, const SurfaceRect& dst) {
  Window* w = s->window;
  // The old placement is cleared before the new one is drawn, and both appear in a single present.
  if (s->overlay_shown) DrawIntoWindow(w, nullptr, {}, s->overlay_dst);
  if (shown) DrawIntoWindow(w, s->texture, src, dst);
  s->overlay_shown = shown;
  s->overlay_dst = dst;
  PresentWindowDrawing(w);
}

void SdlBlitSurface(VideoSurface* s, const SurfaceRect& src, const SurfaceRect& dst) {
  if (s->kind == SurfaceKind::kPrimary) {
    SDL_Surface* pixels = SDL_GetWindowSurface(s->window->sdl);
    SDL_Rect r{dst.x, dst.y, dst.width, dst.height};
    // dst is clipped to the window surface; when nothing overlaps, nothing is updated.
    if (pixels && SDL_IntersectRect(&r, &pixels->clip_rect, &r)) SDL_UpdateWindowSurfaceRects(s->window->sdl, &r, 1);
    return;
  }
  // Only the src region is uploaded before drawing.
  if (!!s->memory) Upload(s, src);
  DrawIntoWindow(s->window, s->texture, src, dst);
}

void SdlFlushWindow(Window* window) { PresentWindowDrawing(window); }

}  // namespace dova
