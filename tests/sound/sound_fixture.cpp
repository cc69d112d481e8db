/*
 * Builds movies whose tracks are encoded tones and returns the file bytes together with each
 * track's reconstructed PCM, so a test can compare what a device played with what the decoder
 * delivers. It also converts 16-bit PCM into the byte layouts a channel plays, and holds the
 * manual clock and virtual device for a scope. DriverMovie hands out one shared static Movie, so
 * each call overwrites the fields that earlier callers were given.
 */
#include "sound_fixture.h"

#include <cmath>

#include "enc/audio_track_encoder.h"
#include "platform/sound_mixer.h"
#include "support/movie_fixture.h"

namespace dova::test {

SoundMovie MakeSoundMovie(const std::vector<ToneTrack>& tracks, uint32_t frames, uint32_t fps) {
  SoundMovie movie;
  std::vector<EncodedTrack> encoded(tracks.size());
  std::vector<TrackDescription> descriptions;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const ToneTrack& t = tracks[i];
    SoundClip clip;
    clip.sample_rate = t.sample_rate;
    clip.channels = t.channels;
    // Sample frames for the whole movie, widened to 64 bits before the multiply; e.g. 45 frames at
    // 22050 Hz and 30 fps give 45 * 22050 / 30 = 33075 frames.
    uint64_t count = uint64_t{frames} * t.sample_rate / fps;
    for (uint64_t k = 0; k < count; ++k) {
      double phase = 2 * M_PI * t.hz * static_cast<double>(k) / t.sample_rate;
      for (uint32_t c = 0; c < t.channels; ++c)
        clip.samples.push_back(static_cast<int16_t>(9000 * std::sin(phase + c) + 500));
    }
    AudioTrackOptions options;
    options.id = t.id;
    options.sixteen_bit = t.sixteen_bit;
    options.bitrate = 96000;
    EncodeTrack(clip, options, fps, 1, frames, &encoded[i]);
    descriptions.push_back(encoded[i].description);
    // The encoder's reconstruction, not the input tone, is kept as the expected sound, because
    // that is what playback delivers.
    movie.pcm.push_back(encoded[i].reconstruction);
  }
  ContainerWriter writer('i', 64, 48, fps, 1, 0, descriptions);
  for (uint32_t n = 1; n <= frames; ++n) {
    std::vector<uint8_t> video(600);
    for (uint32_t i = 0; i < video.size(); ++i) video[i] = FrameByte(n, i);
    std::vector<AudioPacket> packets;
    // Frame n carries packet n - 1 of every track, so each EncodedTrack must hold at least
    // `frames` packets.
    for (const EncodedTrack& e : encoded) packets.push_back(e.packets[n - 1]);
    writer.AddFrame(packets, video, n == 1);
  }
  movie.bytes = writer.Finish();
  return movie;
}

std::vector<uint8_t> EightBitOf(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> out;
  // The top byte, read as unsigned and shifted by 128 with wrap, gives offset-binary 8-bit: -32768
  // becomes 0, 0 becomes 128, 32767 becomes 255.
  for (int16_t s : pcm) out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) + 128));
  return out;
}

// Little-endian: low byte first, then high byte, two bytes per sample.
std::vector<uint8_t> BytesOf(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> out;
  for (int16_t s : pcm) {
    out.push_back(static_cast<uint8_t>(s & 0xFF));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}

VirtualSoundScope::VirtualSoundScope() {
  InstallClock(&clock);
  UseVirtualSound(true);
}

VirtualSoundScope::~VirtualSoundScope() {
  UseVirtualSound(true);
  InstallClock(nullptr);
}

Movie* DriverMovie(uint32_t frame_count, uint32_t rate_numerator, uint32_t rate_denominator) {
  // One static record shared by every caller; each call rewrites it and returns the same address.
  static Movie movie{};
  movie.frame_count = frame_count;
  movie.rate_numerator = rate_numerator;
  movie.rate_denominator = rate_denominator;
  return &movie;
}

}  // namespace dova::test
