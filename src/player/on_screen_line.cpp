#include "player/on_screen_line.h"

#include <cstdio>
#include <vector>

#include "core/seek.h"
#include "platform/timer.h"
#include "player/player_state.h"
#include "player/statistics_band.h"

namespace dova {
namespace {

constexpr uint32_t kLineRgb = 0xFFFF00;  // yellow on black, as the statistics band

// Brightness for the line's age: full, then fading through the lower levels, then 0.
int LevelAt(uint32_t age) {
  if (age < kLineFullMs) return kLineLevels;
  if (age >= kLineFullMs + kLineFadeMs) return 0;
  return kLineLevels - 1 - static_cast<int>((age - kLineFullMs) * (kLineLevels - 1) / kLineFadeMs);
}

uint32_t Dimmed(uint32_t rgb, int level) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (((rgb >> shift) & 0xFF) * static_cast<uint32_t>(level) / kLineLevels) << shift;
  return out;
}

bool Fits(const std::string& text, int32_t width) {
  int32_t w = 0, h = 0;
  MeasureBandText(text, &w, &h);
  return w <= width;
}

// The text in rows no wider than width where it can be: parts (joined by
// three spaces) on rows of their own, words wrapped within a part.
std::vector<std::string> Wrapped(const std::string& text, int32_t width) {
  if (Fits(text, width)) return {text};
  std::vector<std::string> rows;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find("   ", start);
    if (end == std::string::npos) end = text.size();
    std::string row;
    for (size_t word = start; word < end;) {
      size_t space = text.find(' ', word);
      if (space == std::string::npos || space > end) space = end;
      std::string next = text.substr(word, space - word);
      if (!row.empty() && !Fits(row + " " + next, width)) {
        rows.push_back(row);
        row = next;
      } else {
        row += (row.empty() ? "" : " ") + next;
      }
      word = space + 1;
    }
    if (!row.empty()) rows.push_back(row);
    start = end + 3;
  }
  return rows;
}

// The text laid out for a picture of the given size: wrapped onto as many
// rows as fit in half the picture; a text that would need more stays on one
// row, cut at the sides. Kept until the text or the size changes.
void LayOut(OnScreenLine& line, int32_t shown_width, int32_t shown_height) {
  if (line.laid_out_width == shown_width && line.laid_out_height == shown_height) return;
  int32_t text_width = 0;
  MeasureBandText(line.text, &text_width, &line.row_height);
  line.rows = Wrapped(line.text, shown_width);
  if (static_cast<int32_t>(line.rows.size()) * line.row_height > shown_height / 2) line.rows = {line.text};
  line.laid_out_width = shown_width;
  line.laid_out_height = shown_height;
}

// The band: the bottom rows of the displayed picture, one row of the font
// per row of text.
bool LineArea(Player& p, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (!p.buffer) return false;
  OutputFigures f = p.out.figures(p.buffer);
  int32_t shown_width = f.window_width - f.frame_width, shown_height = f.window_height - f.frame_height;
  if (shown_width <= 0 || shown_height <= 0) return false;
  LayOut(p.line, shown_width, shown_height);
  if (p.line.row_height <= 0) return false;
  const int32_t wanted = static_cast<int32_t>(p.line.rows.size()) * p.line.row_height;
  *height = wanted < shown_height ? wanted : shown_height;
  *width = shown_width;
  *x = p.video_x;
  *y = p.video_y + shown_height - *height;
  return true;
}

void DrawLine(Player& p, int level) {
  int32_t x, y, width, height;
  if (!LineArea(p, &x, &y, &width, &height)) return;
  std::vector<uint32_t> pixels, row_pixels;
  for (const std::string& row : p.line.rows) {
    RenderBand(row, width, p.line.row_height, &row_pixels, Dimmed(kLineRgb, level));
    pixels.insert(pixels.end(), row_pixels.begin(), row_pixels.end());
  }
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  p.out.draw_pixels(p.buffer, x, y, width, height, pixels.data());
  p.line.level = level;
}

// Seconds of frame count at the rate in use (the file's when the movie plays
// as fast as it can).
uint64_t SecondsOf(const Movie& m, uint64_t frames) {
  uint64_t num = m.rate_numerator, den = m.rate_denominator;
  if (!num || !den) num = m.file_rate_numerator, den = m.file_rate_denominator;
  return num && den ? frames * den / num : 0;
}

std::string ClockText(uint64_t seconds, bool hours) {
  char text[32];
  if (hours)
    std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02u", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  return text;
}

}  // namespace

void ShowOnScreenLine(Player& p, const std::string& text) {
  p.line = OnScreenLine{};
  p.line.text = text;
  p.line.shown_at = TimerRead();
  DrawLine(p, kLineLevels);
  if (p.services.line_shown) p.services.line_shown(text);
}

void RefreshOnScreenLine(Player& p, bool picture_drawn) {
  if (p.line.text.empty()) return;
  int level = LevelAt(TimerRead() - p.line.shown_at);
  if (level > 0) {
    if (picture_drawn || level != p.line.level) DrawLine(p, level);
    return;
  }
  p.line = OnScreenLine{};
  if (p.buffer) {
    p.force_full_copy = kFullCopyFlag;
    p.out.present(p.buffer, nullptr, 1);
  }
  if (p.services.line_shown) p.services.line_shown("");
}

std::string PositionText(const Movie& m, uint32_t frame) {
  if (frame < 1 || frame > m.frame_count) frame = FrameOnScreen(m);
  uint64_t position = SecondsOf(m, frame - 1), duration = SecondsOf(m, m.frame_count);
  bool hours = duration >= 3600;
  return ClockText(position, hours) + " / " + ClockText(duration, hours);
}

std::string VolumeText(const VolumeState& volume) {
  if (volume.muted) return "Volume muted";
  return "Volume " + std::to_string(volume.level * 100 / kVolumeSteps) + "%";
}

}  // namespace dova
