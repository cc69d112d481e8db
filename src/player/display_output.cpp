// The player's pictures through the display buffer; the black window and the
// statistics band are drawn into the window beside it.
#include <SDL.h>

#include "display/display_buffer.h"
#include "platform/window_render.h"
#include "platform/window_sdl.h"
#include "player/video_output.h"

namespace dova {
namespace {

// OutputBuffer is only a handle; every operation here treats it as the DisplayBuffer that Open
// returned, so a buffer from another output must never reach these functions.
DisplayBuffer* D(OutputBuffer* b) { return reinterpret_cast<DisplayBuffer*>(b); }
const DisplayBuffer* D(const OutputBuffer* b) { return reinterpret_cast<const DisplayBuffer*>(b); }

OutputBuffer* Open(Window* window, uint32_t width, uint32_t height, uint32_t options) {
  return reinterpret_cast<OutputBuffer*>(OpenDisplayBuffer(window, width, height, options));
}

void Close(OutputBuffer* b) { CloseDisplayBuffer(D(b)); }

// On failure bits and pitch are left untouched; the caller should read them only after a true
// result.
bool Lock(OutputBuffer* b, uint8_t** bits, ptrdiff_t* pitch) {
  if (!LockDisplayBuffer(D(b))) return false;
  *bits = D(b)->bits;
  *pitch = D(b)->pitch;
  return true;
}

void Unlock(OutputBuffer* b) { UnlockDisplayBuffer(D(b)); }

// Without rectangles the count goes through unchanged; with them, rectangles beyond
// kMaxUpdateRects are dropped rather than merged, so part of a long list is never presented.
void Present(OutputBuffer* b, const UpdateRect* rects, int count) {
  if (!rects) return PresentDisplayBuffer(D(b), nullptr, count);
  DisplayRect list[kMaxUpdateRects];
  int n = count < kMaxUpdateRects ? count : kMaxUpdateRects;
  for (int i = 0; i < n; ++i) list[i] = {rects[i].left, rects[i].top, rects[i].width, rects[i].height};
  PresentDisplayBuffer(D(b), list, n);
}

// Any nonzero result from SetDisplaySize counts as success.
bool SetSize(OutputBuffer* b, int32_t width, int32_t height) {
  return SetDisplaySize(D(b), static_cast<uint32_t>(width), static_cast<uint32_t>(height)) != 0;
}

void AdjustPosition(OutputBuffer* b, int32_t* x, int32_t* y) { AdjustBufferPosition(D(b), x, y); }
void SetPosition(OutputBuffer* b, int32_t x, int32_t y) { SetBufferPosition(D(b), x, y); }
void Clear(OutputBuffer* b) { ClearDisplayBuffer(D(b)); }

// Pixels into the window: through its renderer when the window has one to
// share, else straight into the window's own pixels (the primary style).
void DrawIntoClient(Window* window, int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) {
  // An empty or negative area draws nothing, so no texture or surface of zero size is ever asked
  // for.
  if (width <= 0 || height <= 0) return;
  // The renderer reference taken here is given back below on every path through this branch,
  // including when the texture cannot be made.
  if (AcquireWindowRenderer(window)) {
    SDL_Texture* texture = nullptr;
    if (pixels) {
      SDL_Renderer* renderer = SDL_GetRenderer(SdlWindowOf(window));
      // The pitch is four bytes per pixel, so a 320-pixel row takes 1280 bytes.
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
      if (texture) SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
    }
    // If pixels were given but the texture failed, nothing is drawn; a null texture stands for
    // black only when pixels is null.
    if (texture || !pixels) {
      DrawIntoWindow(window, texture, {0, 0, width, height}, {x, y, width, height});
      PresentWindowDrawing(window);
    }
    if (texture) SDL_DestroyTexture(texture);
    ReleaseWindowRenderer(window);
    return;
  }
  // Without a renderer the window's own surface is used; a headless window has no SDL window, so
  // nothing is drawn.
  SDL_Window* sdl = SdlWindowOf(window);
  SDL_Surface* surface = sdl ? SDL_GetWindowSurface(sdl) : nullptr;
  if (!surface) return;
  SDL_Rect rect{x, y, width, height};
  if (pixels) {
    // The surface wraps the caller's pixels in place; the cast only satisfies SDL's non-const
    // parameter, and the surface is freed right after the blit.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_BlitSurface(source, nullptr, surface, &rect);
    SDL_FreeSurface(source);
  } else {
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  // Only the drawn rectangle is pushed to the screen, which leaves the rest of the window as it
  // was.
  SDL_UpdateWindowSurfaceRects(sdl, &rect, 1);
}

// The client position is read but unused: drawing is relative to the client area, so black always
// covers it from 0,0 to its full size.
void BlackWindow(OutputBuffer* b) {
  int32_t x, y, width, height;
  GetWindowClientRect(D(b)->window, &x, &y, &width, &height);
  DrawIntoClient(D(b)->window, 0, 0, width, height, nullptr);
}

void DrawPixels(OutputBuffer* b, int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) {
  DrawIntoClient(D(b)->window, x, y, width, height, pixels);
}

// The buffer's unsigned sizes are cast to int32_t for the figures.
OutputFigures Figures(const OutputBuffer* ob) {
  const DisplayBuffer* b = D(ob);
  return {static_cast<int32_t>(b->width),        static_cast<int32_t>(b->height),
          static_cast<int32_t>(b->window_width), static_cast<int32_t>(b->window_height),
          b->surface_flags,                      b->client_offset_x,
          b->client_offset_y,                    b->screen_width,
          b->screen_height,                      b->screen_bits_per_pixel,
          b->frame_width,                        b->frame_height};
}

const char* StyleName(const OutputBuffer* b) { return GetBlitStyleName(D(b)); }
const char* Error() { return GetDisplayError(); }

// The entries must follow the order of VideoOutputOps' members, since the table is filled by
// position.
const VideoOutputOps kDisplayOutput = {Open,     Close,       Lock,       Unlock,  Present,   SetSize, AdjustPosition,
                                       SetPosition, Clear,    BlackWindow, DrawPixels, Figures, StyleName, Error};

}  // namespace

const VideoOutputOps& DisplayOutput() { return kDisplayOutput; }

}  // namespace dova
