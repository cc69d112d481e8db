// Decodes 10 s of 44.1 kHz stereo in both variants; the counter "realtime"
// is the decoded sound's duration divided by the time taken. With libvorbis
// installed, the same sound decoded by it at a similar bitrate runs alongside.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/audio_packet.h"
#include "enc/audio_track_encoder.h"
#include "test_signals.h"
#include "vorbis_peer.h"

namespace dova {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 10;
constexpr uint32_t kBitrate = 128000;

// The clip is built on the first call and shared by both variants and the libvorbis peer, so every
// benchmark decodes the same 44100 × 10 = 441,000 stereo frames.
const SoundClip& Clip() {
  static const SoundClip clip{kRate, 2, MusicLikeSignal(kRate, 2, kRate * kSeconds)};
  return clip;
}

// Each stored packet is a four-byte little-endian decoded size followed by the bitstream; bytes
// sums every stored packet, prefixes included, and feeds the kbit_s counter.
struct StoredTrack {
  uint32_t format = 0;
  std::vector<std::vector<uint8_t>> packets;
  uint64_t bytes = 0;
};

StoredTrack Encode(AudioVariant variant) {
  AudioTrackOptions options;
  options.variant = variant;
  options.bitrate = kBitrate;
  EncodedTrack track;
  // The rate 25/1 and 25 × 10 = 250 frames span the same 10 s as the clip.
  EncodeTrack(Clip(), options, 25, 1, 25 * kSeconds, &track);
  StoredTrack stored;
  stored.format = track.description.format;
  for (const AudioPacket& p : track.packets) {
    // Packets not marked present are dropped, so only real payloads are stored and timed.
    if (!p.present) continue;
    std::vector<uint8_t> bytes(4);
    // Byte i takes bits 8i to 8i+7, least significant first; e.g. 4096 decoded bytes become 00 10
    // 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(p.decoded_bytes >> (8 * i));
    bytes.insert(bytes.end(), p.bitstream.begin(), p.bitstream.end());
    stored.bytes += bytes.size();
    stored.packets.push_back(std::move(bytes));
  }
  return stored;
}

// The output callback drops the PCM, so the timing covers decoding without copying the result
// anywhere.
void DiscardPcm(void*, const uint8_t*, uint32_t) {}

void BM_DecodeTrack(benchmark::State& state, AudioVariant variant) {
  const StoredTrack track = Encode(variant);
  // The third argument picks the variant: 1 for DCT, 0 for DFT.
  AudioDecoder* decoder = CreateAudioDecoder(kRate, 2, variant == AudioVariant::kDct ? 1 : 0);
  for (auto _ : state) {
    for (const auto& p : track.packets) {
      DecodeAudioPacket(decoder, p.data(), static_cast<uint32_t>(p.size()), DiscardPcm, nullptr);
    }
    benchmark::ClobberMemory();
  }
  DestroyAudioDecoder(decoder);
  // Each iteration decodes 10 s of sound, so kIsRate divides 10 × iterations by the elapsed
  // seconds; a value of 50 means fifty times faster than playback.
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Stored bits over the clip's 10 s, in kbit/s; e.g. 160,000 bytes × 8 / 10 / 1000 = 128.
  state.counters["kbit_s"] = static_cast<double>(track.bytes) * 8 / kSeconds / 1000;
}
BENCHMARK_CAPTURE(BM_DecodeTrack, dct, AudioVariant::kDct)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeTrack, dft, AudioVariant::kDft)->Unit(benchmark::kMillisecond);

#ifdef DOVA_BENCH_VORBIS
void BM_DecodeVorbis(benchmark::State& state) {
  // The peer encodes in its constructor, outside the timed loop, so only Decode is timed.
  VorbisPeer peer(Clip().samples, kRate, 2, kBitrate);
  for (auto _ : state) benchmark::DoNotOptimize(peer.Decode());
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["kbit_s"] = static_cast<double>(peer.bytes()) * 8 / kSeconds / 1000;
}
BENCHMARK(BM_DecodeVorbis)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace dova

BENCHMARK_MAIN();
