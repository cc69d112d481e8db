// The track ring: opening values, the writer's wrap and overflow rules, and a
// movie's packets written through WriteTrackPcm.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "audio/audio_packet.h"
#include "audio/track_ring.h"
#include "enc/audio_track_encoder.h"
#include "test_signals.h"

namespace dova {
namespace {

struct OpenRing {
  explicit OpenRing(TrackRingSetup setup) { ok = OpenTrackRing(&ring, setup); }
  ~OpenRing() {
    if (ok) CloseTrackRing(&ring);
  }
  TrackRing ring{};
  bool ok = false;
};

TrackRingSetup RingSetup(uint32_t max_decoded, uint32_t format, uint32_t rate) {
  TrackRingSetup s;
  s.track_max_decoded = max_decoded;
  s.track_format = format;
  s.output_rate = rate;
  s.frame_count = 605;
  s.file_rate_numerator = 2997;
  s.file_rate_denominator = 100;
  return s;
}

std::vector<uint8_t> Bytes(uint32_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(TrackRing, OpeningValues) {
  OpenRing stereo(RingSetup(138240, 0x7000AC44, 44100));
  ASSERT_TRUE(stereo.ok);
  EXPECT_EQ(stereo.ring.ring_size, 138240u);
  EXPECT_EQ(stereo.ring.prime_bytes, 132300u);
  EXPECT_EQ(stereo.ring.to_eight_bit, 0u);
  EXPECT_EQ(stereo.ring.align_mask, -1);
  EXPECT_EQ(stereo.ring.sync_end_frame, 605 - 22);
  EXPECT_EQ(stereo.ring.decoder->transform_size, 2048u);

  OpenRing mono(RingSetup(40000, 0x10005622, 22050));  // 22050 Hz mono 8-bit DCT
  ASSERT_TRUE(mono.ok);
  EXPECT_EQ(mono.ring.ring_size, 40192u);
  EXPECT_EQ(mono.ring.prime_bytes, 33072u);
  EXPECT_EQ(mono.ring.to_eight_bit, 1u);

  OpenRing none(RingSetup(1000, 0x6000AC44, 44100));  // no coding bit: never opened
  EXPECT_FALSE(none.ok);
  OpenRing huge(RingSetup(0xFFFFFFFFu, 0x7000AC44, 44100));
  ASSERT_TRUE(huge.ok);
  EXPECT_EQ(huge.ring.ring_size, kMaxTrackRingBytes);
}

TEST(TrackRing, WrapAndOverflow) {
  OpenRing r(RingSetup(1024, 0x7000AC44, 44100));
  ASSERT_TRUE(r.ok);
  TrackRing& ring = r.ring;
  std::vector<uint8_t> a = Bytes(1024, 0);
  AppendTrackPcm(&ring, a.data(), 1024);
  EXPECT_EQ(ring.write_pos, ring.ring_end);  // a write ending at the end stays there
  std::vector<uint8_t> out(1024);
  EXPECT_EQ(ReadTrackPcm(&ring, out.data(), 1024), 1024u);
  EXPECT_EQ(out, a);
  EXPECT_EQ(ring.read_pos, ring.ring_end);
  std::vector<uint8_t> b = Bytes(100, 7);
  AppendTrackPcm(&ring, b.data(), 100);  // continues at the start
  EXPECT_EQ(ring.write_pos, ring.ring_start + 100);
  EXPECT_EQ(ReadTrackPcm(&ring, out.data(), 1024), 100u);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin()));

  // 24 bytes free, 124 written: the oldest 100 go unplayed, the ring is full.
  OpenRing r2(RingSetup(7680 + 1000 - 1, 0x7000AC44, 44100));  // 8679 → 8704 bytes
  TrackRing& full = r2.ring;
  std::vector<uint8_t> old = Bytes(8704 - 1000, 1);
  AppendTrackPcm(&full, old.data(), static_cast<uint32_t>(old.size()));
  std::vector<uint8_t> block = Bytes(7680, 9);
  AppendTrackPcm(&full, block.data(), 7680);
  EXPECT_EQ(full.ring_fill, full.ring_size);
  std::vector<uint8_t> all(full.ring_size);
  ReadTrackPcm(&full, all.data(), full.ring_size);
  EXPECT_TRUE(std::equal(old.begin() + 6680, old.end(), all.begin()));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), all.begin() + 1024));

  // A piece larger than the whole ring keeps only its newest bytes.
  OpenRing r3(RingSetup(256, 0x7000AC44, 44100));
  std::vector<uint8_t> big = Bytes(7680, 0);
  AppendTrackPcm(&r3.ring, big.data(), 100);
  AppendTrackPcm(&r3.ring, big.data(), 7680);
  EXPECT_EQ(r3.ring.ring_fill, 256u);
  std::vector<uint8_t> kept(256);
  ReadTrackPcm(&r3.ring, kept.data(), 256);
  EXPECT_TRUE(std::equal(big.end() - 256, big.end(), kept.begin()));
}

TEST(TrackRing, MovieTrackThroughTheWriter) {
  // Frame 1 of a 44.1 kHz stereo track at 29.97 fps carries D = 138240 (18 blocks).
  SoundClip clip{44100, 2, MusicLikeSignal(44100, 2, 44100)};
  EncodedTrack track;
  AudioTrackOptions options;
  ASSERT_TRUE(EncodeTrack(clip, options, 2997, 100, 30, &track));
  ASSERT_TRUE(track.packets[0].present);
  EXPECT_EQ(track.packets[0].decoded_bytes, 138240u);
  uint32_t max_decoded = 0;
  size_t last = 0;
  for (size_t f = 0; f < track.packets.size(); ++f) last = track.packets[f].present ? f : last;
  std::vector<std::vector<uint8_t>> stored;
  for (const AudioPacket& p : track.packets) {
    std::vector<uint8_t> bytes;
    if (p.present) {
      // Whole blocks, except that the last packet ends with the picture.
      if (&p != &track.packets[last]) {
        EXPECT_EQ(p.decoded_bytes % 7680, 0u);
      }
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(p.decoded_bytes >> (8 * i)));
      bytes.insert(bytes.end(), p.bitstream.begin(), p.bitstream.end());
      max_decoded = std::max(max_decoded, p.decoded_bytes);
    }
    stored.push_back(std::move(bytes));
  }
  OpenRing r(RingSetup(max_decoded, track.description.format, 44100));
  ASSERT_TRUE(r.ok);
  std::vector<int16_t> delivered;
  for (const auto& packet : stored) {
    EXPECT_TRUE(WriteTrackPcm(&r.ring, packet.data(), static_cast<uint32_t>(packet.size())));
    std::vector<int16_t> chunk(r.ring.ring_fill / 2);
    ReadTrackPcm(&r.ring, reinterpret_cast<uint8_t*>(chunk.data()), r.ring.ring_fill);
    delivered.insert(delivered.end(), chunk.begin(), chunk.end());
  }
  // The sound lasts as long as the picture: 30 frames at 29.97 per second.
  EXPECT_EQ(delivered.size(), 2u * 44144);
  EXPECT_EQ(delivered, track.reconstruction);
}

}  // namespace
}  // namespace dova
