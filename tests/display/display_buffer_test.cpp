/*
 * Table-driven and fixture tests check how OpenDisplayBuffer picks a blitting style from the
 * screen depth, the headless device's capabilities and the requested flags, and which error text
 * GetDisplayError keeps when the open fails. Further tests pin the format code and surface flags
 * of each style, DIB row padding, clearing to each format's black, when kNeedsRefresh is set,
 * where a primary lock points, and how full-screen mode changes are shared between buffers and
 * undone at the last close. Every test runs on the HeadlessDisplay fixture: SetUp gives a default
 * screen and device, and Configure replaces them and recreates the window.
 */
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "display_fixture.h"

namespace dova {
namespace {

// One row of the selection table: the screen depth and device to configure, the open flags, and
// either the style the open must produce or, when style is 0, the exact error text it must leave.
struct SelectionCase {
  const char* name;
  int32_t screen_bits;
  HeadlessSurfaceDevice device;
  uint32_t flags;
  int32_t style;      // expected, 0 = the open fails
  const char* error;  // expected text of a failure
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

// A failing_kinds mask with only the kOffscreenSystem bit set. ExplicitDibThatFails expects DIB
// creation to fail under it, so automatic rows that use it cannot fall back to the DIB.
constexpr uint32_t kFailDibAndSystem = 1u << static_cast<int>(SurfaceKind::kOffscreenSystem);

// Sets only the fields the table varies; every other field, screen_format included, keeps its
// HeadlessSurfaceDevice default.
HeadlessSurfaceDevice Device(bool available, uint32_t overlay, uint32_t blit, uint32_t failing = 0,
                             bool primary_cannot_lock = false) {
  HeadlessSurfaceDevice d;
  d.available = available, d.overlay_caps = overlay, d.blit_caps = blit;
  d.failing_kinds = failing, d.primary_cannot_lock = primary_cannot_lock;
  return d;
}

// Parameterised over SelectionCase on the headless fixture, so each row starts from a fresh SetUp
// before its own Configure.
class Selection : public HeadlessDisplay, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, PicksTheFirstStyleThatWorksOrKeepsTheReason) {
  const SelectionCase& c = GetParam();
  // Configure swaps in the row's screen and device before the open, so selection sees the row's
  // depth and capabilities rather than the fixture defaults.
  Configure(Screen(c.screen_bits), c.device);
  DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, c.flags);
  // A nonzero expected style means the open must succeed; if it does not, the recorded reason is
  // printed with the failure.
  if (c.style) {
    ASSERT_NE(b, nullptr) << GetDisplayError();
    EXPECT_EQ(b->style, c.style);
  } else {
    EXPECT_EQ(b, nullptr);
    // EXPECT_STREQ compares the whole string, so a failure must leave exactly the row's text and
    // nothing appended.
    EXPECT_STREQ(GetDisplayError(), c.error);
  }
  // Reached on both paths, so a row whose open fails as expected calls CloseDisplayBuffer with
  // null.
  CloseDisplayBuffer(b);
}

// Passed as both overlay and blit caps where a row wants the device to offer everything; DIB
// buffers report this same value as their capabilities.
const uint32_t kAll = 0xFF000000;
// The last argument appends each row's name to the test name in place of its index.
INSTANTIATE_TEST_SUITE_P(
    Display, Selection,
    ::testing::Values(
        SelectionCase{"PrimaryFirst", 32, Device(true, kAll, kAll), 0, kStylePrimary, ""},
        SelectionCase{"PrimaryThatCannotLockIsSkipped", 32, Device(true, kAll, kAll, 0, true), 0, kStyleDibSection, ""},
        SelectionCase{"ScalingNeverPicksThePrimary", 32, Device(true, kAll, kAll), kStretchWholeX, kStyleDibSection,
                      ""},
        SelectionCase{"NoDeviceGivesTheDib", 32, Device(false, kAll, kAll), 0, kStyleDibSection, ""},
        SelectionCase{"OverlayNeedsAllRequestedCaps", 32, Device(true, kStretchAnyX, kAll, kFailDibAndSystem),
                      kStretchAnyX | kStretchAnyY, kStyleYv12Offscreen, ""},
        SelectionCase{"OverlayWhenItScales", 32, Device(true, kAll, kAll, kFailDibAndSystem), kShrinkWholeY,
                      kStyleYv12Overlay, ""},
        SelectionCase{"NothingFits", 32, Device(true, 0, 0, kFailDibAndSystem), kShrinkAnyX, 0,
                      "No capable blitting style available."},
        SelectionCase{"NothingFitsOn256Colours", 8, Device(true, 0, 0), kShrinkAnyX, 0,
                      "256 color mode not supported."},
        SelectionCase{"ExplicitDibOn256Colours", 8, Device(true, kAll, kAll), kStyleDibSection, 0,
                      "256 color mode not supported."},
        SelectionCase{"ExplicitDibThatFails", 32, Device(true, kAll, kAll, kFailDibAndSystem), kStyleDibSection, 0,
                      "Unable to create DIBSection."},
        SelectionCase{"ExplicitStyleWithoutDevice", 32, Device(false, kAll, kAll), kStyleYuy2Overlay, 0,
                      "DirectDraw is not available"},
        SelectionCase{"ExplicitOverlayWithoutCaps", 32, Device(true, 0, kAll), kStyleUyvyOverlay | kStretchWholeX, 0,
                      "No capable blitting style available."},
        SelectionCase{"ExplicitRgbOnReversedScreen", 32,
                      [] {
                        // Only screen_format is set. Its masks match the format-table row that
                        // gives code 6, so an explicit RGB video open still succeeds on this
                        // screen.
                        HeadlessSurfaceDevice d;
                        d.screen_format = {0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u};
                        return d;
                      }(),
                      kStyleRgbVideo, kStyleRgbVideo, ""},
        SelectionCase{"ExplicitRgbOnUnrecognisedFormat", 16,
                      [] {
                        // These 16-bit masks are not a row of the format-code table, and the row
                        // expects an explicit RGB system open to fail with the video-mode text.
                        HeadlessSurfaceDevice d;
                        d.screen_format = {0, 16, 0x000F, 0x00F0, 0x0F00, 0};
                        return d;
                      }(),
                      kStyleRgbSystem, 0, "Video mode not supported."},
        SelectionCase{"ExplicitRgbOnPaletteScreen", 8, Device(true, kAll, kAll), kStyleRgbVideo, 0,
                      "256 color mode not supported."}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero-size open fails without setting any text. The later automatic open must end on the DIB
// section even though earlier styles were passed over.
TEST_F(HeadlessDisplay, FailedStylesOfAnAutomaticSearchLeaveNoText) {
  // The primary cannot be locked here, so the automatic search below skips it and lands on the DIB
  // section.
  Configure(Screen(32), Device(true, kAll, kAll, 0, true));
  OpenDisplayBuffer(window_, 0, 10, 0);
  EXPECT_STREQ(GetDisplayError(), "");  // a zero size fails silently
  // One pixel past kMaxBufferSide is refused even for an explicit DIB, with the same text used
  // when no style fits.
  EXPECT_EQ(OpenDisplayBuffer(window_, kMaxBufferSide + 1, 10, kStyleDibSection), nullptr);
  EXPECT_STREQ(GetDisplayError(), "No capable blitting style available.");
  DisplayBuffer* b = OpenDisplayBuffer(window_, 10, 10, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(GetBlitStyleName(b), "DIB Section");
  CloseDisplayBuffer(b);
}

// Each non-primary style is opened with kStretchWholeX. The table gives the format code, whether
// the surface is shown directly, and whether scaling is flagged.
TEST_F(HeadlessDisplay, FormatCodesAndSurfaceFlagsOfEachStyle) {
  struct Expect {
    int32_t style;
    uint32_t code;
    bool shown_directly, scaling;
  };
  // Scaling requested: the primary is refused, the others say so.
  const Expect expects[] = {{2, 3, false, true},  {3, 15, true, false}, {4, 13, true, false},
                            {5, 14, true, false}, {6, 15, false, true}, {7, 13, false, true},
                            {8, 14, false, true}, {9, 3, false, true},  {10, 3, false, true}};
  for (const Expect& e : expects) {
    DisplayBuffer* b = OpenDisplayBuffer(window_, 30, 20, static_cast<uint32_t>(e.style) | kStretchWholeX);
    ASSERT_NE(b, nullptr) << e.style;
    EXPECT_EQ(b->surface_flags & kFormatMask, e.code) << e.style;
    EXPECT_EQ((b->surface_flags & kShownDirectly) != 0, e.shown_directly) << e.style;
    EXPECT_EQ((b->surface_flags & kScalingRequested) != 0, e.scaling) << e.style;
    // Every buffer starts out needing a refresh, whatever its style.
    EXPECT_TRUE(b->surface_flags & kNeedsRefresh);
    CloseDisplayBuffer(b);
  }
  // The primary is opened without scaling, because scaling never selects it. Apart from the
  // refresh bit, its flags are exactly format code 3 plus kShownDirectly.
  DisplayBuffer* b = OpenDisplayBuffer(window_, 30, 20, kStylePrimary);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->surface_flags & ~kNeedsRefresh, 3u | kShownDirectly);
  EXPECT_STREQ(GetBlitStyleName(b), "DirectDraw primary surface");
  CloseDisplayBuffer(b);
}

// On a given screen, every RGB-family style reports the same code. With an empty screen_format the
// depth alone decides: 16 gives 10, 24 gives 1 and 32 gives 3. Explicit 16-bit masks matching the
// table's code-9 row give 9.
TEST_F(HeadlessDisplay, ScreenDepthDecidesTheRgbFormat) {
  struct Case {
    int32_t bits;
    PixelFormat screen;
    uint32_t code;
  } cases[] = {{16, {}, 10}, {16, {0, 16, 0x7C00, 0x03E0, 0x001F, 0}, 9}, {24, {}, 1}, {32, {}, 3}};
  for (const Case& c : cases) {
    HeadlessSurfaceDevice d;
    d.screen_format = c.screen;
    Configure(Screen(c.bits), d);
    for (int32_t style : {kStylePrimary, kStyleDibSection, kStyleRgbVideo, kStyleRgbSystem}) {
      DisplayBuffer* b = OpenDisplayBuffer(window_, 16, 16, static_cast<uint32_t>(style));
      ASSERT_NE(b, nullptr) << c.bits << " " << style;
      EXPECT_EQ(b->surface_flags & kFormatMask, c.code) << c.bits << " " << style;
      CloseDisplayBuffer(b);
    }
  }
}

// At 24 bits, 100 pixels take 300 bytes, rounded up to the next multiple of 32 as 320. dib_width
// is that padded row in whole pixels (320 / 3 = 106), and the locked pitch equals the padded row.
TEST_F(HeadlessDisplay, DibRowsArePaddedTo32Bytes) {
  Configure(Screen(24), HeadlessSurfaceDevice{});
  DisplayBuffer* b = OpenDisplayBuffer(window_, 100, 10, kStyleDibSection);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->dib_width, 106);  // 320 bytes / 3
  EXPECT_EQ(b->dib_row_bytes, 320);
  EXPECT_EQ(b->capabilities, 0xFF000000u);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  EXPECT_EQ(b->pitch, 320);
  UnlockDisplayBuffer(b);
  CloseDisplayBuffer(b);
}

// Fourcc rows carry no depth or masks. The others are told apart by depth and all four masks,
// alpha included: 0x7C00/0x03E0/0x001F gives 8 with alpha 0x8000 and 9 without. The 16-bit layout
// with red and blue swapped, and a 12-bit depth, both give -1.
TEST_F(HeadlessDisplay, FormatCodeTable) {
  struct Case {
    PixelFormat f;
    int32_t code;
  } cases[] = {
      {{kFourCcUyvy, 0, 0, 0, 0, 0}, 14},
      {{kFourCcYv12, 0, 0, 0, 0, 0}, 15},
      {{kFourCcYuy2, 0, 0, 0, 0, 0}, 13},
      {{0x3231564E, 0, 0, 0, 0, 0}, -1},  // NV12
      {{0, 8, 0, 0, 0, 0}, 0},
      {{0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, 1},
      {{0, 24, 0xFF, 0xFF00, 0xFF0000, 0}, 2},
      {{0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, 3},
      {{0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 5},
      {{0, 32, 0xFF, 0xFF00, 0xFF0000, 0}, 4},
      {{0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, 6},
      {{0, 16, 0xF800, 0x07E0, 0x001F, 0}, 10},
      {{0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}, 8},
      {{0, 16, 0x7C00, 0x03E0, 0x001F, 0}, 9},
      {{0, 16, 0xFC00, 0x03E0, 0x001F, 0}, 11},
      {{0, 16, 0xFC00, 0x03F0, 0x000F, 0}, 12},
      {{0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, 7},
      {{0, 16, 0x001F, 0x07E0, 0xF800, 0}, -1},
      {{0, 12, 0, 0, 0, 0}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SurfaceFormatCode(c.f), c.code) << c.f.bits << " " << std::hex << c.f.red << " " << c.f.fourcc;
}

TEST_F(HeadlessDisplay, ClearFillsBlackOfTheFormat) {
  // YUY2 at an odd width: pairs of (Y 0, U 128, Y 0, V 128), then Y 0, U 128.
  DisplayBuffer* b = OpenDisplayBuffer(window_, 5, 2, kStyleYuy2Offscreen);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  // Both rows are filled with 0x55 first, so the check sees only what ClearDisplayBuffer wrote.
  std::memset(b->bits, 0x55, static_cast<size_t>(b->pitch) * 2);
  UnlockDisplayBuffer(b);
  ClearDisplayBuffer(b);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  // Width 5 in YUY2 takes 10 bytes: two full pixel pairs, then a half pair for the fifth pixel.
  const uint8_t row[] = {0, 128, 0, 128, 0, 128, 0, 128, 0, 128};
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(b->bits + y * b->pitch, row, sizeof row), 0) << y;
  EXPECT_EQ(b->bits[10], 0x55);  // the row's padding is left alone
  UnlockDisplayBuffer(b);
  CloseDisplayBuffer(b);

  // YV12 at 6 x 4 has four luma rows, then two chroma planes of 3 x 2 samples at half pitch.
  // Together these span pitch x 6 bytes, which is the size of the fill.
  b = OpenDisplayBuffer(window_, 6, 4, kStyleYv12Offscreen);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  std::memset(b->bits, 0x55, static_cast<size_t>(b->pitch) * 6);
  UnlockDisplayBuffer(b);
  ClearDisplayBuffer(b);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b->bits[y * b->pitch + x], 16);
  // Chroma starts straight after the four luma rows. Luma must be 16 and every chroma sample 128.
  const uint8_t* chroma = b->bits + b->pitch * 4;
  for (int y = 0; y < 4; ++y)  // V then U, two rows each, pitch / 2 apart
    for (int x = 0; x < 3; ++x) EXPECT_EQ(chroma[y * (b->pitch / 2) + x], 128);
  UnlockDisplayBuffer(b);
  CloseDisplayBuffer(b);
}

// kNeedsRefresh is set at open, cleared by a lock and unlock that succeed, set again by
// SetBufferPosition, and left set when a lock fails.
TEST_F(HeadlessDisplay, NeedsRefreshAfterOpenMoveAndFailedLock) {
  DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, kStylePrimary);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->surface_flags & kNeedsRefresh);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  UnlockDisplayBuffer(b);
  EXPECT_FALSE(b->surface_flags & kNeedsRefresh);
  // Unlocking nulls bits, so a pointer obtained from a lock must not be used after
  // UnlockDisplayBuffer.
  EXPECT_EQ(b->bits, nullptr);
  SetBufferPosition(b, 8, 4);
  EXPECT_TRUE(b->surface_flags & kNeedsRefresh);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  UnlockDisplayBuffer(b);
  // Past the window's pixels the primary cannot be written: the lock fails.
  SetBufferPosition(b, 600, 0);
  EXPECT_EQ(LockDisplayBuffer(b), 0);
  EXPECT_TRUE(b->surface_flags & kNeedsRefresh);
  CloseDisplayBuffer(b);
}

// A primary lock points into the window's own pixels. The pitch is 640 pixels of 4 bytes, and
// moving to (8, 4) advances the pointer by 8 * 4 bytes plus 4 pitches.
TEST_F(HeadlessDisplay, PrimaryLockPointsAtTheBufferPositionInTheWindow) {
  DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, kStylePrimary);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  uint8_t* origin = b->bits;
  int32_t pitch = b->pitch;
  UnlockDisplayBuffer(b);
  EXPECT_EQ(pitch, 640 * 4);
  SetBufferPosition(b, 8, 4);
  ASSERT_EQ(LockDisplayBuffer(b), 1);
  EXPECT_EQ(b->bits, origin + 8 * 4 + 4 * pitch);
  UnlockDisplayBuffer(b);
  CloseDisplayBuffer(b);
}

// Only 640 x 480 x 16 fits the first request. The mode is changed once, for the first full-screen
// buffer, and 1024 x 768 x 32 comes back only when the last buffer sharing it closes.
TEST_F(HeadlessDisplay, SharedDeviceChangesTheModeOnceAndRestoresAtTheLastClose) {
  SetHeadlessScreenModes({{1024, 768, 32}, {640, 480, 16}});
  RequestDisplayMode(640, 480, 2);  // 32, 24, then 16 bits
  DisplayBuffer* first = OpenDisplayBuffer(window_, 64, 48, kOpenFullScreen);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->screen_width, 640);
  EXPECT_EQ(first->screen_bits_per_pixel, 16);
  // Code 10 matches what a 16-bit screen with the default empty format gives in
  // ScreenDepthDecidesTheRgbFormat.
  EXPECT_EQ(first->surface_flags & kFormatMask, 10u);
  // Offering 320 x 240 means the second request could succeed, so a width still at 640 shows the
  // mode is not changed again.
  SetHeadlessScreenModes({{1024, 768, 32}, {640, 480, 16}, {320, 240, 32}});
  RequestDisplayMode(320, 240, 32);
  DisplayBuffer* second = OpenDisplayBuffer(window_, 64, 48, kOpenFullScreen);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetScreenInfo().width, 640);  // shared: no second change
  CloseDisplayBuffer(first);
  EXPECT_EQ(GetScreenInfo().width, 640);
  CloseDisplayBuffer(second);
  EXPECT_EQ(GetScreenInfo().width, 1024);
  EXPECT_EQ(GetScreenInfo().bits_per_pixel, 32);
}

// With no device the DIB path changes the mode itself. The fallback finds only an 8-bit 800 x 600,
// which cannot be used, so the open fails.
TEST_F(HeadlessDisplay, DibModeChangeFallsBackToTheSizeAloneAndIsUndoneOnFailure) {
  Configure(Screen(32), Device(false, 0, 0));
  SetHeadlessScreenModes({{1024, 768, 32}, {800, 600, 8}});
  RequestDisplayMode(800, 600, 1);  // 16, 32, 24: none offered; then 800 x 600 at any depth
  DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, kOpenFullScreen);
  // The failed open undoes its mode change, leaving the starting mode.
  EXPECT_EQ(b, nullptr);
  EXPECT_STREQ(GetDisplayError(), "256 color mode not supported.");
  EXPECT_EQ(GetScreenInfo().width, 1024);
  EXPECT_EQ(GetScreenInfo().bits_per_pixel, 32);

