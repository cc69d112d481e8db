// Full screen and windows the user resizes: the picture scaled to the client
// area with its shape kept and black around it, through the display buffer's
// displayed size (a buffer of a style that can scale replaces one that
// cannot).
#include <algorithm>

#include "core/surface_copy.h"
#include "player/on_screen_line.h"
#include "player/placement.h"
#include "player/player_state.h"

namespace dova {
namespace {

// The buffer again, asking for every scaling capability (the first style
// that has them); the buffer as it was when none has.
bool ReopenScalable(Player& p) {
  OutputFigures f = p.out.figures(p.buffer);
  p.out.close(p.buffer);
  p.buffer = p.out.open(p.window, static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height),
                        p.display_options | kScalingRequestBits);
  if (!p.buffer)
    p.buffer = p.out.open(p.window, static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height),
                          p.display_options);
  return p.buffer != nullptr;
}

// The picture as large as it fits below the band, centred. The buffer may
// hold more than the picture (the end card in a movie's buffer): it is
// scaled alike.
PicturePlace Fitted(const Player& p, int32_t client_width, int32_t client_height, int32_t buffer_width,
                    int32_t buffer_height) {
  PicturePlace f = p.placed;
  f.client_width = client_width;
  f.client_height = client_height;
  f.band_x = 0;
  f.band_y = 0;
  f.band_width = client_width;
  int32_t area_height = std::max(client_height - f.band_height, 1);
  int32_t w, h;
  FitInside(client_width, area_height, p.aspect_width, p.aspect_height, &w, &h);
  f.x = (client_width - w) / 2;
  f.y = f.band_height + (area_height - h) / 2;
  f.width = static_cast<int32_t>(int64_t{buffer_width} * w / std::max<uint32_t>(p.content_width, 1));
  f.height = static_cast<int32_t>(int64_t{buffer_height} * h / std::max<uint32_t>(p.content_height, 1));
  return f;
}

// The shown picture converted again into the buffer, and the whole buffer
// presented.
void RedrawPicture(Player& p) {
  OutputFigures f = p.out.figures(p.buffer);
  uint8_t* bits;
  ptrdiff_t pitch;
  if (p.movie && p.out.lock(p.buffer, &bits, &pitch)) {
    CopyNewestPicture(p.movie, bits, pitch, static_cast<uint32_t>(f.height), f.surface_flags);
    p.out.unlock(p.buffer);
  }
  p.out.present(p.buffer, nullptr, 1);
  p.force_full_copy = kFullCopyFlag;
}

}  // namespace

void ToggleFullScreen(Player& p) {
  if (p.embedded) return;
  p.full_screen = !p.full_screen;
  SetWindowFullScreen(p.window, p.full_screen);
  FitPicture(p);
}

void FitPicture(Player& p) {
  if (!p.buffer) return;
  int32_t cx, cy, cw, ch;
  GetWindowClientRect(p.window, &cx, &cy, &cw, &ch);
  bool as_placed = !p.full_screen && cw == p.placed.client_width && ch == p.placed.client_height;
  if (as_placed && !p.fitted) return;
  OutputFigures f = p.out.figures(p.buffer);
  PicturePlace place = as_placed ? p.placed : Fitted(p, cw, ch, f.width, f.height);
  if (!p.out.set_size(p.buffer, place.width, place.height)) {
    if (!ReopenScalable(p)) {
      ShowMessageBox(p.window, kErrorTitle, p.out.error(), BoxIcon::kError);
      PostUiMessage({UiMessageKind::kDestroy});
      return;
    }
    if (!p.out.set_size(p.buffer, place.width, place.height)) {
      // No style scales: the picture at its own size, centred.
      p.out.set_size(p.buffer, f.width, f.height);
      place.x = (cw - static_cast<int32_t>(p.content_width)) / 2;
      place.y = place.band_height + (ch - place.band_height - static_cast<int32_t>(p.content_height)) / 2;
    }
  }
  p.fitted = !as_placed;
  p.video_x = place.x;
  p.video_y = place.y;
  p.band_x = place.band_x;
  p.band_y = place.band_y;
  p.band_width = place.band_width;
  p.band_height = place.band_height;
  p.out.set_position(p.buffer, place.x, place.y);
  p.out.black_window(p.buffer);
  RedrawPicture(p);
  DrawStatistics(p);
  RefreshOnScreenLine(p, true);
}

}  // namespace dova
