// The player's window: a real SDL2 window when a display can be opened, else a
// headless stand-in that keeps the same figures as plain numbers, so the
// display buffer and the player run (and are tested) without a screen.
//
// Positions and sizes are of the client area unless a name says otherwise.
// Events are not pumped here; a window can be drawn into without that.
#pragma once
#include <cstdint>

namespace dova {

struct Window;

// Window style bits; 0 is a normal window with a caption and a frame.
constexpr uint32_t kWindowBorderless = 0x1;   // no caption, no frame
constexpr uint32_t kWindowOnTop = 0x2;        // always above other windows
constexpr uint32_t kWindowCoverScreen = 0x4;  // borderless, black, the whole screen
constexpr uint32_t kWindowHidden = 0x8;       // created hidden; ShowWindow shows it
constexpr uint32_t kWindowResizable = 0x10;   // the user may change its size

// A client position that centres the window on the screen.
constexpr int32_t kWindowCentred = INT32_MIN;

enum class WindowSystem { kAuto, kHeadless };

// Chooses the back end of the windows created from now on. kAuto takes the
// real one when SDL video starts and offers a display, else the headless one.
// The choice is made at the first window or screen query and kept until the
// next call.
void SelectWindowSystem(WindowSystem system);

// True when windows are (or will be) real SDL windows.
bool WindowSystemIsReal();

// The headless screen (default 1024 x 768 at 32 bits, frame 0) and the frame
// its windows get: left/top/right/bottom border widths around the client.
struct HeadlessScreen {
  int32_t width = 1024;
  int32_t height = 768;
  int32_t bits_per_pixel = 32;
  int32_t frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
};
void SetHeadlessScreen(const HeadlessScreen& screen);

struct ScreenInfo {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel;  // bytes per pixel x 8 (a 24-bit colour screen stored in 32 bits is 32)
};
// The screen's current size and depth (the first display's current mode,
// which a full-screen mode change alters).
ScreenInfo GetScreenInfo();

// Returns null when the window cannot be made. x or y may be kWindowCentred.
Window* CreateWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
void DestroyWindow(Window* window);

void ShowWindow(Window* window, bool shown);
bool WindowIsShown(const Window* window);
// Moves the client area's top-left to (x, y) on the screen.
void MoveWindow(Window* window, int32_t x, int32_t y);
void SetWindowClientSize(Window* window, int32_t width, int32_t height);
// Full screen: the window covers the desktop at its size, without a frame;
// leaving puts it back where and as large as it was.
void SetWindowFullScreen(Window* window, bool full_screen);

// Client area position on the screen and its size.
void GetWindowClientRect(const Window* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Outer size minus client size (0, 0 without a window manager).
void GetWindowFrameSize(const Window* window, int32_t* width, int32_t* height);
// From the outer top-left to the client top-left.
void GetWindowClientOffset(const Window* window, int32_t* x, int32_t* y);

// True for an SDL window, false for a headless one.
bool WindowIsReal(const Window* window);

}  // namespace dova
