// The renderer of a real window and its window-sized target.
#include "platform/window_render.h"

#include <cstring>

namespace dova {
namespace {

// An OpenGL renderer drawn by Mesa's software rasteriser (as under Xvfb) is
// two to three times slower at these copies than SDL's own software renderer.
bool DrawnBySoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // Only a renderer whose name starts with "opengl" is checked. Its GL_RENDERER string is then
  // searched for software rasteriser names.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // glGetString is looked up at run time, and a failed lookup counts as hardware.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const char* name = get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
  return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "swrast"));
}

// Makes the target match the window's client size (a new one starts black).
bool EnsureTarget(Window* w) {
  int width, height;
  SDL_GetWindowSize(w->sdl, &width, &height);
  // An unchanged size keeps the texture and what was drawn on it. A new size discards the drawing
  // and starts black.
  if (w->screen && width == w->screen_width && height == w->screen_height) return true;
  if (w->screen) SDL_DestroyTexture(w->screen);
  w->screen = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!w->screen) return false;
  w->screen_width = width, w->screen_height = height;
  SDL_SetRenderTarget(w->renderer, w->screen);
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  // The default target is restored, so drawing that sets no target goes to the window.
  SDL_SetRenderTarget(w->renderer, nullptr);
  return true;
}

SDL_Rect ToSdl(const SurfaceRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

SDL_Renderer* AcquireWindowRenderer(Window* w) {
  // A headless window, or one whose own surface is in use, gets no renderer.
  if (!w->sdl || w->window_surface_users > 0) return nullptr;
  if (!w->renderer) {
    w->renderer = SDL_CreateRenderer(w->sdl, -1, 0);
    // The software-GL check is made only when no render driver was asked for through the hint.
    if (w->renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && DrawnBySoftwareGl(w->renderer)) {
      SDL_DestroyRenderer(w->renderer);
      w->renderer = nullptr;
    }
    // SDL's software renderer is also the fallback when the first creation failed.
    if (!w->renderer) w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer) return nullptr;
    // Without a target the renderer is given up, so a held renderer always has one.
    if (!EnsureTarget(w)) {
      SDL_DestroyRenderer(w->renderer);
      w->renderer = nullptr;
      return nullptr;
    }
  }
  // The count pairs each Acquire with one Release. The last Release destroys the target and the
  // renderer.
  ++w->renderer_users;
  return w->renderer;
}

void ReleaseWindowRenderer(Window* w) {
  // A Release with no renderer does nothing.
  if (!w->renderer || --w->renderer_users > 0) return;
  if (w->screen) SDL_DestroyTexture(w->screen);
  SDL_DestroyRenderer(w->renderer);
  w->screen = nullptr;
  w->renderer = nullptr;
  w->screen_width = w->screen_height = 0;
}

void DrawIntoWindow(Window* w, SDL_Texture* texture, const SurfaceRect& src, const SurfaceRect& dst) {
  // EnsureTarget may recreate the target after a resize, which drops earlier drawing.
  if (!w->renderer || dst.width <= 0 || dst.height <= 0 || !EnsureTarget(w)) return;
  SDL_SetRenderTarget(w->renderer, w->screen);
  SDL_Rect d = ToSdl(dst);
  if (texture) {
    SDL_Rect s = ToSdl(src);
    SDL_RenderCopy(w->renderer, texture, &s, &d);
  } else {
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(w->renderer, &d);
  }
  SDL_SetRenderTarget(w->renderer, nullptr);
}

void PresentWindowDrawing(Window* w) {
  if (!w->renderer || !EnsureTarget(w)) return;
  // The whole target is copied to the window each time. Because the target persists, each present
  // shows everything drawn so far.
  SDL_RenderCopy(w->renderer, w->screen, nullptr, nullptr);
  SDL_RenderPresent(w->renderer);
}

}  // namespace dova
