/*
 * Prints a movie's header fields and each track's identifier, format and maximum decoded size as
 * "name: value" lines on standard output. The movie is opened without background reading or
 * read-ahead fill, and only fields of the opened Movie are read before it is closed.
 */
#include <cstdio>
#include <cstring>

#include "core/error_text.h"
#include "core/open_movie.h"
#include "dovatool/commands.h"

namespace dova::tool {

int RunInfo(int argc, char** argv) {
  // Takes exactly one argument. "--help" prints the usage to stdout and exits 0, while a wrong
  // count prints it to stderr and exits 2.
  if (argc != 2 || !std::strcmp(argv[1], "--help")) {
    std::fprintf(argc == 2 ? stdout : stderr, "Usage: dovatool info MOVIE\n");
    return argc == 2 ? 0 : 2;
  }
  Movie* m = OpenMovie(argv[1], kNoBackgroundReading | kNoReadAheadFill);
  if (!m) {
    std::fprintf(stderr, "%s\n", MovieErrorText());
    return 1;
  }
  uint32_t key_frames = 0;
  // Bit 0 of each frame index entry marks a key frame. For example, entries 5, 8 and 9 count 2.
  for (uint32_t k = 0; k < m->frame_count; ++k) key_frames += m->frame_index[k] & 1;
  std::printf("revision: %c\n", m->revision);
  std::printf("frames: %u\n", m->frame_count);
  std::printf("width: %u\nheight: %u\n", m->coded_width, m->coded_height);
  std::printf("rate: %u/%u\n", m->file_rate_numerator, m->file_rate_denominator);
  std::printf("video_flags: 0x%08x\n", m->video_flags);
  std::printf("largest_frame_size: %u\n", m->largest_frame_size);
  std::printf("size_minus_8: %u\n", m->size_minus_8);
  std::printf("key_frames: %u\n", key_frames);
  std::printf("peak_second_bytes: %u\n", m->peak_second_bytes);
  std::printf("peak_second_start: %u\n", m->peak_second_start);
  std::printf("tracks: %u\n", m->audio_track_count);
  for (uint32_t t = 0; t < m->audio_track_count; ++t) {
    std::printf("track.%u.id: %u\n", t, m->track_id[t]);
    std::printf("track.%u.format: 0x%08x\n", t, m->track_format[t]);
    std::printf("track.%u.max_decoded: %u\n", t, m->track_max_decoded[t]);
  }
  CloseMovie(m);
  return 0;
}

}  // namespace dova::tool
