/*
 * Tests how a display buffer maps onto its window and the screen. SetDisplaySize accepts or
 * refuses each axis by the overlay capabilities, and the window size adds the screen's frame to
 * the displayed size. AdjustBufferPosition aligns positions, PresentDisplayBuffer scales and cuts
 * rectangles, and an overlay is shown, clipped and hidden with its window. Shown rectangles are
 * read back through HeadlessShownLog.
 */
#include <vector>

#include "display_fixture.h"

namespace dova {
namespace {

// Sets only the two capability masks; the rest of the device keeps its defaults.
HeadlessSurfaceDevice Caps(uint32_t overlay, uint32_t blit) {
  HeadlessSurfaceDevice d;
  d.overlay_caps = overlay, d.blit_caps = blit;
  return d;
}

// caps become the overlay capabilities, and accepted is SetDisplaySize's return. The shown size is
// read after the call and keeps its old value on a refused axis.
struct SizeCase {
  uint32_t caps;
  uint32_t width, height;  // requested
  int accepted;
  uint32_t shown_width, shown_height;
};

// A 100 x 60 overlay whose device offers `caps`.
TEST_F(HeadlessDisplay, SetDisplaySizeAcceptsEachAxisByTheCapabilities) {
  // Whole-multiple stretching and whole-fraction shrinking on both axes, with no arbitrary
  // scaling.
  const uint32_t whole = kStretchWholeX | kShrinkWholeX | kStretchWholeY | kShrinkWholeY;
  const SizeCase cases[] = {
      {whole, 200, 180, 1, 200, 180},  // whole multiples
      {whole, 150, 60, 0, 100, 60},    // 1.5 times is refused, the width stays
      {whole, 50, 20, 1, 50, 20},      // whole fractions
      {whole, 200, 90, 0, 200, 60},    // the axes are judged apart
      {kStretchAnyX | kStretchAnyY, 150, 61, 1, 150, 61},
      {kStretchAnyX | kStretchAnyY, 99, 60, 0, 100, 60},  // shrinking needs its own bits
      {kShrinkAnyX | kShrinkAnyY, 33, 59, 1, 33, 59},
      {0, 100, 60, 1, 100, 60},
      {0xFF000000, 0, 0, 1, 1024, 768},  // 0 is the screen's size
  };
  for (const SizeCase& c : cases) {
    // A fresh screen and device for each row, so one row's caps cannot carry over to the next.
    Configure(HeadlessScreen{}, Caps(c.caps, 0));
    DisplayBuffer* b = OpenDisplayBuffer(window_, 100, 60, kStyleYv12Overlay);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SetDisplaySize(b, c.width, c.height), c.accepted) << std::hex << c.caps << std::dec << " " << c.width;
    EXPECT_EQ(b->displayed_width, c.shown_width) << c.width;
    EXPECT_EQ(b->displayed_height, c.shown_height) << c.height;
    CloseDisplayBuffer(b);
  }
}

// The frame adds 4 + 4 = 8 across and 30 + 4 = 34 down. A 320 x 240 display therefore needs a 328
// x 274 window and 640 x 480 needs 648 x 514; the client offset is the left and top frame.
TEST_F(HeadlessDisplay, WindowSizeIsTheDisplayedSizePlusTheFrame) {
  HeadlessScreen screen;
  screen.frame_left = 4, screen.frame_right = 4, screen.frame_top = 30, screen.frame_bottom = 4;
  Configure(screen, HeadlessSurfaceDevice{});
  DisplayBuffer* b = OpenDisplayBuffer(window_, 320, 240, kStyleDibSection);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->frame_width, 8);
  EXPECT_EQ(b->frame_height, 34);
  EXPECT_EQ(b->client_offset_x, 4);
  EXPECT_EQ(b->client_offset_y, 30);
  EXPECT_EQ(b->window_width, 328u);
  EXPECT_EQ(b->window_height, 274u);
  EXPECT_EQ(SetDisplaySize(b, 640, 480), 1);
  EXPECT_EQ(b->window_width, 648u);
  EXPECT_EQ(b->window_height, 514u);
  CloseDisplayBuffer(b);
}

