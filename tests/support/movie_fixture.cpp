/*
 * Writes small test movies with the container writer: either patterned video with placeholder or
 * real tone audio, or encoder-generated scenes. TempFile writes bytes to a unique file under
 * TMPDIR or /tmp and removes it on destruction. MakeMovie uses ToneTrack when with_sound is set,
 * and that tone's packets replace the placeholder ones.
 */
#include "support/movie_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <cmath>

#include "enc/audio_track_encoder.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"

namespace dova::test {

namespace {

EncodedTrack ToneTrack(const FixtureOptions& o) {
  SoundClip clip;
  clip.sample_rate = 22050;
  clip.channels = 2;
  // Sample frames for the movie's length; e.g. 10 frames at 30/1 give 10 * 22050 / 30 = 7350
  // frames, each pushed twice for the two channels.
  uint64_t frames = uint64_t{o.frame_count} * clip.sample_rate * o.rate_denominator / o.rate_numerator;
  for (uint64_t i = 0; i < frames; ++i) {
    auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / clip.sample_rate));
    clip.samples.push_back(v);
    clip.samples.push_back(v);
  }
  AudioTrackOptions options;
  options.bitrate = 64000;
  EncodedTrack track;
  EncodeTrack(clip, options, o.rate_numerator, o.rate_denominator, o.frame_count, &track);
  return track;
}

}  // namespace

std::vector<uint8_t> MakeSceneMovie(const char* scene, uint32_t width, uint32_t height, uint32_t frames) {
  SceneGenerator generator;
  VideoEncoder encoder;
  // If either the generator or the encoder fails, the result is an empty byte vector.
  if (!generator.Init(scene, width, height, frames) || !encoder.Open(EncoderSettings{}, width, height)) return {};
  ContainerWriter writer('i', width, height, 30, 1, encoder.video_flags(), {});
  Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t n = 0; n < frames; ++n) {
    generator.Render(n, false, picture);
    bool key = false;
    encoder.EncodeFrame(picture, video, key);
    // Scene movies carry no audio packets, and key frames are whatever the encoder reports.
    writer.AddFrame({}, video, key);
  }
  return writer.Finish();
}

std::vector<uint8_t> MakeMovie(const FixtureOptions& o) {
  EncodedTrack sound;
  std::vector<TrackDescription> tracks = o.tracks;
  if (o.with_sound) {
    sound = ToneTrack(o);
    tracks = {sound.description};
  }
  ContainerWriter writer(o.revision, o.width, o.height, o.rate_numerator, o.rate_denominator, o.video_flags,
                         tracks);
  for (uint32_t n = 1; n <= o.frame_count; ++n) {
    std::vector<uint8_t> video(o.frame_bytes);
    for (uint32_t i = 0; i < o.frame_bytes; ++i) video[i] = FrameByte(n, i);
    // Sized from o.tracks; with sound on, the list is replaced by the single tone packet for frame
    // n.
    std::vector<AudioPacket> packets(o.tracks.size());
    if (o.with_sound) packets = {sound.packets[n - 1]};
    for (size_t t = 0; t < o.tracks.size() && !o.with_sound; ++t) {
      // Placeholder packets are present on odd frames only, with 400 * (t + 1) decoded bytes and 8
      // bytes of the track index.
      packets[t].present = (n % 2) == 1;
      packets[t].decoded_bytes = 400 * static_cast<uint32_t>(t + 1);
      packets[t].bitstream.assign(8, static_cast<uint8_t>(t));
    }
    // Only frame 1 is a key frame unless all_key is set.
    writer.AddFrame(packets, video, o.all_key || n == 1);
  }
  return writer.Finish();
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& name) {
  static std::atomic<int> counter{0};
  const char* dir = std::getenv("TMPDIR");
  // The process id plus a per-process counter keep names apart across tests and across processes.
  path_ = std::string(dir ? dir : "/tmp") + "/dova-test-" + std::to_string(getpid()) + "-" +
          std::to_string(counter++) + "-" + name;
  FILE* f = std::fopen(path_.c_str(), "wb");
  // If the file cannot be created nothing is written, but the path is still kept.
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

}  // namespace dova::test
