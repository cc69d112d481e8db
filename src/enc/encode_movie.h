// A whole movie from its sources: pictures (a Y4M file or stream, a PNG
// sequence or a built-in scene) and sound files, coded and written as one
// .dov file. Errors come back as text; nothing is printed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enc/audio_track_encoder.h"
#include "enc/video_encoder.h"

namespace dova {

// One sound file and how its track is coded.
struct SoundRequest {
  std::string path;
  AudioTrackOptions options;
  bool bitrate_given = false;  // else the movie's sound bit rate applies
};

// Where the encoder stands, for a progress display.
struct EncodeProgress {
  const char* pass;       // "pass 1: " for a planning pass, else ""
  const EncodeStats* stats;
  double seconds;         // since the coding started
  double frame_rate;      // frames per second of the movie
};

struct EncodeMovieOptions {
  EncoderSettings settings;
  std::string scene;               // a built-in scene, or empty
  std::string input;               // a .y4m file ("-": standard input) or a PNG pattern, when no scene
  std::string output;              // the .dov file written
  uint32_t width = 320, height = 240;  // a scene's size
  uint32_t frame_limit = 0;        // 0: a scene's 60 frames, or all of an input
  bool rate_given = false;         // the settings' frame rate overrides a Y4M header's
  bool one_pass = false;           // no planning pass under a long rate window
  std::vector<SoundRequest> sound;
  uint32_t sound_bitrate = 128000;
  std::function<void(const EncodeProgress&)> progress;  // after every coded frame, if set
};

struct SoundTrackSummary {
  uint32_t id;
  uint32_t sample_rate;
  uint32_t channels;
  uint64_t bitstream_bytes;
};

struct EncodeMovieResult {
  std::string error;                // set when EncodeMovie fails
  uint32_t width = 0, height = 0;
  EncoderSettings settings;         // as coded (the frame rate taken from the input)
  EncodeStats stats;
  std::vector<SoundTrackSummary> tracks;
  double seconds = 0;               // coding and writing
  double encode_seconds = 0;        // the picture encoder alone
};

// Codes the movie and writes options.output. False with result->error set
// when a source cannot be read, the settings cannot be coded, the output
// would overwrite a source, or the file cannot be written.
bool EncodeMovie(const EncodeMovieOptions& options, EncodeMovieResult* result);

}  // namespace dova
