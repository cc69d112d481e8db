// Opening and closing a movie, and the one-shot settings the next open takes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/movie.h"
#include "platform/file.h"

namespace dova {

// Where a movie comes from; the request flags say which member counts:
// kSourceFileHandle takes file (positioned at the movie's first byte),
// kSourceMemoryImage takes image and image_size, otherwise path.
struct MovieSource {
  const char* path = nullptr;
  FileHandle file = kNoFile;
  const uint8_t* image = nullptr;
  size_t image_size = 0;
};

// Opens a movie; null on failure, with MovieErrorText naming the reason.
Movie* OpenMovie(const MovieSource& source, uint32_t request);
inline Movie* OpenMovie(const char* path, uint32_t request) {
  MovieSource s;
  s.path = path;
  return OpenMovie(s, request);
}

// Whether the file at path opens as a movie, without starting it: the header,
// the track table and the frame index are read and checked. False sets
// MovieErrorText as a failed OpenMovie would.
bool CheckMovieFile(const char* path);

// Frees everything of a movie; null is ignored.
void CloseMovie(Movie* movie);

// One-shot settings consumed by the next open that asks for them.
void PresetFrameRate(int32_t numerator, uint32_t denominator);
void PresetReadAhead(int32_t bytes);
void PresetSimulatedSpeed(int32_t bytes_per_second);
void PresetTracks(uint32_t count, const uint32_t* identifiers);

// The process-wide services, for tests and statistics (null when none runs).
ServiceThread* ReadingService();
ServiceThread* SoundService();

}  // namespace dova
