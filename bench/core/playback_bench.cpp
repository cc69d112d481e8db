// Plays encoder-made movies as fast as possible: decode, convert to 32-bit,
// changed rectangles, advance. Reports frames per second and memory_used.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "enc/container_writer.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"

namespace {

// A 60-frame movie of the "mix" test scene at the given size, made once.
const std::vector<uint8_t>& Movie(uint32_t width, uint32_t height) {
  // Movies are kept per size under a key with the width in the high 32 bits and the height in the
  // low; e.g. 640×480 gives 640 << 32 | 480. The first call encodes, later calls return the stored
  // bytes.
  static std::map<uint64_t, std::vector<uint8_t>> made;
  std::vector<uint8_t>& bytes = made[uint64_t{width} << 32 | height];
  if (!bytes.empty()) return bytes;
  const uint32_t frames = 60;
  dova::SceneGenerator scene;
  // Without the scene no movie can be made, so the process stops.
  if (!scene.Init("mix", width, height, frames)) std::abort();
  dova::EncoderSettings settings;
  dova::VideoEncoder encoder;
  encoder.Open(settings, width, height);
  // Frame rate 30/1 and no sound tracks.
  dova::ContainerWriter writer('i', width, height, 30, 1, encoder.video_flags(), {});
  dova::Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t t = 0; t < frames; ++t) {
    scene.Render(t, false, picture);
    bool key = false;
    encoder.EncodeFrame(picture, video, key);
    writer.AddFrame({}, video, key);
  }
  bytes = writer.Finish();
  return bytes;
}

void BM_Playback(benchmark::State& state) {
  const uint32_t width = static_cast<uint32_t>(state.range(0)), height = static_cast<uint32_t>(state.range(1));
  const std::vector<uint8_t>& bytes = Movie(width, height);
  dova::MovieSource source;
  source.image = bytes.data();
  source.image_size = bytes.size();
  dova::PresetFrameRate(0, 0);
  dova::Movie* m = dova::OpenMovie(source, dova::kSourceMemoryImage | dova::kUseFrameRate);
  std::vector<uint8_t> surface(size_t{m->width} * m->height * 4);
  for (auto _ : state) {
    dova::DecodeFrame(m);
    // The surface is 32-bit, so the pitch is width × 4.
    dova::ConvertToSurface(m, surface.data(), m->width * 4, m->height, 0, 0, 3);
    // DoNotOptimize keeps the changed-rectangle computation from being dropped.
    benchmark::DoNotOptimize(dova::ComputeChangedRects(m, 0));
    dova::AdvanceFrame(m);
  }
  // Each iteration plays one frame, so items processed are frames.
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["memory_used"] = m->memory_used;
  state.counters["damaged"] = m->damaged_frames;
  dova::CloseMovie(m);
}
// UseRealTime reports wall-clock time rather than processor time.
BENCHMARK(BM_Playback)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
