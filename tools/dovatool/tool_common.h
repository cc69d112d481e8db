// What the dovatool commands share: arguments, opening a movie, surfaces.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/movie.h"
#include "image/surface_image.h"

namespace dova::tool {

// Positional arguments and --name value options of one command.
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // flags have an empty value
  bool Has(const char* name) const;
  std::string Get(const char* name, const std::string& fallback = "") const;
  // An unsigned number option; false (with a message) when it is malformed.
  bool GetNumber(const char* name, uint32_t* value) const;
};

// Parses argv[1..]; value_options name the options that take a value.
// Returns false with a message on stderr for an unknown option.
bool ParseArguments(int argc, char** argv, const std::vector<std::string>& value_options,
                    const std::vector<std::string>& flag_options, Arguments* out);

// Opens a movie for a tool (read straight through, no background thread);
// prints the movie core's text and returns null on failure.
Movie* OpenForTool(const std::string& path, uint32_t request);

// Closes an output file (null is ignored); false with "cannot write PATH:
// reason" on stderr when any write to it or the closing failed.
bool CloseOutput(FILE* file, const std::string& path);

// What became of a frame's decode.
enum class FrameOutcome { kIntact, kDamaged, kReadError };
// Decodes the current frame, n, and warns on stderr when its video is
// damaged ("frame N: damaged video") or the movie could not be read.
FrameOutcome DecodeAndCheck(Movie* movie, uint32_t n);

// The request bits of the conversion options --scale-mode M and --gray.
bool ConversionRequest(const Arguments& args, uint32_t* request);

}  // namespace dova::tool

namespace dova::tool {

// Calls visit(track, data, length) for each audio packet of the current
// frame, in track order (length 0: no sound in this frame). Returns false
// when the packets run past the frame.
template <typename Visit>
bool ForEachPacket(const Movie* m, Visit visit) {
  uint64_t at = 0, size = m->frame_size;
  for (uint32_t t = 0; t < m->audio_track_count; ++t) {
    if (at + 4 > size) return false;
    const uint8_t* p = m->frame_data + at;
    uint32_t length = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (length > size - at - 4) return false;
    visit(t, p + 4, length);
    at += uint64_t{length} + 4;
  }
  return true;
}

}  // namespace dova::tool
