// Encoder to decoder: for every variant, channel count and rate class the
// decoded packets equal the encoder's own reconstruction, and the sound
// keeps a reasonable signal-to-noise ratio at a plain bitrate.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/audio_kernels.h"
#include "audio/audio_packet.h"
#include "audio/audio_tables.h"
#include "base/cpu.h"
#include "enc/audio_track_encoder.h"
#include "test_signals.h"

namespace dova {
namespace {

// One encode-and-decode configuration.
struct Case {
  uint32_t rate;
  uint32_t channels;
  AudioVariant variant;
};

// Rebuilds each packet's stored bytes in storage and returns one view per packet, with absent
// packets as empty views. The caller must keep storage alive while the views are in use.
std::vector<AudioPacketView> Views(const EncodedTrack& track, std::vector<std::vector<uint8_t>>* storage) {
  // The stored form of a packet: the D word, then the blocks.
  std::vector<AudioPacketView> views;
  for (const AudioPacket& p : track.packets) {
    std::vector<uint8_t> bytes;
    if (p.present) {
      // The D word is written little-endian: 138240 (0x021C00) becomes 00 1C 02 00.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(p.decoded_bytes >> (8 * i)));
      bytes.insert(bytes.end(), p.bitstream.begin(), p.bitstream.end());
    }
    storage->push_back(std::move(bytes));
  }
  for (const auto& s : *storage) views.push_back({s.data(), static_cast<uint32_t>(s.size())});
  return views;
}

TEST(AudioRoundTrip, DecoderDeliversTheEncodersReconstruction) {
  const Case cases[] = {
      {44100, 1, AudioVariant::kDct}, {44100, 2, AudioVariant::kDct}, {44100, 1, AudioVariant::kDft},
      {44100, 2, AudioVariant::kDft}, {22050, 1, AudioVariant::kDct}, {22050, 2, AudioVariant::kDct},
      {22050, 1, AudioVariant::kDft}, {22050, 2, AudioVariant::kDft}, {11025, 1, AudioVariant::kDct},
      {11025, 2, AudioVariant::kDft}, {8000, 1, AudioVariant::kDft},  {8000, 2, AudioVariant::kDct},
  };
  for (const Case& c : cases) {
    for (bool speech : {false, true}) {
      const uint32_t frames = c.rate * 2;  // two seconds: 50 pictures at 25 per second
      SoundClip clip{c.rate, c.channels,
                     speech ? SpeechLikeSignal(c.rate, c.channels, frames) : MusicLikeSignal(c.rate, c.channels, frames)};
      AudioTrackOptions options;
      options.variant = c.variant;
      // The bitrate scales with channels and rate above a 16 kbit/s floor. At 44100 Hz stereo this
      // gives 96000 + 16000 = 112000. At 8000 Hz mono it gives 384000000 / 44100 = 8707, plus
      // 16000, which is 24707.
      options.bitrate = 48000 * c.channels * c.rate / 44100 + 16000;
      EncodedTrack track;
      // Picture rate 25/1 with 50 pictures, which matches the two seconds of samples.
      ASSERT_TRUE(EncodeTrack(clip, options, 25, 1, 50, &track));
      std::vector<std::vector<uint8_t>> storage;
      std::vector<int16_t> decoded;
      uint32_t damaged = 0;
      ASSERT_TRUE(DecodeTrackToPcm(track.description.format, Views(track, &storage), &decoded, &damaged));
      const char* name = c.variant == AudioVariant::kDct ? "DCT" : "DFT";
      SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << name << (speech ? " speech" : " music"));
      EXPECT_EQ(damaged, 0u);
      ASSERT_EQ(decoded.size(), clip.samples.size());
      // The decoder must reproduce the encoder's reconstruction bit for bit, not just closely.
      EXPECT_TRUE(decoded == track.reconstruction);
      double snr = SnrDb(clip.samples, decoded);
      // Bytes over the two-second clip: 28000 bytes gives 112 kbit/s.
      double kbps = track.bitstream_bytes * 8.0 / 2.0 / 1000.0;
      std::printf("%5u Hz %u ch %s %-6s  %6.1f kbit/s (target %5.1f)  SNR %5.1f dB\n", c.rate, c.channels, name,
                  speech ? "speech" : "music", kbps, options.bitrate / 1000.0, snr);
      EXPECT_GT(snr, 10.0);
      // The actual rate may exceed the target by up to 15 %.
      EXPECT_LT(kbps, options.bitrate / 1000.0 * 1.15);
    }
  }
}

// The conformance check of the kernel table: the same packets give the same
// PCM with the vector kernels and with the plain ones.
TEST(AudioRoundTrip, PcmIsTheSameWithoutVectorKernels) {
  for (AudioVariant variant : {AudioVariant::kDct, AudioVariant::kDft}) {
    for (uint32_t channels : {1u, 2u}) {
      // One second at 44100 Hz, encoded as 25 pictures.
      SoundClip clip{44100, channels, MusicLikeSignal(44100, channels, 44100)};
      AudioTrackOptions options;
      options.variant = variant;
      options.bitrate = 96000 * channels;
      EncodedTrack track;
      ASSERT_TRUE(EncodeTrack(clip, options, 25, 1, 25, &track));
      std::vector<std::vector<uint8_t>> storage;
      const std::vector<AudioPacketView> views = Views(track, &storage);
      std::vector<int16_t> vector_pcm, plain_pcm;
      ASSERT_TRUE(DecodeTrackToPcm(track.description.format, views, &vector_pcm, nullptr));
      // Mask 0 decodes the same views again with the plain kernels, and ~0u restores the vector
      // kernels for the code that runs afterwards.
      SetCpuMask(0);
      ASSERT_TRUE(DecodeTrackToPcm(track.description.format, views, &plain_pcm, nullptr));
      SetCpuMask(~0u);
      EXPECT_TRUE(vector_pcm == plain_pcm) << (variant == AudioVariant::kDct ? "DCT " : "DFT ") << channels << " ch";
      // Without this check, two empty outputs would compare equal and pass.
      EXPECT_FALSE(vector_pcm.empty());
    }
  }
}

}  // namespace
}  // namespace dova
