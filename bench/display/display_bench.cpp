// Plays a 1280x720 movie as fast as possible into a real window through a
// display buffer style: decode, lock, convert, unlock, present. Reports
// frames per second and the share of the time the display buffer takes
// (lock, unlock and present: uploads, drawing and showing) and present alone.
// Needs a screen (run it under xvfb-run).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/frame_cycle.h"
#include "core/open_movie.h"
#include "core/surface_copy.h"
#include "display/display_buffer.h"
#include "enc/container_writer.h"
#include "enc/scene_generator.h"
#include "enc/video_encoder.h"

namespace {

// 60 frames at 30 per second is two seconds of movie.
constexpr uint32_t kWidth = 1280, kHeight = 720, kFrames = 60;

const std::vector<uint8_t>& Movie() {
  // Encoded once and kept for the process, so each reopening and each display style play the same
  // bytes.
  static std::vector<uint8_t> bytes;
  if (!bytes.empty()) return bytes;
  dova::SceneGenerator scene;
  if (!scene.Init("mix", kWidth, kHeight, kFrames)) std::abort();
  dova::EncoderSettings settings;
  dova::VideoEncoder encoder;
  encoder.Open(settings, kWidth, kHeight);
  dova::ContainerWriter writer('i', kWidth, kHeight, 30, 1, encoder.video_flags(), {});
  dova::Picture picture;
  std::vector<uint8_t> video;
  for (uint32_t t = 0; t < kFrames; ++t) {
    scene.Render(t, false, picture);
    bool key = false;
    encoder.EncodeFrame(picture, video, key);
    writer.AddFrame({}, video, key);
  }
  bytes = writer.Finish();
  return bytes;
}

dova::Movie* OpenBenchMovie() {
  const std::vector<uint8_t>& bytes = Movie();
  dova::MovieSource source;
  source.image = bytes.data();
  source.image_size = bytes.size();
  dova::PresetFrameRate(0, 0);
  return dova::OpenMovie(source, dova::kSourceMemoryImage | dova::kUseFrameRate | dova::kNeverSkip);
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PresentThroughStyle(benchmark::State& state) {
  const int32_t style = static_cast<int32_t>(state.range(0));
  dova::SelectWindowSystem(dova::WindowSystem::kAuto);
  // Without a real window system there is nothing to present to, so the run is skipped.
  if (!dova::WindowSystemIsReal()) return state.SkipWithError("no screen: run under xvfb-run");
  dova::Window* window = dova::CreateWindow("bench", 0, 0, kWidth, kHeight, dova::kWindowBorderless);
  dova::DisplayBuffer* b = dova::OpenDisplayBuffer(window, kWidth, kHeight, static_cast<uint32_t>(style));
  // The window is destroyed before skipping, and the display layer's error text becomes the skip
  // message.
  if (!b) {
    dova::DestroyWindow(window);
    return state.SkipWithError(dova::GetDisplayError());
  }
  dova::SetBufferPosition(b, 0, 0);
  state.SetLabel(dova::GetBlitStyleName(b));
  dova::Movie* m = OpenBenchMovie();
  Clock::duration display{}, present{};
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    dova::DecodeFrame(m);
    Clock::time_point t0 = Clock::now();
    // display counts lock and unlock but not the conversion between t1 and t2; when the lock fails
    // the frame is neither converted nor counted, but is still presented.
    if (dova::LockDisplayBuffer(b)) {
      Clock::time_point t1 = Clock::now();
      dova::ConvertToSurface(m, b->bits, b->pitch, b->height, 0, 0, b->surface_flags | dova::kNeverSkip);
      Clock::time_point t2 = Clock::now();
      dova::UnlockDisplayBuffer(b);
      display += (t1 - t0) + (Clock::now() - t2);
    }
    // Each update rectangle is copied field by field into the display's rectangle type for
    // present.
    int count = dova::ComputeChangedRects(m, b->surface_flags);
    dova::DisplayRect rects[dova::kMaxUpdateRects];
    for (int i = 0; i < count; ++i)
      rects[i] = {m->update_rects[i].left, m->update_rects[i].top, m->update_rects[i].width,
                  m->update_rects[i].height};
    Clock::time_point t3 = Clock::now();
    dova::PresentDisplayBuffer(b, rects, count);
    // Present time is added to both totals, so present_share_% is a part of display_share_%.
    Clock::duration shown = Clock::now() - t3;
    present += shown;
    display += shown;
    // Pumping events keeps the window's event queue serviced while the loop runs.
    SDL_PumpEvents();
    // At the last frame the movie is closed and reopened with timing paused, so playback restarts
    // from the first frame.
    if (m->current_frame >= m->frame_count) {
      state.PauseTiming();
      dova::CloseMovie(m);
      m = OpenBenchMovie();
      state.ResumeTiming();
    } else {
      dova::AdvanceFrame(m);
    }
  }
  // The shares divide by wall time since before the loop, which includes the paused reopenings.
  double total = Seconds(Clock::now() - start);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["display_share_%"] = 100 * Seconds(display) / total;
  state.counters["present_share_%"] = 100 * Seconds(present) / total;
  dova::CloseMovie(m);
  dova::CloseDisplayBuffer(b);
  dova::DestroyWindow(window);
}
// Each style runs at least three seconds.
BENCHMARK(BM_PresentThroughStyle)
    ->Arg(dova::kStyleDibSection)
    ->Arg(dova::kStyleYv12Overlay)
    ->Arg(dova::kStyleYv12Offscreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
