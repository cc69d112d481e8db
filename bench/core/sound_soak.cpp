// Soak: one movie with two sound tracks (16-bit stereo and 8-bit mono)
// looped many times on its real schedule through the real sound output, in
// one process. Prints the resident memory and the sound underruns as it
// goes; fails when the memory grows between the 10th and the last loop by
// more than 1 MB, or when the sound ran dry. With no SDL_AUDIODRIVER set,
// SDL's disk driver writes the sound to /dev/null, so no sound card is needed.
//
//   bench_sound_soak [LOOPS]   (default 100; the movie lasts half a second)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error_text.h"
#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/sound_feed.h"
#include "core/surface_copy.h"
#include "core/timing.h"
#include "enc/audio_track_encoder.h"
#include "enc/container_writer.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"
#include "platform/clock.h"
#include "sound/sound_drivers.h"

namespace {

constexpr uint32_t kFrames = 15, kFps = 30;

dova::SoundClip Tone(uint32_t rate, uint32_t channels, double hz) {
  dova::SoundClip clip;
  clip.sample_rate = rate;
  clip.channels = channels;
  for (uint32_t i = 0; i < rate * kFrames / kFps; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      clip.samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate)));
  return clip;
}

bool WriteMovie(const std::string& path) {
  dova::SceneGenerator scene;
  scene.Init("shapes", 160, 120, kFrames);
  dova::EncoderSettings settings;
  settings.rate_numerator = kFps;
  dova::VideoEncoder encoder;
  encoder.Open(settings, 160, 120);
  dova::EncodedTrack tracks[2];
  dova::AudioTrackOptions stereo, mono;
  mono.id = 1;
  mono.sixteen_bit = false;
  dova::EncodeTrack(Tone(44100, 2, 440), stereo, kFps, 1, kFrames, &tracks[0]);
  dova::EncodeTrack(Tone(22050, 1, 300), mono, kFps, 1, kFrames, &tracks[1]);
  dova::ContainerWriter writer('i', 160, 120, kFps, 1, encoder.video_flags(),
                               {tracks[0].description, tracks[1].description});
  dova::Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t n = 0; n < kFrames; ++n) {
    scene.Render(n, false, picture);
    bool key = false;
    encoder.EncodeFrame(picture, video, key);
    writer.AddFrame({tracks[0].packets[n], tracks[1].packets[n]}, video, key);
  }
  return writer.WriteFile(path);
}

long ResidentKb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t loops = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100;
  if (loops < 10) return std::fprintf(stderr, "usage: bench_sound_soak [LOOPS >= 10]\n"), 2;
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  const std::string path = "/tmp/dova-soak-" + std::to_string(getpid()) + ".dov";
  if (!WriteMovie(path)) return std::fprintf(stderr, "cannot write %s\n", path.c_str()), 1;
  dova::InstallSoundDriver(dova::DirectSoundSelector, nullptr);
  if (!dova::SoundDeviceOpened()) return std::fprintf(stderr, "no sound device opened\n"), 1;
  const uint32_t ids[2] = {0, 1};
  dova::PresetTracks(2, ids);
  dova::Movie* m = dova::OpenMovie(path.c_str(), dova::kKeepTrackRequest);
  std::remove(path.c_str());
  if (!m) return std::fprintf(stderr, "%s\n", dova::MovieErrorText()), 1;
  if (m->selected_track_count != 2) return std::fprintf(stderr, "the two tracks did not open\n"), 1;
  std::vector<uint8_t> surface(size_t{m->width} * m->height * 4);
  long resident_at_10 = 0;
  std::printf("loop  resident KB  sound skips  damaged\n");
  for (uint32_t loop = 1; loop <= loops;) {
    if (dova::NotYetDue(m)) {
      dova::SleepMs(1);
      continue;
    }
    if (dova::DecodeFrame(m)) return std::fprintf(stderr, "read error\n"), 1;
    dova::ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
    if (m->current_frame == m->frame_count) {
      long resident = ResidentKb();
      if (loop == 10) resident_at_10 = resident;
      if (loop == 1 || loop % 10 == 0)
        std::printf("%4u  %11ld  %11u  %7u\n", loop, resident, m->sound_skips, m->damaged_frames + m->damaged_packets);
      ++loop;
    }
    dova::AdvanceFrame(m);
  }
  const long growth = ResidentKb() - resident_at_10;
  const uint32_t skips = m->sound_skips, damaged = m->damaged_frames + m->damaged_packets;
  dova::CloseMovie(m);
  std::printf("growth from loop 10 to %u: %ld KB; sound skips: %u; damaged: %u\n", loops, growth, skips, damaged);
  return growth > 1024 || skips || damaged ? 1 : 0;
}
