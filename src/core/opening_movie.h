// The steps of opening a movie: read and check the header, choose geometry
// and rate, allocate the record, read the tables, allocate the buffers, and
// start. OpenMovie runs them; whatever a failed step leaves half open is
// undone when the OpeningMovie goes out of scope.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "core/container.h"
#include "core/movie.h"
#include "core/open_movie.h"

namespace dova {

// The one-shot settings that the next open asking for them takes.
struct OpenPresets {
  static constexpr int32_t kUnset = -1;
  int32_t rate_numerator = kUnset;
  uint32_t rate_denominator = 0;
  int32_t read_ahead = kUnset;
  int32_t sim_speed = kUnset;
  uint32_t track_count = 1;  // the track identifiers asked for (default: the first track with id 0)
  uint32_t tracks[kMaxRequestedTracks] = {0};
  void ResetTracks() {
    track_count = 1;
    tracks[0] = 0;
  }
};

// A movie while it opens, step by step. A step that fails leaves its text;
// when the opening ends without Start, everything opened so far is closed and
// freed, and the text becomes the movie error text.
class OpeningMovie {
 public:
  // The presets are taken (and reset) by the steps that use them.
  OpeningMovie(const MovieSource& source, uint32_t request, OpenPresets& presets)
      : source_(source), request_(request), in_memory_((request & kSourceMemoryImage) != 0), presets_(presets) {}
  OpeningMovie(const OpeningMovie&) = delete;
  OpeningMovie& operator=(const OpeningMovie&) = delete;
  ~OpeningMovie();

  bool ReadHeader();
  bool ChooseGeometryAndRate();
  bool AllocateRecord();
  bool ReadTables();
  bool AllocateBuffers();
  // Loads frame 1, opens the tracks, starts the services: the movie is open.
  Movie* Start(uint32_t open_start);

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  std::string Damaged(const char* problem) const {
    return DamagedFileText(in_memory_ ? nullptr : source_.path, problem);
  }
  void SetFigures();
  bool PlaceData(uint32_t read_ahead, uint32_t sim_speed);

  const MovieSource& source_;
  const uint32_t request_;
  const bool in_memory_;
  OpenPresets& presets_;
  std::string error_;
  // Before the record exists the reader stands alone.
  MovieReader reader_;
  bool reader_open_ = false;
  uint64_t available_ = 0;  // bytes of the movie the source holds
  MovieHeader h_{};
  uint32_t chroma_width_ = 0, chroma_height_ = 0, plane_width_ = 0, plane_height_ = 0;
  uint32_t map_columns_ = 0, map_size_ = 0;
  uint32_t flags_ = 0, mode_ = 0;
  uint32_t rate_numerator_ = 0, rate_denominator_ = 0;
  uint32_t history_length_ = 0;  // the rounded frame rate
  void* record_ = nullptr;       // the block of the record and its arrays
  uint64_t record_bytes_ = 0;
  Movie* m_ = nullptr;
};

}  // namespace dova