  // With a 24-bit 800 x 600 offered the fallback succeeds, and the buffer takes code 1, the 24-bit
  // code for an empty screen format.
  SetHeadlessScreenModes({{1024, 768, 32}, {800, 600, 24}});
  RequestDisplayMode(800, 600, 1);
  b = OpenDisplayBuffer(window_, 64, 48, kOpenFullScreen | kStyleDibSection);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->screen_bits_per_pixel, 24);
  EXPECT_EQ(b->surface_flags & kFormatMask, 1u);
  DisplayBuffer* again = OpenDisplayBuffer(window_, 64, 48, kStyleDibSection);
  ASSERT_NE(again, nullptr);
  CloseDisplayBuffer(b);
  EXPECT_EQ(GetScreenInfo().width, 800);  // still counted by the second buffer
  CloseDisplayBuffer(again);
  EXPECT_EQ(GetScreenInfo().width, 1024);
}

// Width and height of 0 keep the current 1024 x 768 and change only the depth, which the close
// restores to 32.
TEST_F(HeadlessDisplay, ZeroRequestedSizeKeepsTheScreenSizeAndChangesTheDepth) {
  SetHeadlessScreenModes({{1024, 768, 32}, {1024, 768, 16}});
  RequestDisplayMode(0, 0, 16);
  DisplayBuffer* b = OpenDisplayBuffer(window_, 64, 48, kOpenFullScreen | kStyleDibSection);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->screen_bits_per_pixel, 16);
  CloseDisplayBuffer(b);
  EXPECT_EQ(GetScreenInfo().bits_per_pixel, 32);
}

}  // namespace
}  // namespace dova
