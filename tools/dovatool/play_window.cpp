/*
 * Wraps a platform window and a display buffer for dovatool play --window. OpenPlayWindow creates
 * both. ShowFrame converts each decoded frame into the locked buffer, presents only the changed
 * rectangles and checks for a quit event. ClosePlayWindow releases the buffer, then the window.
 * The style name and screen depth come from the buffer, so they must be read before closing.
 */
#include "dovatool/play_window.h"

#include <SDL.h>

#include <cstdio>

#include "core/surface_copy.h"
#include "display/display_buffer.h"
#include "player/options.h"

namespace dova::tool {

struct PlayWindow {
  Window* window;
  DisplayBuffer* buffer;
};

PlayWindow* OpenPlayWindow(uint32_t width, uint32_t height, int32_t x, int32_t y, uint32_t style) {
  if (!WindowSystemIsReal()) {
    std::fprintf(stderr, "dovatool: no screen to open a window on (use --headless)\n");
    return nullptr;
  }
  // kCentred maps to the window system's centred position; any other value is a pixel position.
  Window* window =
      CreateWindow("Dova Video Player", x == kCentred ? kWindowCentred : x, y == kCentred ? kWindowCentred : y,
                   static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
  if (!window) {
    std::fprintf(stderr, "Error creating window.\n");
    return nullptr;
  }
  // Only the style bits within kOpenStyleMask reach the display buffer. If it fails, the window is
  // destroyed before returning null.
  DisplayBuffer* buffer = OpenDisplayBuffer(window, width, height, style & kOpenStyleMask);
  if (!buffer) {
    std::fprintf(stderr, "%s\n", GetDisplayError());
    DestroyWindow(window);
    return nullptr;
  }
  SetDisplaySize(buffer, width, height);
  SetBufferPosition(buffer, 0, 0);
  ClearDisplayBuffer(buffer);
  // Shows the cleared buffer before the first frame arrives.
  PresentDisplayBuffer(buffer, nullptr, 1);
  return new PlayWindow{window, buffer};
}

void ClosePlayWindow(PlayWindow* w) {
  if (!w) return;
  CloseDisplayBuffer(w->buffer);
  DestroyWindow(w->window);
  delete w;
}

bool ShowFrame(PlayWindow* w, Movie* m) {
  DisplayBuffer* b = w->buffer;
  // If the lock fails, the conversion is skipped, but changed rectangles are still computed and
  // presented.
  if (LockDisplayBuffer(b)) {
    ConvertToSurface(m, b->bits, b->pitch, b->height, 0, 0, b->surface_flags);
    UnlockDisplayBuffer(b);
  }
  int count = ComputeChangedRects(m, b->surface_flags);
  DisplayRect rects[kMaxUpdateRects];
  // Relies on ComputeChangedRects returning at most kMaxUpdateRects, the size of rects.
  for (int i = 0; i < count; ++i) {
    const UpdateRect& r = m->update_rects[i];
    rects[i] = {r.left, r.top, r.width, r.height};
  }
  PresentDisplayBuffer(b, rects, count);
  // Pumps events without removing them; a pending SDL_QUIT makes the peek nonzero and ShowFrame
  // false.
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) == 0;
}

const char* PlayWindowStyleName(const PlayWindow* w) { return GetBlitStyleName(w->buffer); }
int PlayWindowBitsPerPixel(const PlayWindow* w) { return w->buffer->screen_bits_per_pixel; }

}  // namespace dova::tool
