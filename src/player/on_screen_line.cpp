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

// The band: the bottom rows of the displayed picture, as high as the font.
bool LineArea(const Player& p, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (!p.buffer) return false;
  OutputFigures f = p.out.figures(p.buffer);
  int32_t shown_width = f.window_width - f.frame_width, shown_height = f.window_height - f.frame_height;
  int32_t text_width = 0, text_height = 0;
  MeasureBandText(p.line.text, &text_width, &text_height);
  if (shown_width <= 0 || shown_height <= 0 || text_height <= 0) return false;
  *height = text_height < shown_height ? text_height : shown_height;
  *width = shown_width;
  *x = p.video_x;
  *y = p.video_y + shown_height - *height;
  return true;
}

void DrawLine(Player& p, int level) {
  int32_t x, y, width, height;
  if (!LineArea(p, &x, &y, &width, &height)) return;
  std::vector<uint32_t> pixels;
  RenderBand(p.line.text, width, height, &pixels, Dimmed(kLineRgb, level));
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