// x is rounded up to the alignment step, measured from the screen's left edge, so a frame_left of
// 3 moves 16 to 13; y is kept. The primary is also pulled back so 64 x 48 fits the 1024 x 768
// screen: 1000 becomes 960 and 740 becomes 720. Rounding -7 up to a step of 2 gives -6.
TEST_F(HeadlessDisplay, AdjustBufferPositionAlignsTheRowStartOnTheScreen) {
  struct Case {
    int32_t bits, style, frame_left;
    int32_t x, y, want_x, want_y;
  } cases[] = {
      {32, kStyleDibSection, 0, 13, 5, 14, 5},                                               // 2 pixels at 4 bytes
      {32, kStyleDibSection, 0, 14, 5, 14, 5},     {24, kStyleDibSection, 0, 13, 5, 16, 5},  // 8 pixels at 3 bytes
      {16, kStyleDibSection, 0, 13, 5, 16, 5},                                               // 4 pixels otherwise
      {16, kStyleDibSection, 3, 13, 5, 13, 5},      // aligned on the screen: 16 - 3
      {32, kStylePrimary, 0, 1000, 740, 960, 720},  // the primary stays on the screen (64 x 48)
      {32, kStylePrimary, 0, -7, 0, -6, 0},         // but is not moved right of 0 for that
  };
  for (const Case& c : cases) {
    HeadlessScreen screen = Screen(c.bits);
    screen.frame_left = c.frame_left;
    Configure(screen, HeadlessSurfaceDevice{});
    DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, static_cast<uint32_t>(c.style));
    ASSERT_NE(b, nullptr);
    int32_t x = c.x, y = c.y;
    AdjustBufferPosition(b, &x, &y);
    EXPECT_EQ(x, c.want_x) << c.bits << " " << c.x;
    EXPECT_EQ(y, c.want_y) << c.bits << " " << c.y;
    CloseDisplayBuffer(b);
  }
}

TEST_F(HeadlessDisplay, PresentScalesEachRectangleRoundingDown) {
  for (int32_t style : {kStyleDibSection, kStyleYv12Offscreen, kStyleRgbSystem}) {
    DisplayBuffer* b = OpenDisplayBuffer(window_, 100, 60, static_cast<uint32_t>(style) | kStretchAnyX);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(SetDisplaySize(b, 150, 90), 1);
    SetBufferPosition(b, 8, 4);
    HeadlessShownLog().clear();
    const DisplayRect rects[] = {{5, 5, 5, 5}, {10, 0, 3, 1}, {90, 50, 20, 20}, {200, 0, 4, 4}};
    PresentDisplayBuffer(b, rects, 4);
    std::vector<ShownRect>& log = HeadlessShownLog();
    ASSERT_EQ(log.size(), 3u) << style;  // the last lies outside the buffer
    // Edges 5 -> 7, 10 -> 15: adjacent rectangles meet without a gap.
    EXPECT_EQ(log[0].src.x, 5);
    EXPECT_EQ(log[0].dst.x, 8 + 7);
    EXPECT_EQ(log[0].dst.y, 4 + 7);
    EXPECT_EQ(log[0].dst.width, 8);
    EXPECT_EQ(log[0].dst.height, 8);
    EXPECT_EQ(log[1].dst.x, 8 + 15);
    EXPECT_EQ(log[1].dst.width, 4);  // 13 -> 19
    EXPECT_EQ(log[1].dst.height, 1);
    // Cut to the buffer: 90..100 x 50..60.
    EXPECT_EQ(log[2].src.width, 10);
    EXPECT_EQ(log[2].src.height, 10);
    EXPECT_EQ(log[2].dst.x, 8 + 135);
    EXPECT_EQ(log[2].dst.width, 15);
    log.clear();
    // A null list presents the whole buffer once at the display size, but a count of 0 presents
    // nothing.
    PresentDisplayBuffer(b, nullptr, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].dst.x, 8);
    EXPECT_EQ(log[0].dst.width, 150);
    EXPECT_EQ(log[0].dst.height, 90);
    log.clear();
    PresentDisplayBuffer(b, nullptr, 0);
    EXPECT_TRUE(log.empty());
    CloseDisplayBuffer(b);
  }
}

// An overlay is placed hidden at open and first shown at unlock. Its source and destination are
// cut to the part on screen, and it is hidden again when the window is hidden.
TEST_F(HeadlessDisplay, OverlayShowsAtFirstUnlockAndIsCutAtTheScreenEdge) {
  DisplayBuffer* b = OpenDisplayBuffer(window_, 100, 60, kStyleYuy2Overlay);
  ASSERT_NE(b, nullptr);
  std::vector<ShownRect>& log = HeadlessShownLog();
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(log.back().shown);  // hidden until the first unlock
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  UnlockDisplayBuffer(b);
  EXPECT_TRUE(log.back().shown);
  // With the window at screen x -50, the buffer's first 50 columns are off screen. The source
  // starts at column 50, and the destination begins at window x 50, which is screen x 0.
  MoveWindow(window_, -50, 10);
  SetBufferPosition(b, 0, 0);  // half off the left edge of the screen
  const ShownRect& r = log.back();
  EXPECT_TRUE(r.shown);
  EXPECT_EQ(r.src.x, 50);
  EXPECT_EQ(r.src.width, 50);
  EXPECT_EQ(r.dst.x, 50);  // screen x 0, in the window at 50
  EXPECT_EQ(r.dst.width, 50);
  EXPECT_EQ(r.dst.y, 0);
  // Repositioning after hiding reapplies the overlay, now recorded as not shown.
  ShowWindow(window_, false);
  SetBufferPosition(b, 0, 0);
  EXPECT_FALSE(log.back().shown);
  CloseDisplayBuffer(b);
}

}  // namespace
}  // namespace dova
