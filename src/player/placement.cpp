/*
 * Size and placement arithmetic with no state of its own. AxisTarget turns one /W or /H fraction
 * into a target size and a scaling request. DoublingMode recognises targets that the movie's own
 * doubling can reach. CentredX and CentredY centre a window on the screen, and FitInside keeps a
 * shape inside an area. PlaceWindow lays out the window, the video and the statistics band.
 */
#include "player/placement.h"

#include <algorithm>

namespace dova {

// Zero numerator, a positive numerator over zero, or a zero movie size all leave target = c with
// no request bits. Otherwise: positive n gives n/d pixels; -1/1 gives the screen size; any other
// negative gives c·(-n)/d. For example, n=-3, d=2 on c=320 gives 480.
uint32_t AxisTarget(const Fraction& f, uint32_t c, int32_t screen, uint32_t* target) {
  int64_t n = f.numerator, d = f.denominator;
  *target = c;
  if (n == 0 || (n > 0 && d == 0) || c == 0) return 0;
  int64_t t;
  if (n > 0)
    t = n / d;
  else if (n == -1 && d == 1)
    t = screen;
  else
    t = int64_t{c} * -n / std::max<int64_t>(d, 1);
  // A target below one pixel would divide by zero below; one pixel is the least.
  *target = static_cast<uint32_t>(std::clamp<int64_t>(t, 1, 0x7FFFFFFF));
  uint32_t tt = *target;
  // Examples with c=320: 640 gives enlarge-whole, 320 gives no bits, 160 gives reduce-whole, 480
  // gives stretch, and 200 gives shrink (320 % 200 ≠ 0).
  if (tt != c && tt % c == 0) return kEnlargeWhole;
  if (tt == c) return 0;
  if (c % tt == 0) return kReduceWhole;
  return tt > c ? kStretchAny : kShrinkAny;
}

// For example, 320x240 aimed at 320x480 gives mode 1, and aimed at 640x480 gives mode 4. Any other
// ratio gives 0.
int DoublingMode(uint32_t w, uint32_t h, uint32_t tw, uint32_t th) {
  if (tw == w && th == 2 * h) return 1;
  if (tw == 2 * w && th == h) return 3;
  if (tw == 2 * w && th == 2 * h) return 4;
  return 0;
}

int32_t CentredX(int32_t screen, int32_t window, int32_t client_offset) {
  // The & applies to the halved difference. Screen 1024 with window 330 gives 347, rounded down to
  // 344.
  return window <= screen ? (screen - window) / 2 & ~3 : -client_offset;
}

int32_t CentredY(int32_t screen, int32_t window, int32_t client_offset) {
  return window <= screen ? (screen - window) / 2 : -client_offset;
}

void FitInside(int32_t width, int32_t height, uint32_t aspect_width, uint32_t aspect_height, int32_t* fit_width,
               int32_t* fit_height) {
  // Sides below 1 are raised to 1 first. An area of 1000x500 with a 4:3 shape fails the width test
  // (3000 > 2000), so the width becomes 500·4/3 = 666 and the height stays 500.
  int64_t w = std::max(width, 1), h = std::max(height, 1);
  int64_t aw = std::max<uint32_t>(aspect_width, 1), ah = std::max<uint32_t>(aspect_height, 1);
  if (w * ah <= h * aw)
    h = w * ah / aw;
  else
    w = h * aw / ah;
  *fit_width = static_cast<int32_t>(std::max<int64_t>(w, 1));
  *fit_height = static_cast<int32_t>(std::max<int64_t>(h, 1));
}

// With cover_screen the window starts at minus the client offset and is the screen plus the frame,
// so the client fills the screen and the video sits at x, y inside it. Otherwise the window itself
// goes to x, y at its reported size.
Layout PlaceWindow(const OutputFigures& f, int32_t x, int32_t y, bool cover_screen, int32_t band_text_width,
                   int32_t band_height) {
  Layout l{};
  int32_t client_width;
  if (cover_screen) {
    l.window_x = -f.client_x;
    l.window_y = -f.client_y;
    l.window_width = f.screen_width + f.frame_width;
    l.window_height = f.screen_height + f.frame_height;
    l.video_x = x;
    l.video_y = y;
    client_width = f.screen_width;
  } else {
    l.window_x = x;
    l.window_y = y;
    l.window_width = f.window_width;
    l.window_height = f.window_height;
    client_width = f.window_width - f.frame_width;
  }
  if (band_height > 0) {
    // Eight pixels of margin around the measured text.
    l.band_width = band_text_width + 8;
    l.band_height = band_height;
    if (client_width < l.band_width) {
      // A band wider than the client shifts the video right by half the excess, rounded down to a
      // multiple of 4. A window that does not cover the screen is also widened by the excess.
      l.video_x += (l.band_width - client_width) / 2 & ~3;
      if (!cover_screen) l.window_width += l.band_width - client_width;
    } else {
      l.band_width = client_width;
    }
    // The band takes the video's old top, and the video moves down below it.
    l.band_y = l.video_y;
    l.video_y += band_height;
    if (!cover_screen) l.window_height += band_height;
  }
  return l;
}

}  // namespace dova
