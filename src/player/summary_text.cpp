/*
 * Formats playback figures into text: durations in words, the one-line statistics band and the
 * end-of-playback summary. Rates and percentages are computed as integer tenths and printed by
 * Tenths, and each divisor that could be zero is replaced by 1 or guarded.
 */
#include "player/summary_text.h"

#include <cstdio>

namespace dova {
namespace {

// A value in tenths as "%i.%01i".
std::string Tenths(int32_t q) {
  char text[32];
  // For a non-negative value, 123 becomes "12.3".
  std::snprintf(text, sizeof text, "%i.%01i", q / 10, q % 10);
  return text;
}

int32_t TenthsOf(uint64_t numerator, uint64_t denominator) {
  // The division truncates, and a zero denominator gives 0 instead of dividing.
  return static_cast<int32_t>(denominator ? numerator / denominator : 0);
}

}  // namespace

char* TimeText(char* buffer, uint32_t t) {
  const size_t n = 64;
  // Each range drops the smaller unit: 61500 ms reads "1 minute 1 second" and 3725000 ms reads "1
  // hour 2 minutes"; the space sits inside the unit string.
  if (t < 1000) {
    std::snprintf(buffer, n, "%u millisecond%s", t, t == 1 ? "" : "s");
  } else if (t < 60000) {
    uint32_t s = t / 1000;
    std::snprintf(buffer, n, "%u second%s", s, s == 1 ? "" : "s");
  } else if (t < 3600000) {
    uint32_t m = t / 60000, s = (t % 60000) / 1000;
    std::snprintf(buffer, n, "%u minute%s%u second%s", m, m == 1 ? " " : "s ", s, s == 1 ? "" : "s");
  } else {
    uint32_t h = t / 3600000, m = (t % 3600000) / 60000;
    std::snprintf(buffer, n, "%u hour%s%u minute%s", h, h == 1 ? " " : "s ", m, m == 1 ? "" : "s");
  }
  return buffer;
}

std::string StatisticsLineText(const RecentStats& r) {
  // An elapsed time of 0 counts as 1 ms, so the divisions below stay defined.
  uint32_t elapsed = r.elapsed_ms ? r.elapsed_ms : 1;
  // Frames per second in tenths: 30 frames in 1500 ms give 200, printed as 20.0.
  uint32_t f = static_cast<uint32_t>(uint64_t{r.window_frames} * 10000 / elapsed);
  // Buffer fill in percent: the +1 on both sides makes an empty zero-size buffer read 100%, and
  // the +5 then /10 rounds the per-mille value; 50 of 200 gives (51*1000/201+5)/10 = 25.
  uint32_t b = static_cast<uint32_t>(((uint64_t{r.buffer_filled} + 1) * 1000 / (uint64_t{r.buffer_size} + 1) + 5) / 10);
  // Each time is a truncated percentage of elapsed; foreground reading and idle reading are summed
  // into the single Read figure.
  auto p = [&](uint64_t x) { return static_cast<int>(x * 100 / elapsed); };
  char text[256];
  std::snprintf(text, sizeof text,
                "Fr: %i, FPS: %i.%0i, Buf: %i%%, Vid: %i%%, Aud: %i%%, Blit: %i%%, Read: %i%%, Back: %i%%, Rate: %i",
                static_cast<int>(r.frame), static_cast<int>(f / 10), static_cast<int>(f % 10), static_cast<int>(b),
                p(r.video_ms), p(r.audio_ms), p(r.blit_ms), p(uint64_t{r.read_ms} + r.idle_read_ms),
                p(r.background_read_ms), static_cast<int>(r.data_rate));
  return text;
}

std::string SummaryText(const PlaybackSummary& s, const char* style, int screen_width, int screen_height,
                        int bits_per_pixel) {
  // A summary taken within the millisecond of the first decode has play_ms 0.
  uint32_t play_ms = s.play_ms ? s.play_ms : 1;
  // The file's rate in tenths: 30000/1001 gives 299, shown as 29.9.
  std::string file_rate = Tenths(TenthsOf(uint64_t{s.file_rate_numerator} * 10, s.file_rate_denominator));
  std::string rate_played = s.rate_numerator && s.rate_denominator
                                ? Tenths(TenthsOf(uint64_t{s.rate_numerator} * 10, s.rate_denominator)) + " frames/sec"
                                : "As fast as possible";
  // 300 frames in 12000 ms give 250, that is 25.0 frames/sec.
  std::string obtained = Tenths(TenthsOf(uint64_t{s.frames_played} * 10000, play_ms));
  // 1500 ms of 12000 ms gives 125, shown as 12.5.
  auto percent = [&](uint32_t x) { return Tenths(TenthsOf(uint64_t{x} * 1000, play_ms)); };
  // The slowest frame's time as a rate: 40 ms gives 250, which is 25.0 frames/sec.
  std::string slowest = Tenths(TenthsOf(10000, s.slowest_ms ? s.slowest_ms : 1));
  std::string second_line;
  // With one frame or none played, an empty string fills the second slowest line's %s.
  if (s.frames_played > 1) {
    char line[128];
    std::snprintf(line, sizeof line, "Second slowest frame: %i (%s frames/sec)\n",
                  static_cast<int>(s.second_slowest_frame),
                  Tenths(TenthsOf(10000, s.second_slowest_ms ? s.second_slowest_ms : 1)).c_str());
    second_line = line;
  }
  char play_text[64], open_text[64];
  // The time texts take the raw play_ms, so a zero there still reads "0 milliseconds".
  TimeText(play_text, s.play_ms);
  TimeText(open_text, s.open_ms);
  char text[4096];
  std::snprintf(
      text, sizeof text,
      "Video: %i x %i at %s frames/sec\nTotal frames: %i\n\nTotal frames played: %i\nFrame rate played: %s\n"
      "Frame rate obtained: %s frames/sec\nSkipped frames: %i\nSkipped blits: %i\nSound skips: %i\n\n"
      "Percentage spent decompressing video: %s\nPercentage spent decompressing audio: %s\n"
      "Percentage spent blitting: %s\nPercentage spent reading: %s\nPercentage spent reading while idle: %s\n"
      "Percentage spent reading in background: %s\nSpeed of playback device: %i bytes/sec\n\n"
      "Total playback time: %s\nTotal open time: %s\nSlowest frame: %i (%s frames/sec)\n%s\n"
      "Average data rate: %i\nAverage frame size: %i\nPeak data rate: %i bytes/sec (frame: %i)\n\n"
      "Total memory used: %i\nTotal input memory: %i\nHighest input memory used: %i\n\n"
      "Blitting style: %s\nVideo mode: %i x %i at %i bits\n",
      static_cast<int>(s.width), static_cast<int>(s.height), file_rate.c_str(), static_cast<int>(s.frame_count),
      static_cast<int>(s.frames_played), rate_played.c_str(), obtained.c_str(), static_cast<int>(s.frames_skipped),
      static_cast<int>(s.blits_skipped), static_cast<int>(s.sound_skips), percent(s.video_ms).c_str(),
      percent(s.audio_ms).c_str(), percent(s.blit_ms).c_str(), percent(s.read_ms).c_str(),
      percent(s.idle_read_ms).c_str(), percent(s.background_read_ms).c_str(), static_cast<int>(s.device_speed),
      play_text, open_text, static_cast<int>(s.slowest_frame), slowest.c_str(), second_line.c_str(),
      static_cast<int>(s.average_rate), static_cast<int>(s.average_frame_size), static_cast<int>(s.peak_rate),
      static_cast<int>(s.peak_frame), static_cast<int>(s.memory_used), static_cast<int>(s.input_memory),
      static_cast<int>(s.input_memory_peak), style ? style : "", screen_width, screen_height, bits_per_pixel);
  return text;
}

}  // namespace dova
