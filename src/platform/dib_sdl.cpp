// Display modes of a real screen: SDL's full-screen modes of the window.
#include <SDL.h>

#include "platform/dib.h"
#include "platform/window_sdl.h"

namespace dova {

// A mode of the first display with that size and depth (0: any depth); a
// 24-bit colour mode stored in 32 bits counts as both 24 and 32 bits.
bool SdlChangeScreenMode(Window* window, int32_t width, int32_t height, int32_t bits_per_pixel) {
  SDL_Window* w = SdlWindowOf(window);
  for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w != width || mode.h != height) continue;
    int bits = SDL_BITSPERPIXEL(mode.format), stored = SDL_BYTESPERPIXEL(mode.format) * 8;
    if (bits_per_pixel && bits_per_pixel != bits && bits_per_pixel != stored) continue;
    if (SDL_SetWindowDisplayMode(w, &mode) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) return false;
    return true;
  }
  return false;
}

void SdlRestoreScreenMode(Window* window) { SDL_SetWindowFullscreen(SdlWindowOf(window), 0); }

}  // namespace dova
