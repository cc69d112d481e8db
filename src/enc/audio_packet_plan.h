// How a track's blocks are spread over the frames of a movie: frame 1 carries
// the first ¾ s of sound, each later frame the whole blocks that keep the
// sound that far ahead of the picture, and the sound ends with the picture.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_tables.h"

namespace dova {

struct AudioPacketPlan {
  uint64_t total_frames = 0;           // sound frames (samples per channel) of the whole movie
  uint32_t total_blocks = 0;
  std::vector<uint32_t> blocks;        // per movie frame: blocks in its packet
  std::vector<uint32_t> decoded_bytes; // per movie frame: the packet's D
};

// Sound frames that last as long as frame_count pictures at
// rate_numerator / rate_denominator pictures per second (rounded).
uint64_t MovieSoundFrames(uint32_t sample_rate, uint32_t rate_numerator, uint32_t rate_denominator,
                          uint32_t frame_count);

// The plan for a track of the given geometry and rate; a movie frame rate
// with a zero term gives an empty plan.
AudioPacketPlan PlanAudioPackets(const AudioGeometry& geometry, uint32_t sample_rate, uint32_t rate_numerator,
                                 uint32_t rate_denominator, uint32_t frame_count);

}  // namespace dova
