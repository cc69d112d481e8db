/*
 * Tests the window layer on its headless back end, where a HeadlessScreen sets the screen size,
 * depth and frame widths, and once on SDL's dummy video driver. HeadlessGuard selects the headless
 * system for one test and puts the defaults back on exit, so the next test starts on the automatic
 * choice. The headless cases fix the geometry rules: the frame size is the sum of opposite frame
 * edges, centring places the outer window, borderless styles have no frame, and a cover-screen
 * window takes the whole screen.
 */
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window_sdl.h"

namespace dova {
namespace {

struct HeadlessGuard {
  explicit HeadlessGuard(const HeadlessScreen& screen) {
    SetHeadlessScreen(screen);
    SelectWindowSystem(WindowSystem::kHeadless);
  }
  ~HeadlessGuard() {
    // Resetting the screen before going back to automatic selection keeps one test's frame widths
    // out of the next test.
    SetHeadlessScreen(HeadlessScreen{});
    SelectWindowSystem(WindowSystem::kAuto);
  }
};

struct ClientRect {
  int32_t x, y, w, h;
};
// Gathers the client rectangle into one value so tests can compare all four parts.
ClientRect RectOf(const Window* w) {
  ClientRect r;
  GetWindowClientRect(w, &r.x, &r.y, &r.w, &r.h);
  return r;
}

TEST(HeadlessWindow, DefaultScreenAndFramelessWindow) {
  HeadlessGuard g(HeadlessScreen{});
  EXPECT_FALSE(WindowSystemIsReal());
  ScreenInfo s = GetScreenInfo();
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 768);
  EXPECT_EQ(s.bits_per_pixel, 32);
  Window* w = CreateWindow("t", 10, 20, 320, 240, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(WindowIsReal(w));
  EXPECT_EQ(SdlWindowOf(w), nullptr);
  ClientRect r = RectOf(w);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 320);
  EXPECT_EQ(r.h, 240);
  int32_t fw, fh;
  GetWindowFrameSize(w, &fw, &fh);
  EXPECT_EQ(fw, 0);
  EXPECT_EQ(fh, 0);
  DestroyWindow(w);
}

TEST(HeadlessWindow, CentringCountsTheFrameAndBorderlessStylesHaveNone) {
  HeadlessScreen screen;
  screen.width = 800, screen.height = 600, screen.bits_per_pixel = 16;
  screen.frame_left = 3, screen.frame_top = 22, screen.frame_right = 5, screen.frame_bottom = 4;
  HeadlessGuard g(screen);
  EXPECT_EQ(GetScreenInfo().bits_per_pixel, 16);

  Window* framed = CreateWindow("t", kWindowCentred, kWindowCentred, 200, 100, 0);
  int32_t fw, fh, ox, oy;
  GetWindowFrameSize(framed, &fw, &fh);
  GetWindowClientOffset(framed, &ox, &oy);
  // Frame width is left plus right, 3 + 5 = 8; height is top plus bottom, 22 + 4 = 26; the client
  // offset is the left and top edges.
  EXPECT_EQ(fw, 8);
  EXPECT_EQ(fh, 26);
  EXPECT_EQ(ox, 3);
  EXPECT_EQ(oy, 22);
  ClientRect r = RectOf(framed);
  // Outer size 200 + 8 = 208 by 100 + 26 = 126; centring it gives 296, and the client starts 3
  // further right at 299.
  EXPECT_EQ(r.x, (800 - 208) / 2 + 3);  // the outer window is centred
  EXPECT_EQ(r.y, (600 - 126) / 2 + 22);
  DestroyWindow(framed);

  Window* bare = CreateWindow("t", kWindowCentred, 7, 200, 100, kWindowBorderless | kWindowOnTop);
  GetWindowFrameSize(bare, &fw, &fh);
  EXPECT_EQ(fw + fh, 0);
  // Without a frame the 200-wide client itself is centred, (800 - 200) / 2 = 300, while the
  // explicit y of 7 is kept.
  EXPECT_EQ(RectOf(bare).x, 300);
  EXPECT_EQ(RectOf(bare).y, 7);
  DestroyWindow(bare);

  // Cover-screen ignores the given position and size and takes the whole 800 x 600 screen.
  Window* cover = CreateWindow("t", 50, 50, 10, 10, kWindowCoverScreen);
  r = RectOf(cover);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 800);
  EXPECT_EQ(r.h, 600);
  DestroyWindow(cover);
}

TEST(HeadlessWindow, HiddenShowMoveAndResize) {
  HeadlessGuard g(HeadlessScreen{});
  Window* w = CreateWindow("t", 0, 0, 64, 48, kWindowHidden);
  EXPECT_FALSE(WindowIsShown(w));
  ShowWindow(w, true);
  EXPECT_TRUE(WindowIsShown(w));
  MoveWindow(w, -30, 900);
  SetWindowClientSize(w, 640, 0);  // a zero size is kept at 1
  ClientRect r = RectOf(w);
  EXPECT_EQ(r.x, -30);
  EXPECT_EQ(r.y, 900);
  EXPECT_EQ(r.w, 640);
  EXPECT_EQ(r.h, 1);
  ShowWindow(w, false);
  EXPECT_FALSE(WindowIsShown(w));
  DestroyWindow(w);
  // The test expects DestroyWindow to accept a null window without failing.
  DestroyWindow(nullptr);
}

// The real back end without an X server, on SDL's dummy video driver.
TEST(SdlWindow, DummyDriverGivesRealWindows) {
  // The 1 overwrites any driver already set in the environment; the variable is removed at the
  // end.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SelectWindowSystem(WindowSystem::kAuto);
  ASSERT_TRUE(WindowSystemIsReal()) << SDL_GetError();
  ScreenInfo s = GetScreenInfo();
  EXPECT_GT(s.width, 0);
  EXPECT_GT(s.height, 0);
  EXPECT_GE(s.bits_per_pixel, 16);
  Window* w = CreateWindow("dummy", 40, 30, 160, 120, kWindowHidden);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(WindowIsReal(w));
  ASSERT_NE(SdlWindowOf(w), nullptr);
  EXPECT_FALSE(WindowIsShown(w));
  ShowWindow(w, true);
  EXPECT_TRUE(WindowIsShown(w));
  SetWindowClientSize(w, 200, 150);
  MoveWindow(w, 12, 14);
  ClientRect r = RectOf(w);
  EXPECT_EQ(r.x, 12);
  EXPECT_EQ(r.y, 14);
  EXPECT_EQ(r.w, 200);
  EXPECT_EQ(r.h, 150);
  DestroyWindow(w);
  // Quitting SDL video and selecting kAuto again keeps later tests from running on the dummy
  // driver.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SelectWindowSystem(WindowSystem::kAuto);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace dova
