// Movie: one open movie, the record every movie-core operation takes.
#pragma once
#include <cstdint>

#include "core/service_thread.h"
#include "format/flags.h"
#include "io/movie_reader.h"

namespace dova {

struct AudioTrack;
struct Converter;
struct VideoStreamStorage;

struct UpdateRect {
  int32_t left, top, width, height;
};

constexpr int kMaxUpdateRects = 8;
constexpr int kMaxRequestedTracks = 8;
constexpr int kHistoryArrays = 7;

struct Movie {
  // Geometry (width and height are the display size after the scaling mode).
  uint32_t width, height, frame_count;
  uint32_t current_frame;  // 0xFFFFFFFF before the first load
  uint32_t last_frame;
  // Rate in use and state.
  uint32_t rate_numerator, rate_denominator;
  uint32_t read_error;
  uint32_t flags, video_flags, size_minus_8;
  UpdateRect update_rects[kMaxUpdateRects];
  int32_t update_rect_count;
  // Planes.
  uint32_t buffer_index;
  uint8_t* frame_buffers[2];
  uint8_t* alpha_buffers[2];
  uint32_t plane_width, plane_height, chroma_width, chroma_height;
  uint8_t* change_map;
  uint32_t map_columns, map_size;
  // Header copies and data-rate figures.
  uint32_t largest_frame_size, last_index_entry, audio_track_count;
  uint32_t peak_second_bytes, peak_second_start;
  uint32_t paused;
  // Data.
  uint8_t* frame_data;
  uint32_t frame_size;  // bytes of the current frame at frame_data
  uint8_t* file_image;
  uint32_t image_bytes;  // frame data at file_image (less than the movie's when its file was cut short)
  uint32_t* frame_index;
  MovieReader reader;
  ServiceClient reader_client;
  uint8_t* readahead_buffer;
  uint32_t readahead_size;
  uint32_t coded_width, coded_height;
  // Tracks.
  uint32_t* selected_tracks;
  uint32_t* track_max_decoded;
  uint32_t* track_format;
  uint32_t* track_id;
  // Timing (milliseconds from TimerRead).
  uint32_t frames_decoded;
  uint32_t play_start_time, decode_start_time, decode_end_time;
  uint32_t timing_base_time, timing_base_count;
  uint32_t skip_threshold_ms, frame_begin_time;
  uint32_t slowest_ms, slowest_frame, second_slowest_ms, second_slowest_frame;
  uint32_t sound_on, video_on, memory_used;
  uint32_t video_ms, audio_ms, blit_ms, open_ms;
  uint32_t file_rate_numerator, file_rate_denominator;
  uint32_t history_length;
  // Frame start, audio, video, blit, read, idle-read and background-read times.
  uint32_t* history[kHistoryArrays];
  uint32_t last_copy_flags;
  uint32_t decoded_frame;
  uint32_t selected_track_count;
  uint32_t sound_skips;
  AudioTrack* tracks;
  uint32_t blit_skipped, skipped_blits;
  uint32_t skip_run, timing_grace_ms, grace_step_ms;
  uint32_t reader_cycle, sound_cycle;
  ServiceClient sound_client;

  // Beyond the figures above: the revision letter, the value-stream storage
  // of the video decoder, the conversion state, frames and packets found
  // damaged, and where the blocks are.
  char revision;
  VideoStreamStorage* stream_storage;
  Converter* converter;  // the pixel conversion's state for this movie
  uint32_t damaged_frames;
  uint32_t damaged_packets;
  uint8_t* frame_block;      // frame buffers (and alpha planes)
  uint8_t* streaming_block;  // frame read buffer + read-ahead ring
  bool owns_file_image;
  bool reader_registered;
  bool sound_registered;
  bool reader_open;
};

}  // namespace dova
