/*
 * Encodes a clip block by block in movie order. PlanAudioPackets says how many blocks each frame's
 * packet gets. Each block is cut from the clip, with silence past its end, then analysed, given a
 * precision by RateControl and written. The decoder's output is collected as the reconstruction.
 * RateControl keeps a reservoir of the bits that earlier blocks left unused or overspent.
 */
#include "enc/audio_track_encoder.h"

#include <algorithm>

#include "audio/audio_tables.h"
#include "enc/audio_block_encoder.h"
#include "enc/audio_packet_plan.h"

namespace dova {

namespace {

constexpr int kLowestPrecision = -30;
constexpr int kHighestPrecision = 150;

// Chooses each block's precision from the bit budget: the average share of
// the bitrate plus half of what earlier blocks left unused (or minus half of
// what they overspent), so loud passages can borrow from quiet ones.
class RateControl {
 public:
  RateControl(const AudioTrackOptions& options, const AudioGeometry& g, uint32_t sample_rate)
      : options_(options),
        average_(static_cast<double>(options.bitrate) * g.delivered_frames() / sample_rate) {}

  // Binary search for the highest precision in [−30, 150] whose CountBits fits the budget; mid
  // rounds up so that lo = mid always narrows the range. If even −30 is over budget, −30 is used
  // anyway.
  int Choose(AudioBlockEncoder* encoder) const {
    if (options_.bitrate == 0) return options_.precision;
    double budget = std::clamp(average_ + 0.5 * reservoir_, 0.25 * average_, 4.0 * average_);
    int lo = kLowestPrecision, hi = kHighestPrecision;
    if (encoder->CountBits(lo) > budget) return lo;
    while (lo < hi) {
      int mid = lo + (hi - lo + 1) / 2;
      if (encoder->CountBits(mid) <= budget) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return lo;
  }
  void Spent(size_t bits) {
    // Unused bits add to the reservoir and excess bits subtract, within ±4 averages: an average of
    // 3000 with 4000 spent leaves −1000.
    reservoir_ = std::clamp(reservoir_ + average_ - static_cast<double>(bits), -4.0 * average_, 4.0 * average_);
  }

 private:
  // Held by reference, so the options must outlive the RateControl.
  const AudioTrackOptions& options_;
  double average_;
  double reservoir_ = 0;
};

}  // namespace

uint32_t AudioTrackFormat(uint32_t sample_rate, uint32_t channels, AudioVariant variant, bool sixteen_bit) {
  // EncodeTrack rejects rates above 0xFFFF, so the mask drops nothing there.
  uint32_t format = sample_rate & 0xFFFF;
  if (channels == 2) format |= kTrackStereo;
  if (sixteen_bit) format |= kTrackSixteenBit;
  format |= variant == AudioVariant::kDft ? kTrackDft : kTrackDct;
  return format;
}

bool EncodeTrack(const SoundClip& clip, const AudioTrackOptions& options, uint32_t rate_numerator,
                 uint32_t rate_denominator, uint32_t frame_count, EncodedTrack* out) {
  const uint32_t channels = clip.channels;
  if ((channels != 1 && channels != 2) || clip.sample_rate == 0 || clip.sample_rate > 0xFFFF) return false;
  if (rate_numerator == 0 || rate_denominator == 0) return false;
  const bool dct = options.variant == AudioVariant::kDct;
  AudioBlockEncoder encoder;
  if (!encoder.Open(clip.sample_rate, channels, dct)) return false;
  const AudioGeometry& g = encoder.geometry();
  const AudioPacketPlan plan = PlanAudioPackets(g, clip.sample_rate, rate_numerator, rate_denominator, frame_count);
  if (plan.total_frames == 0) return false;  // the movie is shorter than one sample

  *out = EncodedTrack{};
  out->description.format = AudioTrackFormat(clip.sample_rate, channels, options.variant, options.sixteen_bit);
  out->description.id = options.id;
  out->packets.resize(frame_count);
  out->reconstruction.reserve(static_cast<size_t>(plan.total_blocks) * g.delivered_bytes() / 2);

  // Block i is the transform of the frames i × step ... i × step + base − 1;
  // what lies past the clip or the picture is silence.
  const uint64_t step = g.delivered_frames();
  // Clip frames past the movie's sound length are ignored and coded as silence.
  const uint64_t clip_frames = std::min<uint64_t>(clip.samples.size() / channels, plan.total_frames);
  std::vector<int16_t> block(g.base * channels);
  RateControl rate(options, g, clip.sample_rate);
  uint32_t block_index = 0;
  for (uint32_t f = 0; f < frame_count; ++f) {
    if (plan.blocks[f] == 0) continue;
    AudioPacket& packet = out->packets[f];
    packet.present = true;
    packet.decoded_bytes = plan.decoded_bytes[f];
    for (uint32_t b = 0; b < plan.blocks[f]; ++b, ++block_index) {
      // Each block starts step (delivered) frames after the previous one and reads base frames.
      const uint64_t first = block_index * step;
      std::fill(block.begin(), block.end(), int16_t{0});
      if (first < clip_frames) {
        uint64_t count = std::min<uint64_t>(g.base, clip_frames - first);
        std::copy_n(clip.samples.begin() + static_cast<ptrdiff_t>(first * channels), count * channels, block.begin());
      }
      encoder.Analyse(block.data());
      int precision = rate.Choose(&encoder);
      size_t before = packet.bitstream.size();
      const int16_t* pcm = encoder.Write(precision, &packet.bitstream);
      // Bits spent include Write's word padding, as CountBits counts them.
      rate.Spent(8 * (packet.bitstream.size() - before));
      out->reconstruction.insert(out->reconstruction.end(), pcm, pcm + g.delivered_bytes() / 2);
    }
    out->bitstream_bytes += packet.bitstream.size();
  }
  // Drops the last block's padding so the reconstruction lasts exactly as long as the movie.
  out->reconstruction.resize(plan.total_frames * channels);
  return true;
}

}  // namespace dova
