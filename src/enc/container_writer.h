// Writes the container: header, track table, frame index and frames made of
// audio packets and video data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/bytes.h"

namespace dova {

struct TrackDescription {
  uint32_t format = 0;  // a track format (format/flags.h)
  uint32_t id = 0;
};

// One track's packet in one frame. A packet that is not present is written as
// a zero length word (the track has no sound in that frame).
struct AudioPacket {
  bool present = false;
  uint32_t decoded_bytes = 0;  // PCM bytes the packet decodes to
  std::vector<uint8_t> bitstream;
};

class ContainerWriter {
 public:
  ContainerWriter(char revision, uint32_t width, uint32_t height, uint32_t rate_numerator,
                  uint32_t rate_denominator, uint32_t video_flags, std::vector<TrackDescription> tracks);

  // Appends a frame. packets holds one entry per track (missing entries are
  // written as empty packets).
  void AddFrame(const std::vector<AudioPacket>& packets, const uint8_t* video, size_t video_size, bool key_frame);
  void AddFrame(const std::vector<AudioPacket>& packets, const std::vector<uint8_t>& video, bool key_frame) {
    AddFrame(packets, video.data(), video.size(), key_frame);
  }

  uint32_t frame_count() const { return static_cast<uint32_t>(frame_sizes_.size()); }
  uint32_t largest_frame_size() const { return largest_frame_; }

  // The whole movie: header, track table, index and frames.
  std::vector<uint8_t> Finish() const;
  // Writes Finish() to a file: to a temporary name beside it, renamed to
  // path once complete, so a failure (a full disk) leaves no partial movie
  // and an existing file stays as it was. False with the reason in *error.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

 private:
  char revision_;
  uint32_t width_, height_, rate_numerator_, rate_denominator_, video_flags_;
  std::vector<TrackDescription> tracks_;
  std::vector<uint32_t> track_max_decoded_;
  std::vector<uint8_t> frames_;
  std::vector<uint32_t> frame_sizes_;
  std::vector<bool> key_frames_;
  uint32_t largest_frame_ = 0;
};

}  // namespace dova
