/*
 * Fills the caller's records from the movie's running counters: a whole-playback summary and
 * figures over a recent window of frames. Both first fold pending times into the counters through
 * AccountPendingTimes. The recent figures are differences between entry 0 and an older entry of
 * each history array, plus the bytes between two frame_index entries.
 */
#include "core/statistics.h"

#include <cstring>

#include "core/frame_cycle.h"
#include "platform/timer.h"

namespace dova {
namespace {
// Order of the history arrays.
enum { kStart, kAudio, kVideo, kBlit, kRead, kIdleRead, kBackgroundRead };
}  // namespace

void CollectSummary(Movie* m, PlaybackSummary* s) {
  if (!m || !s) return;
  AccountPendingTimes(m);
  std::memset(s, 0, sizeof *s);
  const MovieReader& r = m->reader;
  s->width = m->width;
  s->height = m->height;
  s->play_ms = MsSince(TimerRead(), m->play_start_time);
  s->file_rate_numerator = m->file_rate_numerator;
  s->file_rate_denominator = m->file_rate_denominator;
  s->rate_numerator = m->rate_numerator;
  s->rate_denominator = m->rate_denominator;
  s->open_ms = m->open_ms;
  s->frame_count = m->frame_count;
  s->frames_played = m->frames_decoded;
  s->frames_skipped = 0;
  s->blits_skipped = m->skipped_blits;
  s->sound_skips = m->sound_skips;
  s->blit_ms = m->blit_ms;
  s->read_ms = r.foreground_ms;
  s->video_ms = m->video_ms;
  s->audio_ms = m->audio_ms;
  s->idle_read_ms = r.idle_read_ms;
  s->background_read_ms = r.busy_read_ms;
  // Bytes per second of reading; the +1 avoids dividing by zero: 2,000,000 bytes in 999 ms gives
  // 2,000,000.
  s->device_speed = static_cast<uint32_t>(uint64_t{r.bytes_read} * 1000 / (uint64_t{r.read_ms} + 1));
  s->slowest_ms = m->slowest_ms;
  s->second_slowest_ms = m->second_slowest_ms;
  s->slowest_frame = m->slowest_frame;
  s->second_slowest_frame = m->second_slowest_frame;
  // The bytes after the first frame's offset, with the lowest bit of frame_index[0] cleared.
  uint32_t data = m->size_minus_8 - (m->frame_index[0] & ~1u);
  uint64_t per_second_divisor = uint64_t{m->frame_count} * m->file_rate_denominator;
  // Bytes per second: 3,000,000 bytes over 300 frames at 30/1 gives 3,000,000 × 30 / 300 =
  // 300,000.
  s->average_rate =
      per_second_divisor ? static_cast<uint32_t>(uint64_t{data} * m->file_rate_numerator / per_second_divisor) : 0;
  s->average_frame_size = data / m->frame_count;
  s->memory_used = m->memory_used;
  s->input_memory = r.ring_size;
  s->input_memory_peak = r.max_filled;
  s->peak_rate = m->peak_second_bytes;
  // peak_frame is one-based.
  s->peak_frame = m->peak_second_start + 1;
}

void SampleRecentStats(Movie* m, RecentStats* s, uint32_t window) {
  if (!m || !s) return;
  AccountPendingTimes(m);
  uint32_t a = window;
  // Example with history_length 31: window 0 becomes 30; at current_frame 10 it becomes 9; at
  // frame 1 it stays 1.
  if (a == 0 || a >= m->history_length) a = m->history_length - 1;
  if (m->current_frame < a) a = m->current_frame == 1 ? 1 : m->current_frame - 1;
  // A one-entry history (rates of one frame per second or less) has no
  // older entry to compare with; the window then stays at the newest one.
  if (a >= m->history_length) a = m->history_length - 1;
  // Entry 0 minus entry a of the chosen history array.
  auto span = [&](int array) { return m->history[array][0] - m->history[array][a]; };
  s->frame = m->last_frame;
  s->window_frames = a;
  s->elapsed_ms = span(kStart);
  // At least 1 ms, so the caller can divide by it.
  if (s->elapsed_ms == 0) s->elapsed_ms = 1;
  s->video_ms = span(kVideo);
  s->audio_ms = span(kAudio);
  s->blit_ms = span(kBlit);
  s->read_ms = span(kRead);
  s->idle_read_ms = span(kIdleRead);
  s->background_read_ms = span(kBackgroundRead);
  s->buffer_size = m->reader.fill_target;
  s->buffer_filled = m->reader.filled;
  uint32_t newest = m->current_frame <= m->frame_count ? m->current_frame : m->frame_count;
  // A window wider than the frames so far starts at frame_index[0].
  uint32_t oldest = newest >= a ? newest - a : 0;
  uint64_t divisor = uint64_t{a} * m->file_rate_denominator;
  uint32_t bytes = m->frame_index[newest] - m->frame_index[oldest];
  // Bytes over a frames scaled to a second: 900,000 bytes over 30 frames at 30/1 gives 900,000.
  s->data_rate = divisor ? static_cast<uint32_t>(uint64_t{bytes} * m->file_rate_numerator / divisor) : 0;
}

}  // namespace dova
