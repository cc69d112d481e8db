// The on-screen line: a short text in a band at the bottom of the picture
// (the position in the movie, the volume, what a key did), shown for about
// two seconds and then faded out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/movie.h"
#include "player/volume.h"

namespace dova {

struct Player;

// How long the line stays at full brightness, and how long it then fades.
constexpr uint32_t kLineFullMs = 2000;
constexpr uint32_t kLineFadeMs = 500;

// What the line shows now; an empty text when it is gone.
struct OnScreenLine {
  std::string text;
  uint32_t shown_at = 0;
  int level = 0;  // brightness drawn last, kLineLevels (full) to 1; 0 when not drawn
  // The text's rows and the font's row height, laid out for a picture of
  // laid_out_width x laid_out_height (0 x 0: not laid out yet).
  std::vector<std::string> rows;
  int32_t row_height = 0, laid_out_width = 0, laid_out_height = 0;
};
constexpr int kLineLevels = 5;

// Shows text on the line at once, replacing what it showed.
void ShowOnScreenLine(Player& player, const std::string& text);

// Keeps the line up: redraws it when its brightness changes or, with
// picture_drawn, because a new picture may have covered it, and takes it
// away (the whole picture presented again) once it has faded.
void RefreshOnScreenLine(Player& player, bool picture_drawn);

// "0:12 / 1:30" for the frame on the screen (or the given frame); hours are
// shown when the movie lasts an hour or more ("1:02:03 / 2:00:00").
std::string PositionText(const Movie& movie, uint32_t frame = 0);

// "Volume 70%", or "Volume muted".
std::string VolumeText(const VolumeState& volume);

}  // namespace dova
