// The window record and the table of operations each window back end fills.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/window.h"

namespace dova {

struct WindowOps;

struct Window {
  const WindowOps* ops;
  SDL_Window* sdl;  // null for a headless window
  // Headless state (the real back end asks SDL instead).
  int32_t x, y, width, height;
  uint32_t style;
  bool shown;
  bool full_screen;
  int32_t windowed_x, windowed_y, windowed_width, windowed_height;  // the place to go back to
  // Drawing state of a real window, shared by the surfaces shown in it: the
  // renderer and its window-sized target that keeps what was drawn between
  // presents, or the window's own pixels (the two exclude each other).
  SDL_Renderer* renderer;
  SDL_Texture* screen;
  int32_t screen_width, screen_height;
  int32_t renderer_users, window_surface_users;
};

struct WindowOps {
  bool (*create)(Window* window, const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*destroy)(Window* window);
  void (*show)(Window* window, bool shown);
  bool (*is_shown)(const Window* window);
  void (*move)(Window* window, int32_t x, int32_t y);
  void (*set_client_size)(Window* window, int32_t width, int32_t height);
  void (*set_full_screen)(Window* window, bool full_screen);
  void (*client_rect)(const Window* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
  // Border widths around the client area: left, top, right, bottom.
  void (*borders)(const Window* window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  ScreenInfo (*screen)();
};

// Starts SDL video; false when it does not start or offers no display.
bool StartSdlVideo();
extern const WindowOps kSdlWindowOps;
extern const WindowOps kHeadlessWindowOps;

}  // namespace dova
