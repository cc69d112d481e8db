// Figures about a playback: the whole of it, and the last second of frames.
#pragma once
#include <cstdint>

#include "core/movie.h"

namespace dova {

struct PlaybackSummary {
  uint32_t width, height, play_ms;
  uint32_t file_rate_numerator, file_rate_denominator, rate_numerator, rate_denominator;
  uint32_t open_ms, frame_count, frames_played, frames_skipped, blits_skipped, sound_skips;
  uint32_t blit_ms, read_ms, video_ms, audio_ms, idle_read_ms, background_read_ms;
  uint32_t device_speed;
  uint32_t slowest_ms, second_slowest_ms, slowest_frame, second_slowest_frame;
  uint32_t average_rate, average_frame_size, memory_used, input_memory, input_memory_peak;
  uint32_t peak_rate, peak_frame;
};

struct RecentStats {
  uint32_t frame, window_frames, elapsed_ms;
  uint32_t video_ms, audio_ms, blit_ms;
  uint32_t read_ms, idle_read_ms, background_read_ms;
  uint32_t buffer_size, buffer_filled;
  uint32_t data_rate;
};

// Fills the summary of the playback so far (null movie or record: nothing).
void CollectSummary(Movie* movie, PlaybackSummary* summary);

// Fills the figures over the last window frames (0: one second of frames).
void SampleRecentStats(Movie* movie, RecentStats* stats, uint32_t window);

}  // namespace dova
