// The real window back end: one SDL window per window.
#include <SDL.h>

#include "platform/window_backend.h"

namespace dova {

// A display is an X or Wayland server, or any driver named in
// SDL_VIDEODRIVER. Without either SDL is not even asked (its Wayland probe
// complains on stderr), and its invisible "offscreen" fallback driver does
// not count unless named, so a machine without a screen runs headless.
bool StartSdlVideo() {
  bool named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!named && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) return false;
  // The window surface in the screen's own format, not a 32-bit shadow.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy"));
  if (SDL_GetNumVideoDisplays() > 0 && (!invisible || named)) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

namespace {

bool SdlCreate(Window* w, const char* title, int32_t x, int32_t y, int32_t width, int32_t height) {
  Uint32 flags = w->style & kWindowHidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (w->style & (kWindowBorderless | kWindowCoverScreen)) flags |= SDL_WINDOW_BORDERLESS;
  if (w->style & kWindowOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (w->style & kWindowResizable) flags |= SDL_WINDOW_RESIZABLE;
  // Ready for an OpenGL renderer: SDL would otherwise make the window anew
  // for the first one, which loses a full-screen state and the window's id.
  w->sdl = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
  if (!w->sdl) w->sdl = SDL_CreateWindow(title, x, y, width, height, flags);
  return w->sdl != nullptr;
}

void SdlDestroy(Window* w) { SDL_DestroyWindow(w->sdl); }

void SdlShow(Window* w, bool shown) {
  if (shown)
    SDL_ShowWindow(w->sdl);
  else
    SDL_HideWindow(w->sdl);
}

bool SdlIsShown(const Window* w) { return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0; }

void SdlMove(Window* w, int32_t x, int32_t y) { SDL_SetWindowPosition(w->sdl, x, y); }

void SdlSetClientSize(Window* w, int32_t width, int32_t height) { SDL_SetWindowSize(w->sdl, width, height); }

// A frameless window over the whole desktop of its display, at the desktop's
// own mode. (Done here rather than by asking the window manager, which a bare
// X server does not have: SDL's full-screen state then only exists in SDL.)
void SdlSetFullScreen(Window* w, bool full_screen) {
  if (full_screen) {
    SDL_Rect desktop;
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &desktop) != 0) return;
    SDL_SetWindowBordered(w->sdl, SDL_FALSE);
    SDL_SetWindowPosition(w->sdl, desktop.x, desktop.y);
    SDL_SetWindowSize(w->sdl, desktop.w, desktop.h);
    SDL_RaiseWindow(w->sdl);
    return;
  }
  if (!(w->style & (kWindowBorderless | kWindowCoverScreen))) SDL_SetWindowBordered(w->sdl, SDL_TRUE);
  SDL_SetWindowSize(w->sdl, w->windowed_width, w->windowed_height);
  SDL_SetWindowPosition(w->sdl, w->windowed_x, w->windowed_y);
}

void SdlClientRect(const Window* w, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  int ix, iy, iw, ih;
  SDL_GetWindowPosition(w->sdl, &ix, &iy);
  SDL_GetWindowSize(w->sdl, &iw, &ih);
  *x = ix, *y = iy, *width = iw, *height = ih;
}

void SdlBorders(const Window* w, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  int t = 0, l = 0, b = 0, r = 0;
  if (SDL_GetWindowBordersSize(w->sdl, &t, &l, &b, &r) != 0) t = l = b = r = 0;
  *left = l, *top = t, *right = r, *bottom = b;
}

ScreenInfo SdlScreen() {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return {0, 0, 0};
  int bits = SDL_ISPIXELFORMAT_FOURCC(mode.format) ? 0 : SDL_BYTESPERPIXEL(mode.format) * 8;
  return {mode.w, mode.h, bits};
}

}  // namespace

const WindowOps kSdlWindowOps = {SdlCreate,        SdlDestroy,       SdlShow,       SdlIsShown, SdlMove,
                                 SdlSetClientSize, SdlSetFullScreen, SdlClientRect, SdlBorders, SdlScreen};

}  // namespace dova
