// Window back-end choice, the public operations, and the headless back end.
#include "platform/window.h"

#include <algorithm>

#include "platform/window_backend.h"
#include "platform/window_sdl.h"

namespace dova {
namespace {

// g_ops stays null until Ops runs. SelectWindowSystem resets it so that the next use chooses
// again.
WindowSystem g_requested = WindowSystem::kAuto;
const WindowOps* g_ops = nullptr;  // chosen at first use
HeadlessScreen g_headless;

const WindowOps& Ops() {
  // SDL video is tried only for kAuto, so kHeadless never starts it.
  if (!g_ops) g_ops = g_requested == WindowSystem::kAuto && StartSdlVideo() ? &kSdlWindowOps : &kHeadlessWindowOps;
  return *g_ops;
}

int32_t CentredOrGiven(int32_t given, int32_t screen, int32_t outer, int32_t offset) {
  // Example: on a 1024-wide screen, a client 800 wide with 4-pixel side borders has an outer width
  // of 808. That gives (1024 - 808) / 2 + 4 = 112, so the outer left edge sits at 108.
  return given == kWindowCentred ? (screen - outer) / 2 + offset : given;
}

// Headless: the window is its numbers; the screen is g_headless.
bool HeadlessCreate(Window* w, const char*, int32_t x, int32_t y, int32_t width, int32_t height) {
  w->x = x, w->y = y, w->width = width, w->height = height;
  // A headless window starts shown unless kWindowHidden is set.
  w->shown = !(w->style & kWindowHidden);
  return true;
}
void HeadlessDestroy(Window*) {}
void HeadlessShow(Window* w, bool shown) { w->shown = shown; }
bool HeadlessIsShown(const Window* w) { return w->shown; }
void HeadlessMove(Window* w, int32_t x, int32_t y) { w->x = x, w->y = y; }
void HeadlessSetClientSize(Window* w, int32_t width, int32_t height) { w->width = width, w->height = height; }
// Entering full screen covers the headless screen from its origin. Leaving restores the client
// rect that SetWindowFullScreen saved.
void HeadlessSetFullScreen(Window* w, bool full_screen) {
  if (full_screen) {
    w->x = 0, w->y = 0, w->width = g_headless.width, w->height = g_headless.height;
  } else {
    w->x = w->windowed_x, w->y = w->windowed_y, w->width = w->windowed_width, w->height = w->windowed_height;
  }
}
void HeadlessClientRect(const Window* w, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = w->x, *y = w->y, *width = w->width, *height = w->height;
}
void HeadlessBorders(const Window* w, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  // There is no frame when the window is borderless, covers the screen or is full screen.
  // SetWindowFullScreen sets full_screen before calling the back end, so the borders already
  // follow the new mode.
  bool framed = !(w->style & (kWindowBorderless | kWindowCoverScreen)) && !w->full_screen;
  *left = framed ? g_headless.frame_left : 0;
  *top = framed ? g_headless.frame_top : 0;
  *right = framed ? g_headless.frame_right : 0;
  *bottom = framed ? g_headless.frame_bottom : 0;
}
ScreenInfo HeadlessScreenInfo() { return {g_headless.width, g_headless.height, g_headless.bits_per_pixel}; }

}  // namespace

const WindowOps kHeadlessWindowOps = {HeadlessCreate,        HeadlessDestroy,    HeadlessShow,
                                      HeadlessIsShown,       HeadlessMove,       HeadlessSetClientSize,
                                      HeadlessSetFullScreen, HeadlessClientRect, HeadlessBorders,
                                      HeadlessScreenInfo};

void SelectWindowSystem(WindowSystem system) {
  g_requested = system;
  g_ops = nullptr;
}

bool WindowSystemIsReal() { return &Ops() == &kSdlWindowOps; }

void SetHeadlessScreen(const HeadlessScreen& screen) { g_headless = screen; }

ScreenInfo GetScreenInfo() { return Ops().screen(); }

Window* CreateWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style) {
  const WindowOps& ops = Ops();
  ScreenInfo screen = ops.screen();
  // Covering the screen overrides any given position and size.
  if (style & kWindowCoverScreen) x = 0, y = 0, width = screen.width, height = screen.height;
  width = std::max(width, 1);
  height = std::max(height, 1);
  Window* w = new Window{};
  w->ops = &ops;
  w->style = style;
  int32_t left, top, right, bottom;
  // Borders are asked for while the record holds only ops and style. Window{} zeroes the rest, so
  // full_screen is false and sdl is null.
  ops.borders(w, &left, &top, &right, &bottom);
  x = CentredOrGiven(x, screen.width, width + left + right, left);
  y = CentredOrGiven(y, screen.height, height + top + bottom, top);
  // On failure the record is deleted without calling destroy.
  if (!ops.create(w, title ? title : "", x, y, width, height)) {
    delete w;
    return nullptr;
  }
  return w;
}

void DestroyWindow(Window* window) {
  if (!window) return;
  window->ops->destroy(window);
  delete window;
}

void ShowWindow(Window* window, bool shown) { window->ops->show(window, shown); }
bool WindowIsShown(const Window* window) { return window->ops->is_shown(window); }
void MoveWindow(Window* window, int32_t x, int32_t y) { window->ops->move(window, x, y); }

void SetWindowClientSize(Window* window, int32_t width, int32_t height) {
  window->ops->set_client_size(window, std::max(width, 1), std::max(height, 1));
}

void SetWindowFullScreen(Window* window, bool full_screen) {
  // The early return matters because a repeated request to go full screen would otherwise
  // overwrite the saved place with the full-screen rect.
  if (window->full_screen == full_screen) return;
  if (full_screen)
    GetWindowClientRect(window, &window->windowed_x, &window->windowed_y, &window->windowed_width,
                        &window->windowed_height);
  // The flag is set before the back end runs, so its borders and client queries see the new mode.
  window->full_screen = full_screen;
  window->ops->set_full_screen(window, full_screen);
}

void GetWindowClientRect(const Window* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  window->ops->client_rect(window, x, y, width, height);
}

void GetWindowFrameSize(const Window* window, int32_t* width, int32_t* height) {
  int32_t left, top, right, bottom;
  window->ops->borders(window, &left, &top, &right, &bottom);
  *width = left + right;
  *height = top + bottom;
}

void GetWindowClientOffset(const Window* window, int32_t* x, int32_t* y) {
  int32_t right, bottom;
  // The left and top border widths are the client offset; right and bottom are discarded.
  window->ops->borders(window, x, y, &right, &bottom);
}

// This relies on the real back end filling in sdl.
bool WindowIsReal(const Window* window) { return window->sdl != nullptr; }

SDL_Window* SdlWindowOf(const Window* window) { return window ? window->sdl : nullptr; }

}  // namespace dova
