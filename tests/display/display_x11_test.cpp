// Each style shows a movie's picture in a real window; a screenshot of the
// window must equal the picture's own conversion (RGB styles) or come within
// the renderer's YUV rounding of it (YUV styles). Runs under Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "display/display_buffer.h"
#include "platform/window_sdl.h"
#include "screen_compare.h"

namespace dova {
namespace {

// Size of the generated picture; every buffer, reference and screenshot in these tests is built
// from it.
constexpr int kWidth = 160, kHeight = 120;

class RealWindow : public ::testing::Test {
 protected:
  // Runs once per suite, in a folder named after the process. A failed encode only sets made_ to
  // false, so each test then fails in SetUp.
  static void SetUpTestSuite() {
    dir_ = ::testing::TempDir() + "dova-display-" + std::to_string(getpid());
    std::system(("mkdir -p " + dir_).c_str());
    std::string command = std::string(DOVAENC) + " --quiet --generate shapes --size " + std::to_string(kWidth) + "x" +
                          std::to_string(kHeight) + " --frames 1 --rate 10 " + dir_ + "/one.dov >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + dir_).c_str()); }

  // The display check comes first so that, without X, tests skip instead of failing on made_. The
  // first frame is decoded here so Show and Reference convert the same picture.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
    ASSERT_TRUE(made_);
    SelectWindowSystem(WindowSystem::kAuto);
    ASSERT_TRUE(WindowSystemIsReal()) << SDL_GetError();
    movie_ = OpenMovie((dir_ + "/one.dov").c_str(), kNeverSkip | kNoBackgroundReading);
    ASSERT_NE(movie_, nullptr);
    ASSERT_EQ(DecodeFrame(movie_), 0);
  }
  void TearDown() override {
    CloseMovie(movie_);
    DestroyWindow(window_);
  }

  // Shows the picture in a new window through a style; null on failure.
  DisplayBuffer* Show(int32_t style, int displayed_width, int displayed_height) {
    // The previous window goes first so Show can be called repeatedly in one test. The returned
    // buffer stays open, and the caller must close it before TearDown destroys the window.
    DestroyWindow(window_);
    window_ = CreateWindow("Dova display test", 0, 0, displayed_width, displayed_height, kWindowBorderless);
    if (!window_) return nullptr;
    DisplayBuffer* b = OpenDisplayBuffer(window_, kWidth, kHeight, static_cast<uint32_t>(style));
    if (!b) return nullptr;
    // The displayed size may exceed the buffer's 160x120, and the scaling test relies on this.
    SetDisplaySize(b, static_cast<uint32_t>(displayed_width), static_cast<uint32_t>(displayed_height));
    SetBufferPosition(b, 0, 0);
    // The picture is written only if the lock succeeds; the buffer's own surface_flags choose the
    // pixel format.
    if (LockDisplayBuffer(b)) {
      ConvertToSurface(movie_, b->bits, b->pitch, b->height, 0, 0, b->surface_flags | kNeverSkip);
      UnlockDisplayBuffer(b);
    }
    PresentDisplayBuffer(b, nullptr, 1);
    // Gives the X server about 200 ms (10 rounds of 20 ms) to draw before any screenshot.
    Settle();
    return b;
  }
  static void Settle() {
    for (int i = 0; i < 10; ++i) SDL_PumpEvents(), SDL_Delay(20);
  }

  // The picture converted into memory in a format code.
  std::vector<uint8_t> Reference(uint32_t code) {
    // Bytes per pixel by format code: 1 takes 3, 10 takes 2, and others take 4. For code 3 a row
    // is 160 * 4 = 640 bytes.
    int bytes = code == 1 ? 3 : code == 10 ? 2 : 4;
    std::vector<uint8_t> surface(static_cast<size_t>(kWidth) * kHeight * bytes);
    ConvertToSurface(movie_, surface.data(), kWidth * bytes, kHeight, 0, 0, code | kFullCopyFlag | kNeverSkip);
    // Expanded to R, G, B so it lines up byte for byte with Screenshot's output.
    return test::SurfaceToRgb(surface.data(), kWidth * bytes, kWidth, kHeight, code);
  }

