// Where the player puts its picture: the target size and its scaling
// request bits, decoder doubling in place of stretching, centring, and the
// window around the video and the statistics band.
#pragma once
#include <cstdint>

#include "player/option_text.h"
#include "player/video_output.h"

namespace dova {

// Scaling request bits of the width (the height's are these shifted four
// bits lower): enlarge by a whole multiple, stretch, reduce by a whole
// fraction, shrink.
constexpr uint32_t kEnlargeWhole = 0x80000000, kStretchAny = 0x40000000, kReduceWhole = 0x20000000,
                   kShrinkAny = 0x10000000;
constexpr uint32_t kScalingRequestBits = 0xFF000000;

// The target of one axis from its /W or /H fraction, the movie's size and the
// screen's; returns the request bits in the width pattern.
uint32_t AxisTarget(const Fraction& fraction, uint32_t movie_size, int32_t screen_size, uint32_t* target);

// The movie's own scaling mode that replaces stretching to the target (1
// height doubled, 3 width doubled, 4 both), or 0 when none fits.
int DoublingMode(uint32_t width, uint32_t height, uint32_t target_width, uint32_t target_height);

// Centred position of one axis for a window of size window_size on a screen
// of screen_size; x rounds down to a multiple of 4. When the window does not
// fit: minus the client offset.
int32_t CentredX(int32_t screen_size, int32_t window_size, int32_t client_offset);
int32_t CentredY(int32_t screen_size, int32_t window_size, int32_t client_offset);

// The largest size of the shape aspect_width : aspect_height that fits in
// width x height (never below 1 x 1).
void FitInside(int32_t width, int32_t height, uint32_t aspect_width, uint32_t aspect_height, int32_t* fit_width,
               int32_t* fit_height);

struct Layout {
  int32_t window_x, window_y, window_width, window_height;  // outer, on the screen
  int32_t video_x, video_y;                                 // in the client area
  int32_t band_x, band_y, band_width, band_height;          // 0 height: no band
};

// Places window, video and band. x, y: the video's (or, without a black
// background, the window's) position; band_text_width and band_height: the
// measured statistics text (0, 0 without /Q).
Layout PlaceWindow(const OutputFigures& f, int32_t x, int32_t y, bool cover_screen, int32_t band_text_width,
                   int32_t band_height);

}  // namespace dova
