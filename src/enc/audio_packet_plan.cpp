/*
 * Computes the movie's sound length, and for each movie frame the number of blocks its packet
 * carries and the decoded bytes they deliver. It uses 128-bit products so that no rate or frame
 * count overflows.
 */
#include "enc/audio_packet_plan.h"

namespace dova {

namespace {
using Wide = unsigned __int128;
}

// Rounds half up: 250 frames at 25/1 and 44100 Hz give 441000.
uint64_t MovieSoundFrames(uint32_t sample_rate, uint32_t rate_numerator, uint32_t rate_denominator,
                          uint32_t frame_count) {
  if (rate_numerator == 0 || rate_denominator == 0) return 0;
  Wide product = Wide{frame_count} * rate_denominator * sample_rate;
  return static_cast<uint64_t>((product + rate_numerator / 2) / rate_numerator);
}

AudioPacketPlan PlanAudioPackets(const AudioGeometry& geometry, uint32_t sample_rate, uint32_t rate_numerator,
                                 uint32_t rate_denominator, uint32_t frame_count) {
  AudioPacketPlan plan;
  plan.total_frames = MovieSoundFrames(sample_rate, rate_numerator, rate_denominator, frame_count);
  if (plan.total_frames == 0) return plan;
  const uint64_t per_block = geometry.delivered_frames();
  const uint32_t frame_bytes = 2 * geometry.channels;
  plan.total_blocks = static_cast<uint32_t>((plan.total_frames + per_block - 1) / per_block);
  plan.blocks.assign(frame_count, 0);
  plan.decoded_bytes.assign(frame_count, 0);
  uint64_t blocks_so_far = 0;
  for (uint32_t f = 0; f < frame_count; ++f) {
    // Sound needed by the end of this frame: its start time plus ¾ s, rounded up.
    Wide numerator = Wide{f} * rate_denominator * sample_rate * 4 + Wide{3} * sample_rate * rate_numerator;
    Wide denominator = Wide{4} * rate_numerator;
    // This is ceil(rate × (f × den / num + 3/4)): frame 0 at 44100 Hz needs 33075 frames, whatever
    // the frame rate.
    uint64_t needed = static_cast<uint64_t>((numerator + denominator - 1) / denominator);
    if (needed > plan.total_frames) needed = plan.total_frames;
    uint64_t blocks_needed = (needed + per_block - 1) / per_block;
    // Frames whose need is already covered by the blocks sent get no packet (count 0).
    if (blocks_needed <= blocks_so_far) continue;
    uint32_t count = static_cast<uint32_t>(blocks_needed - blocks_so_far);
    uint64_t frames = count * per_block;
    // The last block's delivered frames lose the padding past total_frames.
    if (blocks_needed == plan.total_blocks) frames -= plan.total_blocks * per_block - plan.total_frames;
    plan.blocks[f] = count;
    plan.decoded_bytes[f] = static_cast<uint32_t>(frames * frame_bytes);
    blocks_so_far = blocks_needed;
  }
  return plan;
}

}  // namespace dova