  static std::string dir_;
  static bool made_;
  Movie* movie_ = nullptr;
  Window* window_ = nullptr;
};
// Out-of-class definitions of the suite-wide statics.
std::string RealWindow::dir_;
bool RealWindow::made_ = false;

class EachStyle : public RealWindow, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EachStyle, ShowsThePictureAsConverted) {
  const int32_t style = GetParam();
  DisplayBuffer* b = Show(style, kWidth, kHeight);
  ASSERT_NE(b, nullptr) << GetDisplayError();

  const int bits = GetScreenInfo().bits_per_pixel;
  const char* keep = std::getenv("DOVA_SCREENSHOTS");  // a folder to keep the screenshots in
  // An empty path tells Screenshot not to save a PNG.
  std::string png =
      keep ? std::string(keep) + "/style" + std::to_string(style) + "-depth" + std::to_string(bits) + ".png" : "";
  std::vector<uint8_t> shot = test::Screenshot(0, 0, kWidth, kHeight, png);
  ASSERT_FALSE(shot.empty()) << "import could not take a screenshot";

  // Codes 13 and above count as YUV styles. They are compared against the screen's RGB format: 10
  // at depth 16, otherwise 3.
  uint32_t code = b->surface_flags & kFormatMask;
  bool yuv = code >= 13;
  std::vector<uint8_t> want = Reference(yuv ? (bits == 16 ? 10 : 3) : code);
  // Both sides keep only 5-6-5 bits at depth 16. For example, a red of 0x87 becomes 0x80.
  if (bits == 16) test::QuantiseRgb(want, 5, 6, 5), test::QuantiseRgb(shot, 5, 6, 5);
  test::Difference d = test::Compare(shot, want);
  std::printf("style %d (%s), depth %d, format code %u: worst difference %d, PSNR %.1f dB\n", style,
              GetBlitStyleName(b), bits, code, d.worst, d.psnr);
  if (!yuv) {
    EXPECT_EQ(d.worst, 0);
    EXPECT_EQ(code, bits == 16 ? 10u : 3u);  // the screen's own format
  } else {
    // One step of a 5-bit channel at depth 16; SDL's BT.601 rounding at 24.
    EXPECT_LE(d.worst, bits == 16 ? 8 : 4);
    EXPECT_GE(d.psnr, bits == 16 ? 38.0 : 44.0);
  }
  // Closed before TearDown destroys the window the buffer draws into.
  CloseDisplayBuffer(b);
}

// Shown at twice the size, every pixel covers 2 x 2 screen pixels; presenting
// one rectangle of a cleared buffer changes only that part of the window.
TEST_F(RealWindow, ScalesAndPresentsOnlyTheListedRectangles) {
  for (int32_t style : {kStyleDibSection, kStyleRgbSystem}) {
    SCOPED_TRACE(style);
    DisplayBuffer* b = Show(style, 2 * kWidth, 2 * kHeight);
    ASSERT_NE(b, nullptr) << GetDisplayError();
    // The buffer must report the doubled size it was given.
    ASSERT_EQ(b->displayed_width, 2u * kWidth);
    const int bits = GetScreenInfo().bits_per_pixel;
    std::vector<uint8_t> picture = Reference(b->surface_flags & kFormatMask);
    // Four times the bytes; screen pixel (x, y) takes picture pixel (x / 2, y / 2), so (5, 3)
    // reads (2, 1).
    std::vector<uint8_t> doubled(picture.size() * 4);
    for (int y = 0; y < 2 * kHeight; ++y)
      for (int x = 0; x < 2 * kWidth; ++x)
        for (int c = 0; c < 3; ++c) doubled[(y * 2 * kWidth + x) * 3 + c] = picture[((y / 2) * kWidth + x / 2) * 3 + c];
    std::vector<uint8_t> shot = test::Screenshot(0, 0, 2 * kWidth, 2 * kHeight, "");
    ASSERT_FALSE(shot.empty());
    // Only the shot is quantised: the reference is already in the screen's format, and code 10's
    // expansion leaves the low bits zero.
    if (bits == 16) test::QuantiseRgb(shot, 5, 6, 5);
    EXPECT_EQ(test::Compare(shot, doubled).worst, 0);

    ClearDisplayBuffer(b);
    // The top-left quarter of the buffer, 80x60 pixels, covers 160x120 screen pixels at double
    // size.
    const DisplayRect corner{0, 0, kWidth / 2, kHeight / 2};
    PresentDisplayBuffer(b, &corner, 1);
    Settle();
    shot = test::Screenshot(0, 0, 2 * kWidth, 2 * kHeight, "");
    ASSERT_FALSE(shot.empty());
    if (bits == 16) test::QuantiseRgb(shot, 5, 6, 5);
    for (int y = 0; y < 2 * kHeight; ++y)
      for (int x = 0; x < 2 * kWidth; ++x) {
        size_t i = (static_cast<size_t>(y) * 2 * kWidth + x) * 3;
        // Only pixels under that rectangle should turn black; the rest must keep the earlier
        // picture.
        bool cleared = x < kWidth && y < kHeight;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(shot[i + c], cleared ? 0 : doubled[i + c]) << x << "," << y;
      }
    CloseDisplayBuffer(b);
  }
}

// Xvfb offers one display mode, its own: asking for it takes the window full
// screen until the last buffer closes; asking for another changes nothing.
TEST_F(RealWindow, DisplayModesOfTheScreen) {
  // Read before any mode request, so it describes the screen's own mode.
  ScreenInfo screen = GetScreenInfo();
  window_ = CreateWindow("Dova display test", 0, 0, kWidth, kHeight, kWindowBorderless);
  ASSERT_NE(window_, nullptr);
  SDL_Window* sdl = SdlWindowOf(window_);
  RequestDisplayMode(640, 400, 2);
  DisplayBuffer* b = OpenDisplayBuffer(window_, kWidth, kHeight, kOpenFullScreen);
  ASSERT_NE(b, nullptr) << GetDisplayError();
  EXPECT_EQ(b->screen_width, screen.width);
  // A mode other than the screen's leaves the window windowed and the screen width unchanged.
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
  CloseDisplayBuffer(b);

  RequestDisplayMode(screen.width, screen.height, 2);  // 32, 24, then 16 bits
  b = OpenDisplayBuffer(window_, kWidth, kHeight, kOpenFullScreen | kStyleDibSection);
  ASSERT_NE(b, nullptr) << GetDisplayError();
  EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(b->screen_bits_per_pixel, screen.bits_per_pixel);
  // Opened without kOpenFullScreen, yet it keeps the window full screen after the first buffer
  // closes, until it closes too.
  DisplayBuffer* second = OpenDisplayBuffer(window_, kWidth, kHeight, kStyleDibSection);
  ASSERT_NE(second, nullptr);
  CloseDisplayBuffer(b);
  EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
  CloseDisplayBuffer(second);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
}

// dovatool plays into a real window through the display buffer.
TEST_F(RealWindow, DovatoolPlaysIntoAWindow) {
  for (const char* style : {"0", "2", "7"}) {
    // Each style reaches the tool as its /B argument; 194 gives the name the tool must print for
    // it.
    std::string command = std::string(DOVATOOL) + " play --window --no-sound " + dir_ + "/one.dov /X0 /Y0 /B" + style;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // All output is read until end of file before pclose, whose zero result means the tool exited
    // cleanly.
    std::string out;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << style;
    EXPECT_NE(out.find("Total frames played: 1"), std::string::npos) << out;
    const char* name = *style == '0'   ? "Blitting style: DirectDraw primary surface"
                       : *style == '2' ? "Blitting style: DIB Section"
                                       : "Blitting style: DirectDraw YUY2 off-screen surface";
    EXPECT_NE(out.find(name), std::string::npos) << out;
  }
}

// Range(1, 11) covers styles 1 to 10, and each test is named StyleN.
INSTANTIATE_TEST_SUITE_P(Display, EachStyle, ::testing::Range(1, 11),
                         [](const auto& info) { return "Style" + std::to_string(info.param); });

}  // namespace
}  // namespace dova
