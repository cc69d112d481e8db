// Small movies for tests, written with the container writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "enc/container_writer.h"

namespace dova::test {

// A movie of frame_count frames whose video data is frame_bytes bytes of a
// pattern that names the frame, so a test can tell frames apart.
struct FixtureOptions {
  char revision = 'i';
  uint32_t width = 64, height = 48;
  uint32_t rate_numerator = 30, rate_denominator = 1;
  uint32_t video_flags = 0;
  uint32_t frame_count = 10;
  uint32_t frame_bytes = 1000;
  std::vector<TrackDescription> tracks;
  bool all_key = false;  // every frame a key frame (else only frame 1)
  // When set, one real audio track (a 440 Hz tone, 22050 Hz stereo, id 0)
  // replaces the placeholder packets of `tracks`.
  bool with_sound = false;
};

std::vector<uint8_t> MakeMovie(const FixtureOptions& options);

// A movie of one of the encoder's generated scenes ("pan", "shapes", …) at 30
// frames per second: real pictures that differ from frame to frame.
std::vector<uint8_t> MakeSceneMovie(const char* scene, uint32_t width, uint32_t height, uint32_t frames);

// The pattern byte at offset i of frame n's video data.
inline uint8_t FrameByte(uint32_t n, uint32_t i) { return static_cast<uint8_t>(n * 31 + i * 7); }

// A file in the test's temporary folder; removed by the destructor.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "movie.dov");
  ~TempFile();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace dova::test
