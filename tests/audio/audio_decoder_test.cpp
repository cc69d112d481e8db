// The decoder's worked values and edge cases, with blocks written by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/audio_output.h"
#include "audio/audio_packet.h"
#include "enc/audio_bit_writer.h"

namespace dova {
namespace {

TEST(AudioGeometry, BandCountsAndEdges) {
  struct Row {
    uint32_t rate, channels;
    bool dct;
    uint32_t bands, n;
  };
  // Each row gives rate, channels, DCT or DFT, and the expected band count and transform size; at
  // 44.1 kHz stereo the DFT variant doubles the transform to 4096.
  const Row rows[] = {{44100, 1, true, 25, 2048},  {44100, 2, true, 25, 2048}, {44100, 2, false, 25, 4096},
                      {44100, 1, false, 25, 2048}, {22050, 2, false, 25, 2048}, {22050, 1, true, 23, 1024},
                      {11025, 1, true, 20, 512},   {8000, 1, true, 18, 512}};
  for (const Row& r : rows) {
    AudioGeometry g = ComputeAudioGeometry(r.rate, r.channels, r.dct);
    EXPECT_EQ(g.band_count, r.bands) << r.rate << " Hz " << r.channels << " ch";
    EXPECT_EQ(g.transform_size, r.n) << r.rate << " Hz " << r.channels << " ch";
    // The edge past the last band is half the transform size.
    EXPECT_EQ(g.band_edges[g.band_count], r.n / 2);
  }
  // The 26 edges of the 25 bands at 44.1 kHz stereo DCT, ending at 1024 = 2048 / 2.
  const uint32_t want[] = {1,   4,   9,   13,  18,  23,  29,  35,  42,  50,  58,  68,  79,
                           92,  107, 125, 146, 171, 204, 246, 297, 357, 441, 557, 719, 1024};
  AudioGeometry g = ComputeAudioGeometry(44100, 2, true);
  for (uint32_t b = 0; b <= 25; ++b) EXPECT_EQ(g.band_edges[b], want[b]) << "edge " << b;
  // 8192 bytes are 2048 samples of 2 channels at 2 bytes each; the delivered 7680 is 8192 less the
  // 512 overlap bytes.
  EXPECT_EQ(g.block_bytes, 8192u);
  EXPECT_EQ(g.overlap_bytes, 512u);
  EXPECT_EQ(g.delivered_bytes(), 7680u);
  // The DFT variant's edges come from N / 2 = 2048 and F = 44100.
  AudioGeometry dft = ComputeAudioGeometry(44100, 2, false);
  // Integer division: 204800 / 44100 gives 4 and 31744000 / 44100 gives 719.
  EXPECT_EQ(dft.band_edges[1], 100u * 2048 / 44100);
  EXPECT_EQ(dft.band_edges[24], 15500u * 2048 / 44100);
}

TEST(AudioValues, PackedValuesAndQuantisers) {
  // Exponent in the low 5 bits, mantissa from bit 5, sign at bit 28; exponent 23 scales the
  // mantissa by 1, so 23 gives 5.0 and 0 gives 5 × 2^-23.
  EXPECT_EQ(UnpackAudioValue(23 | (5u << 5)), 5.0f);
  EXPECT_EQ(UnpackAudioValue(0 | (5u << 5)), 5.0f * std::ldexp(1.0f, -23));
  EXPECT_EQ(UnpackAudioValue(23 | (5u << 5) | (1u << 28)), -5.0f);
  EXPECT_EQ(UnpackAudioValue(31 | (1u << 5)), 256.0f);  // exponents past 23 follow the formula
  // Round trips agree to a relative 1e-6, or to 2^-24 absolute for values as small as 0 and 1e-6.
  for (float v : {0.0f, 1.0f, -3.25f, 123456.7f, 1e-6f}) 
    EXPECT_NEAR(UnpackAudioValue(PackAudioValue(v)), v, std::max(std::fabs(v) * 1e-6, 0x1p-24)) << v;
  EXPECT_EQ(AudioQuantiser(0), 1.0f);
  // The quantiser is 10 raised to index × 0.0664f, computed in long double and rounded to float;
  // index 0 gives 1.
  EXPECT_EQ(AudioQuantiser(255), static_cast<float>(std::pow(10.0L, 255 * static_cast<long double>(0.0664f))));
}

TEST(AudioOutput, RoundingClippingAndBlend) {
  EXPECT_EQ(AudioSampleFromValue(40000.2f, 1.0f), 32767);
  EXPECT_EQ(AudioSampleFromValue(-40000.7f, 1.0f), -32768);
  // Halves round to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2; values past the range clip,
  // and NaN gives -32768.
  EXPECT_EQ(AudioSampleFromValue(2.5f, 1.0f), 2);
  EXPECT_EQ(AudioSampleFromValue(3.5f, 1.0f), 4);
  EXPECT_EQ(AudioSampleFromValue(-2.5f, 1.0f), -2);
  EXPECT_EQ(AudioSampleFromValue(NAN, 1.0f), -32768);

  // Equal tail and block values blend back to the same value.
  std::vector<int16_t> tail(64, -3), block(64, -3);
  BlendAudioOverlap(tail.data(), block.data(), 64);
  EXPECT_EQ(block[1], -3);  // floor((−3 × 63 − 3) / 64)
  std::vector<int16_t> tail2(64, -1), block2(64, 0);
  BlendAudioOverlap(tail2.data(), block2.data(), 64);
  EXPECT_EQ(block2[0], -1);  // sample 0 is the old tail
  EXPECT_EQ(block2[1], -1);  // floor(−63 / 64)
  EXPECT_EQ(block2[63], -1);
}

// Writes blocks the decoder reads; runs are (long run code or −1, width, values).
struct BlockWriter {
  std::vector<uint8_t> bytes;
  AudioBitWriter w{&bytes};
  // A DCT block opens with two zero bits before its first pass.
  void Header(bool dct, uint32_t c0, uint32_t c1, uint32_t bands, uint32_t quantiser_index) {
    if (dct) w.Write(0, 2);
    Pass(c0, c1, bands, quantiser_index);
  }
  void Pass(uint32_t c0, uint32_t c1, uint32_t bands, uint32_t quantiser_index) {
    // Two packed 29-bit values, then one 8-bit quantiser index per band.
    w.Write(c0, 29);
    w.Write(c1, 29);
    for (uint32_t b = 0; b < bands; ++b) w.Write(quantiser_index, 8);
  }
  void ZeroRuns(uint32_t coefficients) {  // long zero runs of 64 groups, then single groups
    while (coefficients > 0) {
      // Each long run is a set flag bit, run code 15 and width 0, covering 512 zero coefficients;
      // 2046 takes four runs (2046, 1534, 1022, 510), the last one cut by the decoder.
      w.Write(1, 1);
      w.Write(15, 4);
      w.Write(0, 4);
      coefficients = coefficients > 512 ? coefficients - 512 : 0;
    }
  }
};

TEST(AudioDecoder, DcOnlyPassGivesAConstant) {
  AudioDecoder* d = CreateAudioDecoder(44100, 1, 1);
  ASSERT_NE(d, nullptr);
  BlockWriter bw;
  bw.Header(true, 23 | (1000u << 5), 0, 25, 0);  // a0 = 1000
  bw.ZeroRuns(2046);
  bw.w.Flush();
  const int16_t* pcm = nullptr;
  uint32_t delivered = 0;
  size_t used = 0;
  ASSERT_TRUE(DecodeAudioBlock(d, bw.bytes.data(), bw.bytes.size(), &pcm, &delivered, &used));
  EXPECT_EQ(delivered, 3840u);
  EXPECT_EQ(used, bw.bytes.size());
  const int16_t want = static_cast<int16_t>(std::nearbyint(1000.0 * d->output_scale));  // 1000 × 2 / √2048 ≈ 44.19
  EXPECT_EQ(want, 44);
  // Every one of the 2048 samples equals the rounded DC level.
  for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(pcm[i], want) << i;
  DestroyAudioDecoder(d);
}

TEST(AudioDecoder, RunsBandsAndSigns) {
  // n = 64 with bands at coefficients 2, 10, 26, 40 (edges 1, 5, 13, 20, 32).
  const uint32_t edges[] = {1, 5, 13, 20, 32};
  const float quantisers[] = {1.0f, 2.0f, 4.0f, 8.0f};
  std::vector<uint8_t> bytes;
  AudioBitWriter w(&bytes);
  w.Write(0, 1), w.Write(0, 4);                 // 2..9 zero; the catch-up leaves band 1 (starting at 10) alone
  w.Write(0, 1), w.Write(3, 4);                 // 10..17, width 3: band 1 quantiser picked up at 10
  w.Write(5, 3), w.Write(1, 1);                 // −5 × 2
  w.Write(0, 3);                                // 0, no sign bit
  // Six values of 1 with the sign clear fill 12..17 with 1 × 2, so c[12] is 2.
  for (int i = 0; i < 6; ++i) w.Write(1, 3), w.Write(0, 1);
  w.Write(1, 1), w.Write(0, 4), w.Write(0, 4);  // 18..33 zero: consumes band 2 (26)
  w.Write(1, 1), w.Write(15, 4), w.Write(2, 4); // 34..545, cut at 64; width 2
  // Width-2 values for 34..63: 1 everywhere but 3 at 40, with the sign set only at 63; band 2
  // scales by 4 up to 39 and band 3 by 8 from 40, giving 4, 24 and -8.
  for (int j = 34; j < 64; ++j) {
    w.Write(j == 40 ? 3 : 1, 2);
    w.Write(j == 63 ? 1 : 0, 1);
  }
  w.Flush();
  AudioBitReader reader(bytes.data(), bytes.size());
  // -99 marks positions that were never written; only 2..63 are checked.
  std::vector<float> c(64, -99.0f);
  DecodeBandCoefficients(c.data(), 64, &reader, quantisers, edges);
  EXPECT_FALSE(reader.overrun());
  for (int j = 2; j < 10; ++j) EXPECT_EQ(c[j], 0.0f);
  EXPECT_EQ(c[10], -10.0f);
  EXPECT_EQ(c[11], 0.0f);
  EXPECT_EQ(c[12], 2.0f);
  for (int j = 18; j < 34; ++j) EXPECT_EQ(c[j], 0.0f);
  EXPECT_EQ(c[34], 4.0f);   // still band 2
  EXPECT_EQ(c[39], 4.0f);
  EXPECT_EQ(c[40], 24.0f);  // band 3 begins at 40
  EXPECT_EQ(c[63], -8.0f);
}

TEST(AudioPacket, DecodedBytesSelectTheBlockCount) {
  // 20 silent 44.1 kHz stereo DCT blocks behind each D.
  BlockWriter bw;
  for (int b = 0; b < 20; ++b) {
    bw.w.Write(0, 2);
    for (int p = 0; p < 2; ++p) {
      bw.Pass(0, 0, 25, 0);
      bw.ZeroRuns(2046);
    }
    bw.w.Flush();
  }
  // Every block holds the same content flushed to a byte boundary, so all 20 share this size.
  const size_t block_size = bw.bytes.size() / 20;
  struct Count {
    uint32_t calls = 0, bytes = 0;
  };
  // Counts callback calls and the bytes delivered across them.
  auto count = [](void* c, const uint8_t*, uint32_t n) {
    static_cast<Count*>(c)->calls++;
    static_cast<Count*>(c)->bytes += n;
  };
  for (uint32_t d : {138240u, 7680u, 7000u, 0u}) {
    std::vector<uint8_t> packet(4);
    // D goes in as a little-endian 4-byte prefix.
    for (int i = 0; i < 4; ++i) packet[i] = static_cast<uint8_t>(d >> (8 * i));
    packet.insert(packet.end(), bw.bytes.begin(), bw.bytes.end());
    AudioDecoder* dec = CreateAudioDecoder(44100, 2, 1);
    Count c;
    EXPECT_TRUE(DecodeAudioPacket(dec, packet.data(), static_cast<uint32_t>(packet.size()), count, &c));
    // One call per 7680-byte block, the last one cut to D: 138240 uses 18 of the 20 blocks, 7000
    // gives one short call and 0 gives none.
    EXPECT_EQ(c.calls, (d + 7679) / 7680) << d;
    EXPECT_EQ(c.bytes, d);
    DestroyAudioDecoder(dec);
  }
  // A zero-length packet decodes nothing; a cut one stops at the damage.
  AudioDecoder* dec = CreateAudioDecoder(44100, 2, 1);
  Count c;
  EXPECT_TRUE(DecodeAudioPacket(dec, nullptr, 0, count, &c));
  EXPECT_EQ(c.calls, 0u);
  std::vector<uint8_t> cut = {0x00, 0x1C, 0x02, 0x00};  // D = 138240
  // Two whole blocks and 3 bytes of the third: two calls, then failure; c.calls was still 0 from
  // the empty packet.
  cut.insert(cut.end(), bw.bytes.begin(), bw.bytes.begin() + static_cast<ptrdiff_t>(2 * block_size + 3));
  EXPECT_FALSE(DecodeAudioPacket(dec, cut.data(), static_cast<uint32_t>(cut.size()), count, &c));
  EXPECT_EQ(c.calls, 2u);
  // Two bytes cannot hold the 4-byte prefix.
  std::vector<uint8_t> short_packet = {1, 2};
  EXPECT_FALSE(DecodeAudioPacket(dec, short_packet.data(), 2, count, &c));
  DestroyAudioDecoder(dec);
}

TEST(AudioDecoder, FirstBlockUnblendedThenJoined) {
  // Two DC blocks: 1000 then −1000; stereo DCT so the weights step per sample.
  AudioDecoder* d = CreateAudioDecoder(44100, 2, 1);
  std::vector<int16_t> first;
  for (int sign : {1, -1}) {
    BlockWriter bw;
    bw.w.Write(0, 2);
    for (int p = 0; p < 2; ++p) {
      bw.Pass(23 | (1000u << 5) | (sign < 0 ? 1u << 28 : 0), 0, 25, 0);
      bw.ZeroRuns(2046);
    }
    bw.w.Flush();
    const int16_t* pcm = nullptr;
    ASSERT_TRUE(DecodeAudioBlock(d, bw.bytes.data(), bw.bytes.size(), &pcm, nullptr, nullptr));
    if (sign > 0) {
      first.assign(pcm, pcm + 4096);
      // The first block is delivered without blending.
      EXPECT_EQ(pcm[0], 44);
    } else {
      EXPECT_EQ(pcm[0], first[4096 - 256]);  // weight K on the old tail
      // The weights move by one per sample: (44 × 255 - 44) >> 8 = 43.
      EXPECT_EQ(pcm[1], (44 * 255 - 44 * 1) >> 8);
      EXPECT_EQ(pcm[2], (44 * 254 - 44 * 2) >> 8);
      // From sample 256 on, the new block stands alone.
      EXPECT_EQ(pcm[256], -44);
    }
  }
  DestroyAudioDecoder(d);
}

}  // namespace
}  // namespace dova
